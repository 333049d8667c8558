// Making dialogs from templates, the dialog class's default handling and the
// modal loop.
#include "platform/gui/dialog.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/mul_div.h"
#include "platform/gui/gdi.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/resource_images.h"
#include "platform/gui/resources.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"
#include "platform/gui/window.h"

namespace platform::gui {

namespace {

// What is kept for each living dialog. CreateDialogIndirectParam adds the entry once the window
// exists, and WM_NCDESTROY removes it, so messages sent during CreateWindowEx find none.
struct DialogData {
    HFONT font = nullptr;
    // True only when FontOf created the font. The interface font is shared and must not be deleted
    // with the dialog.
    bool ownFont = false;
    SIZE units{};   // the dialog's units: a quarter and an eighth of these
    // Kept beside units so that FitDialogUnits narrows from the full width each time and one
    // narrowing does not build on another.
    SIZE natural{}; // the font's average character width and height
    bool child = false;
    int defId = IDOK;
    HWND focus = nullptr; // the control that had the focus when the dialog lost it
    // Set by EndDialog and watched by the modal loop, which then destroys the window.
    bool ended = false;
    INT_PTR result = 0;
    std::vector<HBITMAP> bitmaps; // pictures of its statics
};

std::map<HWND, DialogData>& Dialogs() {
    // Allocated once and never freed, so no destructor runs on it at exit. A map keeps references
    // to its entries valid while others come and go, which creation relies on when a procedure
    // opens a further dialog.
    static auto* dialogs = new std::map<HWND, DialogData>; // the user-interface thread's
    return *dialogs;
}

// Null for a window that is not a dialog, or no longer one. The pointer dies with the entry, so
// look it up again after any call that may destroy the dialog.
DialogData* DataOf(HWND hwnd) {
    auto it = Dialogs().find(hwnd);
    return it == Dialogs().end() ? nullptr : &it->second;
}

// A font's average character width (over the letters) and height.
SIZE BaseUnits(HFONT font) {
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, font);
    constexpr std::u16string_view letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    GetTextExtentPoint32(hdc, letters.data(), static_cast<int>(letters.size()), &size);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    // The text has 52 letters, so this is the width divided by 52 and rounded to nearest: 390
    // gives 15, then (15 + 1) / 2 = 8.
    return SIZE{(size.cx / 26 + 1) / 2, tm.tmHeight};
}

// A top-level dialog's units: the font's, narrowed where the template would
// be wider than the screen. The device's templates fit its screen in its own
// face, and the faces standing in for it are wider.
SIZE Fitted(SIZE natural, const platform::res::DialogTemplate& t, bool child) {
    // A child dialog lies inside its parent and is not fitted to the screen. The test on cx also
    // keeps the division below from dividing by zero.
    if (child || t.cx <= 0)
        return natural;
    RECT work = Screen::Get().WorkArea();
    // The largest unit with which t.cx still fits. With a work area 400 wide and a cx of 300, 1600
    // / 300 gives 5: a natural 7 would make the dialog 525 wide, 5 makes it 375. The lower bound
    // of 1 keeps the width from collapsing to zero.
    LONG widest = std::max<LONG>(1, (work.right - work.left) * 4 / t.cx);
    return SIZE{std::min(natural.cx, widest), natural.cy};
}

HFONT FontOf(const platform::res::DialogTemplate& t, bool* own) {
    *own = false;
    if (!t.hasFont)
        return InterfaceFont();
    LOGFONT lf;
    HDC hdc = GetDC(nullptr);
    // A negative height asks for the character height, without internal leading. 9 points at 96
    // dots per inch give -12.
    lf.lfHeight = -MulDiv(t.font.pointSize, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, hdc);
    lf.lfWeight = t.font.weight ? t.font.weight : FW_NORMAL;
    lf.lfItalic = t.font.italic;
    lf.lfCharSet = t.font.charset;
    size_t n = std::min<size_t>(t.font.face.size(), LF_FACESIZE - 1);
    std::copy_n(t.font.face.begin(), n, lf.lfFaceName);
    HFONT font = CreateFontIndirect(&lf);
    // *own is still false here, so the shared font returned instead is not deleted later.
    if (!font)
        return InterfaceFont();
    *own = true;
    return font;
}

RECT Mapped(SIZE units, int x, int y, int cx, int cy) {
    // Maps the edges rather than the size, so a control that ends where the next begins shares its
    // pixel edge whatever the rounding. With units of 8 by 16, x 10, y 5, cx 50, cy 14 become left
    // 20, top 10, right 120, bottom 38.
    return RECT{MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(x + cx, units.cx, 4),
                MulDiv(y + cy, units.cy, 8)};
}

bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

void FocusControl(HWND control) {
    if (!control)
        return;
    SetFocus(control);
    // Selects the whole text of a control that has a selection, so that typing replaces it.
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, -1);
}

HWND FirstTabStop(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// The button codes are asked for first because BM_SETSTYLE would turn another kind of control,
// such as a check box, into a push button. The id is recorded even when no control has it.
void SetDefaultId(HWND dialog, DialogData& data, int id) {
    HWND old = GetDlgItem(dialog, data.defId);
    if (old && (SendMessage(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    data.defId = id;
    HWND fresh = GetDlgItem(dialog, id);
    if (fresh && (SendMessage(fresh, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessage(fresh, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// What a dialog does with what its procedure leaves.
LRESULT DialogDefaults(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogData* data = DataOf(hwnd);
    switch (message) {
    case WM_ERASEBKGND: {
        // Sent to the dialog itself so that its procedure can choose the brush. DefDlgProc hands
        // back the procedure's answer even when it is 0, hence the fallback below.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessage(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(data ? data->font : nullptr);
    case WM_CLOSE:
        // Closing only reports a cancel. The window stays until the procedure ends or destroys the
        // dialog.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case DM_GETDEFID:
        // An id of 0 answers 0, meaning no default. Otherwise the high word marks the answer as
        // valid: id 1 gives 0x534B0001.
        return data && data->defId ? MAKELONG(static_cast<WORD>(data->defId), DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (data)
            SetDefaultId(hwnd, *data, static_cast<int>(wParam));
        return TRUE;
    case WM_NEXTDLGCTL: {
        // wParam has two meanings: a control's handle when the low word of lParam is set,
        // otherwise a direction, where non-zero means backwards.
        HWND to = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        FocusControl(to);
        return 0;
    }
    case WM_ACTIVATE:
        if (!data)
            return 0;
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus))
                data->focus = focus;
        } else {
            // The remembered control may have been destroyed meanwhile, hence IsWindow. Plain
            // SetFocus is used because FocusControl would replace an edit's selection with the
            // whole text.
            HWND to = data->focus && IsWindow(data->focus) ? data->focus : FirstTabStop(hwnd);
            if (to)
                SetFocus(to);
        }
        return 0;
    case WM_SETFOCUS: {
        // Passes the focus on to a control. The dialog window keeps it only when there is no
        // control to take it.
        HWND to = data && data->focus && IsWindow(data->focus) ? data->focus : FirstTabStop(hwnd);
        if (to)
            FocusControl(to);
        return 0;
    }
    case WM_NCDESTROY:
        if (data) {
            // The controls are already gone at WM_NCDESTROY, so nothing still draws with the font
            // or the bitmaps. The entry is erased last, since data points into it; its absence
            // also stops a modal loop.
            if (data->ownFont)
                DeleteObject(data->font);
            for (HBITMAP b : data->bitmaps)
                DeleteObject(b);
            Dialogs().erase(hwnd);
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void RegisterDialogClass() {
    // The static's initialiser runs on the first call only, so the class is registered once.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &DefDlgProc;
        // Room for the three DWL_ words; the last starts at two times the size of LONG_PTR.
        wc.cbWndExtra = 3 * sizeof(LONG_PTR);
        wc.lpszClassName = WC_DIALOG;
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
}

// The template's picture for an icon or bitmap static.
void SetPicture(HWND control, const platform::res::DialogControl& c, DialogData& data, HINSTANCE instance) {
    if ((c.style & SS_TYPEMASK) == SS_BITMAP) {
        HBITMAP bitmap = LoadBitmap(instance, MAKEINTRESOURCE(c.text.id));
        if (bitmap) {
            // The dialog owns the bitmap and deletes it at WM_NCDESTROY. Icons from LoadIcon are
            // shared and are not recorded.
            data.bitmaps.push_back(bitmap);
            SendMessage(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        }
        return;
    }
    if (HICON icon = LoadIcon(instance, MAKEINTRESOURCE(c.text.id)))
        SendMessage(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

// Where a top-level dialog goes: centred with DS_CENTER, else at its place
// relative to the owner's client area.
POINT Origin(const platform::res::DialogTemplate& t, HWND owner, SIZE size, SIZE units) {
    RECT work = Screen::Get().WorkArea();
    if (t.style & DS_CENTER)
        return POINT{work.left + (work.right - work.left - size.cx) / 2,
                     work.top + (work.bottom - work.top - size.cy) / 2};
    // Counted from the owner's client area, or from the work area.
    POINT o{work.left, work.top};
    if (owner) {
        o = POINT{0, 0};
        ClientToScreen(owner, &o);
    }
    RECT at = Mapped(units, t.x, t.y, 0, 0);
    return POINT{o.x + at.left, o.y + at.top};
}

} // namespace

// For a window that is not a dialog, the interface font's units are used.
RECT ControlRect(HWND dialog, const platform::res::DialogControl& control) {
    DialogData* data = DataOf(dialog);
    SIZE units = data ? data->units : BaseUnits(InterfaceFont());
    return Mapped(units, control.x, control.y, control.cx, control.cy);
}

// Changes only the units. Nothing moves until the caller places the controls again, for example by
// ControlRect.
void FitDialogUnits(HWND dialog, const platform::res::DialogTemplate& t) {
    if (DialogData* data = DataOf(dialog))
        data->units = Fitted(data->natural, t, data->child);
}

HFONT DialogFont(HWND dialog) {
    DialogData* data = DataOf(dialog);
    return data ? data->font : InterfaceFont();
}

} // namespace platform::gui

using namespace platform::gui;

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWL_DLGPROC));
    if (proc) {
        // Cleared so that a procedure returning TRUE without setting an answer gives 0, not the
        // answer to an earlier message. A message sent to the dialog in between clears it too, so
        // a procedure has to set it last.
        SetWindowLongPtr(hwnd, DWL_MSGRESULT, 0);
        INT_PTR handled = proc(hwnd, message, wParam, lParam);
        // For these messages the return value is itself the answer, a focus flag or a brush. It
        // goes back unchanged, even 0, and the defaults are skipped.
        if (message == WM_INITDIALOG || IsCtlColor(message))
            return handled;
        if (handled)
            return GetWindowLongPtr(hwnd, DWL_MSGRESULT);
    }
    return DialogDefaults(hwnd, message, wParam, lParam);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const platform::res::DialogTemplate* t, HWND owner,
                               DLGPROC proc, LPARAM param) {
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    RegisterDialogClass();
    bool ownFont = false;
    HFONT font = FontOf(*t, &ownFont);
    SIZE natural = BaseUnits(font);
    // Created hidden, so that nothing shows before the controls exist and WM_INITDIALOG has run.
    // The template's own style decides about showing at the end.
    DWORD style = t->style & ~WS_VISIBLE;
    bool child = (style & WS_CHILD) != 0;
    SIZE units = Fitted(natural, *t, child);
    if (!child) {
        // The caption shows in the title bar; a top-level dialog has no frame
        // beyond a border.
        if ((style & WS_CAPTION) == WS_CAPTION)
            style &= ~WS_CAPTION;
        style &= ~(WS_THICKFRAME | WS_SYSMENU);
    }
    RECT client = Mapped(units, 0, 0, t->cx, t->cy);
    // Added to the window's size so that the client area keeps the size the template asks for.
    int border = (style & WS_BORDER) ? 2 : 0;
    SIZE size{client.right + border, client.bottom + border};
    POINT at = child ? POINT{Mapped(units, t->x, t->y, 0, 0).left, Mapped(units, t->x, t->y, 0, 0).top}
                     : Origin(*t, owner, size, units);
    CString caption(t->caption);
    // Only WC_DIALOG is registered here; a class the template names has to be registered
    // beforehand.
    CString cls = t->className.empty() ? CString(WC_DIALOG) : CString(t->className);
    HWND hwnd = CreateWindowEx(t->exStyle | WS_EX_CONTROLPARENT, cls, caption, style, at.x, at.y, size.cx,
                               size.cy, owner, nullptr, instance, nullptr);
    if (!hwnd) {
        // No entry exists yet to own the font, so it is freed here. Once the entry is made,
        // destroying the window frees it.
        if (ownFont)
            DeleteObject(font);
        return nullptr;
    }
    DialogData& data = Dialogs()[hwnd];
    data.font = font;
    data.ownFont = ownFont;
    data.units = units;
    data.natural = natural;
    data.child = child;
    // Stored after the window is made, so the procedure does not see the creation messages.
    // Whatever reaches the dialog from here on does go to it, even while the controls are being
    // made.
    SetWindowLongPtr(hwnd, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    bool haveDefault = false;
    for (const auto& c : t->controls) {
        RECT r = Mapped(units, c.x, c.y, c.cx, c.cy);
        // A text that is an id names a picture, which SetPicture loads, so the control starts
        // without text.
        CString text = c.text.IsId() ? CString() : CString(c.text.text);
        HWND control = CreateWindowEx(c.exStyle, CString(c.className), text, c.style | WS_CHILD, r.left,
                                      r.top, r.right - r.left, r.bottom - r.top, hwnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        if (!control) {
            if (t->style & DS_NOFAILCREATE)
                continue;
            // WM_NCDESTROY frees the font and the bitmaps loaded so far, and data is no longer
            // valid.
            DestroyWindow(hwnd);
            return nullptr;
        }
        // In the template's order, which is the tab order.
        SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c.text.IsId())
            SetPicture(control, c, data, instance);
        // The first default push button in the template wins; without one defId stays IDOK.
        if (!haveDefault && c.className == WC_BUTTON && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            data.defId = c.id;
            haveDefault = true;
        }
    }
    HWND first = FirstTabStop(hwnd);
    // TRUE from the procedure lets the first tab stop take the focus; FALSE means it has placed
    // the focus itself. It may also have destroyed the dialog, so the window is checked again and
    // data is not used past this point.
    if (SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(hwnd))
        FocusControl(first);
    if (!IsWindow(hwnd))
        return nullptr;
    if (t->style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

HWND CreateDialogParam(HINSTANCE instance, LPCTSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    auto id = platform::res::IdOf(name);
    // An unknown name becomes a null template, which fails with ERROR_RESOURCE_NAME_NOT_FOUND.
    return CreateDialogIndirectParam(instance, id ? platform::res::FindDialog(*id) : nullptr, owner, proc,
                                     param);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const platform::res::DialogTemplate* t, HWND owner,
                               DLGPROC proc, LPARAM param) {
    // Climbs from a child window to its top-level one, so that the whole window is disabled and
    // not just a part of it.
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD))
        owner = GetParent(owner);
    // An owner that was already disabled, say by another modal dialog, is left disabled
    // afterwards.
    bool reenable = owner && IsWindowEnabled(owner);
    if (owner)
        EnableWindow(owner, FALSE);
    HWND hwnd = CreateDialogIndirectParam(instance, t, owner, proc, param);
    INT_PTR result = -1;
    if (hwnd) {
        // A procedure may call EndDialog during WM_INITDIALOG; such a dialog is never shown by
        // this call.
        if (!DataOf(hwnd)->ended)
            ShowWindow(hwnd, SW_SHOW);
        // Looked up afresh on each pass, because a dispatched message may destroy the dialog and
        // its entry.
        while (DataOf(hwnd) && !DataOf(hwnd)->ended) {
            MSG msg;
            if (!GetMessage(&msg, nullptr, 0, 0)) {
                // WM_QUIT is posted again so that the loop outside this one ends too.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (!IsDialogMessage(hwnd, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        // Read before DestroyWindow erases the entry. If the dialog was destroyed without this
        // loop's help, the result stays -1.
        if (DialogData* data = DataOf(hwnd))
            result = data->result;
    }
    // The owner is enabled before the dialog goes, since a disabled window could not take over the
    // activation.
    if (reenable)
        EnableWindow(owner, TRUE);
    if (hwnd && IsWindow(hwnd)) {
        if (owner && GetActiveWindow() == hwnd)
            SetActiveWindow(owner);
        DestroyWindow(hwnd);
    }
    return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCTSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    auto id = platform::res::IdOf(name);
    return DialogBoxIndirectParam(instance, id ? platform::res::FindDialog(*id) : nullptr, owner, proc,
                                  param);
}

BOOL EndDialog(HWND hwnd, INT_PTR result) {
    DialogData* data = DataOf(hwnd);
    if (!data)
        return FALSE;
    // Only marks the dialog. The modal loop leaves at its next check and destroys the window; a
    // modeless dialog is not closed by this.
    data->ended = true;
    data->result = result;
    return TRUE;
}

BOOL MapDialogRect(HWND hwnd, LPRECT rect) {
    // Uses the dialog's units as narrowed, so the result agrees with where its controls were
    // placed. With units of 8 by 16, {0, 0, 4, 8} becomes {0, 0, 8, 16}.
    DialogData* data = DataOf(hwnd);
    if (!data || !rect)
        return FALSE;
    *rect = Mapped(data->units, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    SIZE units = BaseUnits(InterfaceFont());
    // Units of 8 by 16 are packed as 0x00100008. No dialog's own font or narrowing enters into it.
    return MAKELONG(static_cast<WORD>(units.cx), static_cast<WORD>(units.cy));
}
