// What the menu loop and the menu bar read of menu objects, and the loop they
// share. Internal to the user-interface layer.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/gui_types.h"

namespace platform::gui {

struct MenuItemView {
    UINT flags = 0; // MF_ bits, MFT_RADIOCHECK, MFS_DEFAULT
    UINT id = 0;
    HMENU submenu = nullptr;
    CString text;

    bool IsSeparator() const;
    bool IsDisabled() const;
};

// A copy of the items as they are now; empty for a handle that is no menu.
std::vector<MenuItemView> MenuItems(HMENU menu);

// How a menu loop starts: from TrackPopupMenu, or from a soft key of the
// menu bar (whose rectangle stays part of the menu: a tap there ends the loop
// without choosing, and the key shows pressed meanwhile).
struct MenuLoopRequest {
    HMENU menu = nullptr;
    UINT flags = 0; // TPM_ bits
    POINT at;
    HWND owner = nullptr;
    RECT exclude;  // keep the first popup off this rectangle (screen)
    int index = 0; // the first popup's position in its parent, for WM_INITMENUPOPUP
    bool fromMenuBar = false;
};

// Runs the loop; the chosen command, or 0.
UINT RunMenuLoop(const MenuLoopRequest& request);
bool MenuLoopRunning();
// Where an item of the open menu's level (0 the first popup) shows on the
// screen; FALSE when no such level or item is open.
bool OpenMenuItemRect(size_t depth, int index, RECT* screen);

} // namespace platform::gui
