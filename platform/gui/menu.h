// Menus: menu objects and their items, menus from the resource templates, and
// popup menus tracked on the screen.
//
// An item is a command (an id), a separator or a popup (a submenu, which the
// item owns: deleting the item or destroying the menu destroys it). Calls that
// take MF_BYCOMMAND find the first item with the id in the menu or, depth
// first, in its submenus; MF_BYPOSITION counts from 0 in the menu itself. The
// flags of an item are the MF_ bits with MFT_RADIOCHECK and MFS_DEFAULT.
#pragma once

#include "platform/gui/gui_types.h"
#include "platform/gui/menu_flags.h"

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// A menu made from the resource template: the top level of a menu bar, its
// popups as submenus.
HMENU LoadMenu(HINSTANCE instance, LPCTSTR name);

// With MF_POPUP, idOrPopup is the submenu. MF_SEPARATOR items have no text.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCTSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text);
// Replaces the item (a submenu it no longer holds is destroyed).
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text);
// DeleteMenu destroys the item's submenu, RemoveMenu only takes it out.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

// The previous state (MF_CHECKED or MF_UNCHECKED; MF_ENABLED, MF_GRAYED or
// MF_DISABLED), or (DWORD)-1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Marks `check` with the radio mark and clears the marks of the other items
// from first to last (ids, or positions with MF_BYPOSITION), all in the menu
// that holds `first`.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// The item's flags; for a popup the high byte holds its submenu's item count.
// (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The id at the position; (UINT)-1 for a popup or no item, 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
// Copies the text, cut to maxCount - 1 units and ended with a null; without a
// buffer, the text's length. 0 when there is no such item.
int GetMenuString(HMENU menu, UINT item, LPTSTR text, int maxCount, UINT flags);

// TrackPopupMenu(Ex).
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

struct TPMPARAMS {
    UINT cbSize = sizeof(TPMPARAMS);
    RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

// Shows the popup at the screen point and runs the menu's modal loop. The
// owner hears WM_ENTERMENULOOP (TRUE) first, WM_INITMENUPOPUP before each
// popup opens (not with TPM_NONOTIFY) and WM_EXITMENULOOP at the end; the
// chosen command is then posted to it as WM_COMMAND, or returned instead with
// TPM_RETURNCMD (0 when nothing was chosen). A tap outside the menu, Escape at
// the first level or a stop of the loop chooses nothing. Only one menu runs at
// a time: a second call while one is open fails.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Closes the menu that is open, choosing nothing.
BOOL EndMenu();
