// The shell's calls on the program's windows: full-screen dialogs with the
// OK button in the title bar, full-screen mode, the input panel (which is
// never up: the keyboard types directly, so it has no height) and the extra
// controls.
#pragma once

#include "platform/gui/gui_types.h"

constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;
constexpr DWORD SHIDIF_EMPTYMENU = 0x0020;
constexpr DWORD SHIDIF_WANTSCROLLBAR = 0x0040;

struct SHINITDLGINFO {
    DWORD dwMask = SHIDIM_FLAGS;
    HWND hDlg = nullptr;
    DWORD dwFlags = 0;
};
using PSHINITDLGINFO = SHINITDLGINFO*;

// SHIDIF_SIZEDLG and SHIDIF_SIZEDLGFULLSCREEN give the dialog the work area
// (between the title bar and the menu bar), SHIDIF_FULLSCREENNOMENUBAR the
// screen below the title bar; SHIDIF_DONEBUTTON puts the OK button in the
// title bar; SHIDIF_EMPTYMENU gives the dialog an empty menu bar of its own.
BOOL SHInitDialog(PSHINITDLGINFO info);

constexpr DWORD SHDB_SHOW = 0x0001;
constexpr DWORD SHDB_HIDE = 0x0002;
BOOL SHDoneButton(HWND hwnd, DWORD state);

constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// The task bar is the title bar: hiding it gives its place to the work area,
// showing it takes it back (windows are not moved: the caller moves its own).
// Hiding wins when both are asked. The screen has no input-panel button (the
// keyboard types directly) and no start icon (there is no start menu), so
// their bits are accepted and change nothing; the menu bar stays as it is.
// FALSE for a window that does not exist.
BOOL SHFullScreen(HWND hwnd, DWORD state);

enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };
BOOL SHSipPreference(HWND hwnd, SIPSTATE state);

constexpr DWORD SIPF_OFF = 0x00000000;
constexpr DWORD SIPF_ON = 0x00000001;
constexpr DWORD SIPF_DOCKED = 0x00000002;
constexpr DWORD SIPF_LOCKED = 0x00000004;
constexpr UINT SPI_SETSIPINFO = 224;
constexpr UINT SPI_GETSIPINFO = 225;

struct SIPINFO {
    DWORD cbSize = sizeof(SIPINFO);
    DWORD fdwFlags = 0;
    RECT rcVisibleDesktop;
    RECT rcSipRect;
    DWORD dwImDataSize = 0;
    void* pvImData = nullptr;
};

// SPI_GETSIPINFO: the panel is off, the visible desktop is the work area and
// the panel's rectangle is empty at its bottom. SPI_SETSIPINFO changes
// nothing.
BOOL SHSipInfo(UINT action, UINT param, LPVOID info, UINT winIni);

// Nothing to register: the platform's controls are always there.
BOOL SHInitExtraControls();
