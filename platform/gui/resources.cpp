/*
 * Keeps a list of the registered resource tables and answers lookups by id from it.
 * TableRegistration objects add and remove tables, and the Find functions for the sorted kinds go
 * through one template that searches table after table. LoadString and CString::LoadString copy
 * what FindString returns. The list is guarded by its own lock, but the results point into the
 * tables themselves and are used after the lock is released, so a table must outlive its users.
 */
#include "platform/gui/resources.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/core/cstring.h"

namespace platform::res {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<const ResourceTable*> tables;
};

// Built on first use, because registrations run during static initialisation, whatever the order
// of the source files. Since it is complete before the first registration is, it is also destroyed
// after static registrations.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The first entry with the id in the tables, searched in registration order;
// each table's entries are sorted by id.
template <class Entry> const Entry* Find(std::span<const Entry> ResourceTable::*kind, UINT id) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    for (const ResourceTable* table : registry.tables) {
        std::span<const Entry> entries = table->*kind;
        // lower_bound stops at the first id not below the wanted one, so the match must still be
        // checked: with ids 3, 7, 9, asking for 8 stops at 9 and the search goes on in the next
        // table.
        auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                   [](const Entry& entry, UINT key) { return entry.id < key; });
        if (it != entries.end() && it->id == id)
            return &*it;
    }
    return nullptr;
}

} // namespace

TableRegistration::TableRegistration(const ResourceTable& table) : m_table(&table) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.tables.push_back(m_table);
}

TableRegistration::~TableRegistration() {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    std::erase(registry.tables, m_table);
}

// A null name counts as a number and gives id 0.
std::optional<UINT> IdOf(LPCTSTR name) {
    if (IS_INTRESOURCE(name))
        return static_cast<UINT>(reinterpret_cast<UINT_PTR>(name));
    std::u16string_view text(name);
    // At most five digits pass, so the sum below stays under 100000 and cannot overflow; "#65535"
    // is accepted and "#65536" fails the last check.
    if (text.size() < 2 || text.size() > 6 || text[0] != u'#')
        return std::nullopt;
    UINT id = 0;
    for (char16_t c : text.substr(1)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        id = id * 10 + (c - u'0');
    }
    if (id > 0xFFFF)
        return std::nullopt;
    return id;
}

std::optional<std::u16string_view> FindString(UINT id) {
    if (const StringEntry* entry = Find(&ResourceTable::strings, id))
        return entry->text;
    return std::nullopt;
}

const DialogTemplate* FindDialog(UINT id) { return Find(&ResourceTable::dialogs, id); }
const MenuTemplate* FindMenu(UINT id) { return Find(&ResourceTable::menus, id); }
const AcceleratorTable* FindAccelerators(UINT id) { return Find(&ResourceTable::accelerators, id); }
const ImageResource* FindIcon(UINT id) { return Find(&ResourceTable::icons, id); }
const ImageResource* FindBitmap(UINT id) { return Find(&ResourceTable::bitmaps, id); }
const ToolbarTemplate* FindToolbar(UINT id) { return Find(&ResourceTable::toolbars, id); }

const VersionResource* FindVersion() {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    for (const ResourceTable* table : registry.tables)
        if (table->version)
            return table->version;
    return nullptr;
}

// Compares addresses only and never reads through the pointer, so a handle of another kind can be
// tested too.
bool IsRegisteredAcceleratorTable(const AcceleratorTable* table) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    for (const ResourceTable* registered : registry.tables)
        for (const AcceleratorTable& candidate : registered->accelerators)
            if (&candidate == table)
                return true;
    return false;
}

} // namespace platform::res

int LoadString(HINSTANCE /*instance*/, UINT id, LPTSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<std::u16string_view> text = platform::res::FindString(id);
    if (!text) {
        buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // One unit is kept for the null: "Hello" with bufferMax 4 copies "Hel" and returns 3.
    size_t count = std::min(text->size(), static_cast<size_t>(bufferMax - 1));
    std::copy_n(text->data(), count, buffer);
    buffer[count] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>(count);
}

// A missing string empties the object instead of leaving its old text; the last error is not
// touched.
BOOL CString::LoadString(UINT id) {
    std::optional<std::u16string_view> text = platform::res::FindString(id);
    m_str = text ? std::u16string(*text) : std::u16string();
    return text ? TRUE : FALSE;
}
