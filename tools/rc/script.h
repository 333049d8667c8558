// What a resource script defines, as the compiler reads it: the tool-side
// form of platform/gui/resource_data.h, owning its texts and bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace rc {

// Tokens, open conditionals and toolbars each hold one by value, so a problem noticed long after
// its line was read can still name the place.
struct Location {
    std::string file;
    int line = 0;
};

// A malformed script; what() is "file:line: error: message".
class CompileError : public std::runtime_error {
public:
    CompileError(const Location& where, const std::string& message)
        : std::runtime_error(where.file + ":" + std::to_string(where.line) + ": error: " + message) {}
};

struct TextOrId {
    std::u16string text;
    UINT id = 0;
};

struct Control {
    std::u16string className;
    TextOrId text;
    int id = 0;
    // These are signed 16-bit while a token's value is 64-bit, so a number outside -32768 to 32767
    // would not survive being stored here.
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct Dialog {
    UINT id = 0;
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string caption;
    TextOrId menu;
    std::u16string className;
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::u16string face;
    std::vector<Control> controls;
};

struct MenuItem {
    std::u16string text;
    UINT id = 0;
    UINT type = 0;
    UINT state = 0;
    bool popup = false;
    std::vector<MenuItem> items;
};

struct Menu {
    UINT id = 0;
    bool extended = false;
    std::vector<MenuItem> items;
};

struct Accelerator {
    // Among the Windows accelerator flags, FVIRTKEY decides whether key is a virtual-key code or a
    // character, so key cannot be interpreted without this field.
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

struct AcceleratorTable {
    UINT id = 0;
    std::vector<Accelerator> entries;
};

struct Image {
    UINT id = 0;
    int width = 0;
    int height = 0;
    std::vector<BYTE> png;
};

struct Toolbar {
    UINT id = 0;
    Location where;
    int buttonWidth = 0;
    int buttonHeight = 0;
    std::vector<WORD> commands;
};

struct StringEntry {
    UINT id = 0;
    std::u16string text;
};

struct VersionNode {
    std::u16string key;
    bool isText = false;
    std::u16string text;
    std::vector<BYTE> binary;
    std::vector<VersionNode> children;
};

struct Version {
    DWORD fileVersionMS = 0, fileVersionLS = 0;
    DWORD productVersionMS = 0, productVersionLS = 0;
    DWORD fileFlagsMask = 0, fileFlags = 0;
    DWORD fileOS = 0, fileType = 0, fileSubtype = 0;
    std::vector<VersionNode> blocks;
};

// Each kind sorted by id.
struct Script {
    std::vector<StringEntry> strings;
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<AcceleratorTable> accelerators;
    std::vector<Image> icons;
    std::vector<Image> bitmaps;
    std::vector<Toolbar> toolbars;
    // Empty means no version at all, which a Version full of zeros could not express; unlike the
    // lists, it has room for just one.
    std::optional<Version> version;
    // Every file the script read (itself, its includes and images), for the
    // build's dependency file.
    std::vector<std::filesystem::path> inputs;
};

} // namespace rc
