// The shell's tap-and-hold gesture.
#pragma once

#include "platform/gui/gui_types.h"

constexpr DWORD SHRG_RETURNCMD = 0x00000001;
constexpr DWORD SHRG_NOTIFYPARENT = 0x00000002;
constexpr DWORD SHRG_LONGDELAY = 0x00000008;

// The gesture's answer and notification code.
constexpr UINT GN_CONTEXTMENU = 1000;

struct SHRGINFO {
    DWORD cbSize = sizeof(SHRGINFO);
    HWND hwndClient = nullptr;
    POINT ptDown; // client coordinates of hwndClient
    DWORD dwFlags = 0;
};
using PSHRGINFO = SHRGINFO*;

struct NMRGINFO {
    NMHDR hdr;
    POINT ptAction; // screen coordinates
    DWORD dwItemSpec = 0;
};

// Called while handling a stylus-down. The stylus is held still (within a few
// pixels) for 500 ms, or the down was a right click on the desktop: a
// tap-and-hold, and the release that follows reaches no window. A release or
// a move away first: no gesture, and those messages stay in the queue for the
// window. A recognised gesture answers GN_CONTEXTMENU and, unless
// SHRG_RETURNCMD is given, is also told: to the parent as WM_NOTIFY with an
// NMRGINFO (SHRG_NOTIFYPARENT), else to the window as WM_CONTEXTMENU. No
// gesture answers 0.
DWORD SHRecognizeGesture(SHRGINFO* info);
