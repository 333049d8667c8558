// The program's resources as tables: what the resource compiler (tools/rc)
// makes of a resource script. The generated tables are constant data; each
// registers itself at start-up (resources.h) and lives for the whole run.
#pragma once

#include <span>
#include <string_view>

#include "platform/core/types.h"

// An accelerator: key is a virtual-key code with FVIRTKEY, else a character.
struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};
using LPACCEL = ACCEL*;

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

namespace platform::res {

// A text, or a resource number where the script gives one instead (an icon
// control's picture, a dialog's menu). Number 0 means "a text".
struct TextOrId {
    std::u16string_view text;
    UINT id = 0;
    bool IsId() const { return id != 0; }
};

struct StringEntry {
    UINT id = 0;
    std::u16string_view text;
};

struct DialogFont {
    WORD pointSize = 0;
    WORD weight = 0; // 0 when the script gives none
    BYTE italic = 0;
    BYTE charset = 0;
    std::u16string_view face;
};

// A control of a dialog template. Positions and sizes are in dialog units; the
// style holds WS_CHILD and WS_VISIBLE unless the script removed them.
struct DialogControl {
    std::u16string_view className; // "BUTTON", "EDIT", "STATIC", "msctls_updown32", ...
    TextOrId text;
    int id = 0; // IDC_STATIC (-1) for controls no code addresses
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    UINT id = 0;
    bool extended = false; // DIALOGEX
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string_view caption;
    TextOrId menu;                 // none when empty
    std::u16string_view className; // empty for the dialog class
    bool hasFont = false;          // DS_SETFONT is in the style too
    DialogFont font;
    std::span<const DialogControl> controls; // in tab order
};

// A menu item. `type` holds MFT_ bits (separator, breaks, radio check, right
// justification), `state` MFS_ bits (checked, grayed, default); for the items
// of a plain MENU the two together are the item's MF_ flags. A popup has
// `popup` set and its items below it.
struct MenuItem {
    std::u16string_view text;
    UINT id = 0;
    UINT type = 0;
    UINT state = 0;
    bool popup = false;
    std::span<const MenuItem> items;
};

struct MenuTemplate {
    UINT id = 0;
    bool extended = false; // MENUEX
    std::span<const MenuItem> items;
};

struct AcceleratorTable {
    UINT id = 0;
    std::span<const ACCEL> entries;
};

// An icon or bitmap: the PNG file's bytes, and its size in pixels.
struct ImageResource {
    UINT id = 0;
    int width = 0;
    int height = 0;
    std::span<const BYTE> png;
};

// A tool bar: the size of one button image in the bitmap of the same id, and
// the buttons' commands in order, 0 for a separator.
struct ToolbarTemplate {
    UINT id = 0;
    int buttonWidth = 0;
    int buttonHeight = 0;
    std::span<const WORD> commands;
};

// A node of the version block: a BLOCK (children, no value) or a VALUE (a
// text, or binary words stored little-endian).
struct VersionNode {
    std::u16string_view key;
    bool isText = false;
    std::u16string_view text;
    std::span<const BYTE> binary;
    std::span<const VersionNode> children;
};

struct VersionResource {
    DWORD fileVersionMS = 0, fileVersionLS = 0;
    DWORD productVersionMS = 0, productVersionLS = 0;
    DWORD fileFlagsMask = 0, fileFlags = 0;
    DWORD fileOS = 0, fileType = 0, fileSubtype = 0;
    std::span<const VersionNode> blocks; // "StringFileInfo", "VarFileInfo"
};

// Everything one script defines, each kind sorted by id.
struct ResourceTable {
    std::span<const StringEntry> strings;
    std::span<const DialogTemplate> dialogs;
    std::span<const MenuTemplate> menus;
    std::span<const AcceleratorTable> accelerators;
    std::span<const ImageResource> icons;
    std::span<const ImageResource> bitmaps;
    std::span<const ToolbarTemplate> toolbars;
    const VersionResource* version = nullptr;
};

} // namespace platform::res
