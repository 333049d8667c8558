/*
 * Carries out the shell's calls by changing window styles and the shared Screen. SHInitDialog
 * sizes a dialog from the work area, then calls SHDoneButton and SHCreateMenuBar as its flags ask.
 * The OK button is an extended style of the window, so changing it also invalidates the title bar.
 * The input-panel calls keep no state.
 */
#include "platform/shell/shell_ui.h"

#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/shell/menu_bar.h"

using platform::gui::Screen;

BOOL SHInitDialog(PSHINITDLGINFO info) {
    if (!info || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg))
        return FALSE;
    HWND dialog = info->hDlg;
    DWORD flags = info->dwFlags;
    if (flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
        RECT r = Screen::Get().WorkArea();
        // Only the bottom edge moves to the screen's; the top stays that of the work area, which
        // leaves the title bar uncovered.
        if (flags & SHIDIF_FULLSCREENNOMENUBAR)
            r.bottom = Screen::Get().Bounds().bottom;
        SetWindowPos(dialog, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (flags & SHIDIF_DONEBUTTON)
        SHDoneButton(dialog, SHDB_SHOW);
    if (flags & SHIDIF_EMPTYMENU) {
        SHMENUBARINFO bar;
        bar.hwndParent = dialog;
        bar.dwFlags = SHCMBF_EMPTYBAR;
        SHCreateMenuBar(&bar);
    }
    return TRUE;
}

BOOL SHDoneButton(HWND hwnd, DWORD state) {
    // The state must be exactly one of the two values: both bits together (3) are refused.
    if (!IsWindow(hwnd) || (state != SHDB_SHOW && state != SHDB_HIDE))
        return FALSE;
    LONG ex = GetWindowLong(hwnd, GWL_EXSTYLE);
    SetWindowLong(hwnd, GWL_EXSTYLE,
                  static_cast<LONG>(state == SHDB_SHOW ? (static_cast<DWORD>(ex) | WS_EX_CAPTIONOKBTN)
                                                       : (static_cast<DWORD>(ex) & ~WS_EX_CAPTIONOKBTN)));
    Screen::Get().InvalidateTitleBar();
    return TRUE;
}

BOOL SHFullScreen(HWND hwnd, DWORD state) {
    if (!IsWindow(hwnd))
        return FALSE;
    if (state & SHFS_HIDETASKBAR)
        Screen::Get().SetTitleBarVisible(false);
    else if (state & SHFS_SHOWTASKBAR)
        Screen::Get().SetTitleBarVisible(true);
    return TRUE;
}

BOOL SHSipPreference(HWND hwnd, SIPSTATE state) { return IsWindow(hwnd) && state <= SIP_INPUTDIALOG; }

BOOL SHSipInfo(UINT action, UINT, LPVOID info, UINT) {
    if (action == SPI_SETSIPINFO)
        return info != nullptr;
    // The caller's cbSize is checked before anything is written, so a smaller structure is never
    // overrun.
    if (action != SPI_GETSIPINFO || !info || static_cast<SIPINFO*>(info)->cbSize < sizeof(SIPINFO))
        return FALSE;
    auto* sip = static_cast<SIPINFO*>(info);
    RECT work = Screen::Get().WorkArea();
    sip->fdwFlags = SIPF_OFF;
    sip->rcVisibleDesktop = work;
    // Top and bottom are both work.bottom, which makes the height zero.
    sip->rcSipRect = RECT{work.left, work.bottom, work.right, work.bottom};
    sip->dwImDataSize = 0;
    return TRUE;
}

BOOL SHInitExtraControls() { return TRUE; }
