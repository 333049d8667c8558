// The program's resources by id: string table entries, dialog and menu
// templates, accelerator tables, icons, bitmaps, tool bars and the version
// block. The tables come from tools/rc (resource_data.h) and register
// themselves at start-up. Ids are per kind: 171 can be an icon and a string.
// Every registered table is searched, in the order of registration; the
// module handles the device's calls take are accepted and not looked at (the
// program is one module).
#pragma once

#include <optional>
#include <string_view>

#include "platform/gui/gui_types.h"
#include "platform/gui/resource_data.h"

namespace platform::res {

// Adds a table for the life of the object. The generated code makes one per
// script before any other static object is built.
class TableRegistration {
public:
    explicit TableRegistration(const ResourceTable& table);
    ~TableRegistration();
    TableRegistration(const TableRegistration&) = delete;
    TableRegistration& operator=(const TableRegistration&) = delete;

private:
    const ResourceTable* m_table;
};

// The number behind a resource name: a MAKEINTRESOURCE value, or a text of the
// form "#123". std::nullopt for other names (resources have no names here).
std::optional<UINT> IdOf(LPCTSTR name);

std::optional<std::u16string_view> FindString(UINT id);
const DialogTemplate* FindDialog(UINT id);
const MenuTemplate* FindMenu(UINT id);
const AcceleratorTable* FindAccelerators(UINT id);
const ImageResource* FindIcon(UINT id);
const ImageResource* FindBitmap(UINT id);
const ToolbarTemplate* FindToolbar(UINT id);
const VersionResource* FindVersion();

// TRUE when the pointer is one of the registered accelerator tables.
bool IsRegisteredAcceleratorTable(const AcceleratorTable* table);

} // namespace platform::res

// Copies string `id` into the buffer, cut to bufferMax - 1 units and ended
// with a null, and returns the number of units copied. A missing string gives
// 0 with ERROR_RESOURCE_NAME_NOT_FOUND (an empty buffer); a string that
// exists sets the last error to 0, so an empty entry is told from a missing
// one. No buffer or no room gives 0 with ERROR_INVALID_PARAMETER.
int LoadString(HINSTANCE instance, UINT id, LPTSTR buffer, int bufferMax);

// A new bitmap of bitmap `name` (a MAKEINTRESOURCE id or "#id"); NULL with
// ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HBITMAP LoadBitmap(HINSTANCE instance, LPCTSTR name);
