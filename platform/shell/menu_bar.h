// The menu bar at the bottom of the screen: the top-level items of a menu
// resource as soft keys (a popup item opens its popup above the key, a
// command item sends its command), and tool-bar buttons after them with tool
// tips. It belongs to a window (its owner), to which it sends WM_COMMAND and
// the menu's notifications; it does nothing while the owner is disabled.
#pragma once

#include "platform/gui/gui_types.h"
#include "platform/gui/messages.h"

constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
constexpr DWORD SHCMBF_COLORBK = 0x0008;
constexpr DWORD SHCMBF_HMENU = 0x0010;

struct SHMENUBARINFO {
    DWORD cbSize = sizeof(SHMENUBARINFO);
    HWND hwndParent = nullptr;
    DWORD dwFlags = 0;
    UINT nToolBarId = 0; // the menu resource
    HINSTANCE hInstRes = nullptr;
    int nBmpId = 0;
    int cBmpImages = 0;
    HWND hwndMB = nullptr; // out: the bar
    COLORREF clrBk = 0;
};
using PSHMENUBARINFO = SHMENUBARINFO*;

// The bar's messages: its menu (the top level), the submenu of a top-level
// item by id (lParam), and the tool tips of its buttons (wParam texts in the
// array at lParam; the texts go to the buttons from the last one backwards, so
// that a leading text without a button is left over). TB_ENABLEBUTTON enables
// (LOWORD(lParam) TRUE) or disables the soft key or button of the command
// wParam; a soft key's state is its menu item's, so EnableMenuItem on the
// bar's menu does the same once the bar is repainted. TB_GETITEMRECT gives the
// rectangle (client coordinates) of the key or button at position wParam,
// soft keys first. Both answer FALSE when there is no such key.
constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401;
constexpr UINT SHCMBM_GETMENU = WM_USER + 402;
constexpr UINT TB_SETTOOLTIPS = WM_USER + 81;
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;

// Creates the bar for hwndParent from the menu resource nToolBarId (or an
// empty bar with SHCMBF_EMPTYBAR); a window has at most one bar, and a second
// one replaces the first.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// The bar of a window, or NULL.
HWND SHFindMenuBar(HWND hwnd);

namespace platform::shell {

// Gives the bar another menu (the bar owns it from then on), or none.
BOOL SetMenuBarMenu(HWND bar, HMENU menu);
// Adds the buttons of a tool-bar resource with the pictures of the bitmap of
// the same id.
BOOL AddMenuBarButtons(HWND bar, UINT toolbarId);

} // namespace platform::shell
