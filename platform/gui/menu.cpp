// Menu objects and the calls on their items.
#include "platform/gui/menu.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "platform/gui/menu_internal.h"
#include "platform/gui/object_table.h"
#include "platform/gui/resources.h"

using namespace platform::gui;

namespace {

// Menus live in a handle table, each as a list of items that refer to submenus by handle. Calls
// that read or change items hold g_lock throughout. MakeItem builds a complete item from the
// caller's arguments, Locate turns an id or position into a Place, and the call then edits the
// menu that Place names, which may be a nested submenu. DestroyTree follows the submenu handles
// down, and LoadMenu builds a whole tree by recursing through AddFromTemplate and AppendMenu.
struct Item {
    UINT flags = 0;
    UINT id = 0;
    HMENU submenu = nullptr;
    CString text;
};

struct Menu {
    bool popup = false;
    std::vector<Item> items;
};

// Flags that describe an item; the rest of the MF_ words are how to find it.
constexpr UINT kItemBits = MF_GRAYED | MF_DISABLED | MF_BITMAP | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK |
                           MF_MENUBREAK | MF_OWNERDRAW | MF_SEPARATOR | MF_HELP | MFT_RADIOCHECK |
                           MFS_DEFAULT;

// Recursive because LoadMenu holds it while AddFromTemplate calls AppendMenu, which locks again on
// the same thread; a plain mutex would deadlock there.
std::recursive_mutex g_lock; // every menu and item

ObjectTable<Menu>& Menus() {
    static auto* table = new ObjectTable<Menu>(0x50000); // lives until the process ends
    return *table;
}

// Records the error for an unknown handle, so callers only have to return their failure value.
std::shared_ptr<Menu> Find(HMENU menu) {
    auto m = Menus().Find(menu);
    if (!m)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// Where an item lives: its menu and its index there.
struct Place {
    // Keeps the menu alive while the place is in use. The index holds only until the item list
    // changes, so a Place must not be kept beyond g_lock.
    std::shared_ptr<Menu> menu;
    size_t index = 0;
    Item& item() const { return menu->items[index]; }
};

// The set of visited menus stops the recursion when a submenu leads back to a menu already
// searched.
bool FindById(const std::shared_ptr<Menu>& m, UINT id, Place* out, std::unordered_set<Menu*>& seen) {
    if (!seen.insert(m.get()).second)
        return false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        // Separators have id 0, so they are skipped to keep a search for id 0 from landing on one.
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == id) {
            *out = Place{m, i};
            return true;
        }
        // A submenu is searched before the items after it: if item 0 is a popup holding command 7
        // and item 1 is also command 7, the nested one is found.
        if (it.submenu)
            if (auto sub = Menus().Find(it.submenu); sub && FindById(sub, id, out, seen))
                return true;
    }
    // A popup item can be named by its id too, when no command has it.
    for (size_t i = 0; i < m->items.size(); ++i)
        if ((m->items[i].flags & MF_POPUP) && m->items[i].id == id && id != 0) {
            *out = Place{m, i};
            return true;
        }
    return false;
}

// The flags decide whether position is an index or an id. On success out may name a submenu, so
// callers must edit out's menu and not the one they passed in. On failure out is untouched and the
// last error is set.
bool Locate(HMENU menu, UINT position, UINT flags, Place* out) {
    auto m = Find(menu);
    if (!m)
        return false;
    if (flags & MF_BYPOSITION) {
        if (position >= m->items.size()) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return false;
        }
        *out = Place{m, position};
        return true;
    }
    std::unordered_set<Menu*> seen;
    if (!FindById(m, position, out, seen)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return false;
    }
    return true;
}

// Destroys the submenus before the menu itself. The set ends the walk on a loop or a submenu met
// twice, a handle no longer in the table is skipped, and m keeps the item list alive during the
// loop.
void DestroyTree(HMENU menu, std::unordered_set<HMENU>& seen) {
    if (!seen.insert(menu).second)
        return;
    auto m = Menus().Find(menu);
    if (!m)
        return;
    for (const Item& it : m->items)
        if (it.submenu)
            DestroyTree(it.submenu, seen);
    Menus().Remove(menu, [](const Menu&) { return false; });
}

void DestroySubmenu(HMENU submenu) {
    std::unordered_set<HMENU> seen;
    DestroyTree(submenu, seen);
}

bool MakeItem(UINT flags, UINT_PTR idOrPopup, LPCTSTR text, Item* out) {
    Item it;
    // Lookup bits such as MF_BYPOSITION are dropped here, otherwise they would show up later in
    // GetMenuState.
    it.flags = flags & kItemBits;
    if (flags & MF_POPUP) {
        // For a popup the argument is the submenu's handle, so the item's id stays 0.
        it.submenu = reinterpret_cast<HMENU>(idOrPopup);
        if (!Menus().Find(it.submenu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        Menus().Find(it.submenu)->popup = true;
    } else if (!(flags & MF_SEPARATOR)) {
        it.id = static_cast<UINT>(idOrPopup);
    }
    // A value for which IS_INTRESOURCE holds is a small number in a pointer's place and must not
    // be read as a string.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text && !IS_INTRESOURCE(text))
        it.text = text;
    *out = std::move(it);
    return true;
}

HMENU NewMenu(bool popup) {
    auto m = std::make_shared<Menu>();
    m->popup = popup;
    return static_cast<HMENU>(Menus().Add(std::move(m)));
}

void AddFromTemplate(HMENU menu, std::span<const platform::res::MenuItem> items) {
    for (const auto& t : items) {
        UINT flags = (t.type | t.state) & kItemBits;
        if (t.popup) {
            HMENU sub = NewMenu(true);
            AddFromTemplate(sub, t.items);
            AppendMenu(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), CString(t.text));
            // AppendMenu had to use its id argument for the submenu handle, so a popup's own id is
            // filled in afterwards. back() is the item just added because LoadMenu holds g_lock
            // during the whole build.
            if (t.id) {
                std::lock_guard guard(g_lock);
                if (auto m = Menus().Find(menu))
                    m->items.back().id = t.id;
            }
        } else {
            AppendMenu(menu, flags, t.id, CString(t.text));
        }
    }
}

} // namespace

namespace platform::gui {

bool MenuItemView::IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
bool MenuItemView::IsDisabled() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// An unknown menu gives an empty list, just as a menu without items does.
std::vector<MenuItemView> MenuItems(HMENU menu) {
    std::lock_guard guard(g_lock);
    std::vector<MenuItemView> out;
    if (auto m = Menus().Find(menu))
        for (const Item& it : m->items)
            out.push_back(MenuItemView{it.flags, it.id, it.submenu, it.text});
    return out;
}

} // namespace platform::gui

HMENU CreateMenu() { return NewMenu(false); }

HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard guard(g_lock);
    if (!Find(menu))
        return FALSE;
    DestroySubmenu(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return Menus().Find(menu) != nullptr; }

// The instance is ignored. A name that yields no id and an id without a template fail with the
// same error.
HMENU LoadMenu(HINSTANCE, LPCTSTR name) {
    auto id = platform::res::IdOf(name);
    const platform::res::MenuTemplate* t = id ? platform::res::FindMenu(*id) : nullptr;
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard guard(g_lock);
    HMENU menu = CreateMenu();
    AddFromTemplate(menu, t->items);
    return menu;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    std::lock_guard guard(g_lock);
    auto m = Find(menu);
    Item it;
    // The item is finished before the list is touched, so a failure leaves the menu as it was.
    if (!m || !MakeItem(flags, idOrPopup, text, &it))
        return FALSE;
    m->items.push_back(std::move(it));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    std::lock_guard guard(g_lock);
    Item it;
    if (!MakeItem(flags, idOrPopup, text, &it))
        return FALSE;
    // A position past the end (0xFFFFFFFF by custom) appends.
    if ((flags & MF_BYPOSITION) || position == static_cast<UINT>(-1)) {
        auto m = Find(menu);
        if (!m)
            return FALSE;
        // The clamp turns any position past the end into an append: with 5 items, 0xFFFFFFFF
        // becomes 5, while 2 inserts before the third item.
        size_t at = std::min<size_t>(position, m->items.size());
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
        return TRUE;
    }
    Place place;
    if (!Locate(menu, position, flags, &place))
        return FALSE;
    // Found by id, the new item goes in front of that item, in whichever submenu holds it.
    place.menu->items.insert(place.menu->items.begin() + static_cast<std::ptrdiff_t>(place.index),
                             std::move(it));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    std::lock_guard guard(g_lock);
    Place place;
    Item it;
    if (!Locate(menu, position, flags, &place) || !MakeItem(flags, idOrPopup, text, &it))
        return FALSE;
    // Saved before the item is overwritten, as the handle would be lost with it.
    HMENU old = place.item().submenu;
    place.item() = std::move(it);
    // A caller may pass the same submenu again, for instance to change only the text; it must then
    // survive.
    if (old && old != place.item().submenu)
        DestroySubmenu(old);
    return TRUE;
}

// The submenu of a removed popup stays valid and becomes the caller's to destroy or attach
// elsewhere. Its handle has to be fetched with GetSubMenu beforehand.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    std::lock_guard guard(g_lock);
    Place place;
    if (!Locate(menu, position, flags, &place))
        return FALSE;
    place.menu->items.erase(place.menu->items.begin() + static_cast<std::ptrdiff_t>(place.index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    std::lock_guard guard(g_lock);
    Place place;
    if (!Locate(menu, position, flags, &place))
        return FALSE;
    // Read before the erase, after which the place's index would mean the next item or none.
    HMENU sub = place.item().submenu;
    place.menu->items.erase(place.menu->items.begin() + static_cast<std::ptrdiff_t>(place.index));
    if (sub)
        DestroySubmenu(sub);
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard guard(g_lock);
    Place place;
    if (!Locate(menu, item, flags, &place))
        return static_cast<DWORD>(-1);
    UINT& f = place.item().flags;
    DWORD previous = f & MF_CHECKED;
    // MF_UNCHECKED is 0, so the absence of MF_CHECKED is what clears the mark.
    f = (flags & MF_CHECKED) ? (f | MF_CHECKED) : (f & ~MF_CHECKED);
    return previous;
}

// The failure value -1 is nonzero, so callers must compare with it and not just test for true.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard guard(g_lock);
    Place place;
    if (!Locate(menu, item, flags, &place))
        return -1;
    UINT& f = place.item().flags;
    BOOL previous = static_cast<BOOL>(f & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together; MF_ENABLED is 0 and so clears them.
    f = (f & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    std::lock_guard guard(g_lock);
    Place start;
    if (!Locate(menu, first, flags, &start))
        return FALSE;
    bool found = false;
    // Only direct items of the menu holding first are visited. With ids 10 to 12 and check 11,
    // items 10 and 12 lose their check and 11 gets the check and the radio type. If check is not
    // among them the others are still cleared and the result is FALSE.
    for (size_t i = 0; i < start.menu->items.size(); ++i) {
        Item& it = start.menu->items[i];
        UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : it.id;
        bool inRange = (flags & MF_BYPOSITION)
                           ? (key >= first && key <= last)
                           : (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && key >= first && key <= last);
        if (!inRange)
            continue;
        if (key == check) {
            it.flags |= MF_CHECKED | MFT_RADIOCHECK;
            found = true;
        } else {
            it.flags &= ~MF_CHECKED;
        }
    }
    return found;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard guard(g_lock);
    Place place;
    if (!Locate(menu, item, flags, &place))
        return static_cast<UINT>(-1);
    const Item& it = place.item();
    UINT state = it.flags;
    // The count is capped at 255 to fit its byte: a plain popup (MF_POPUP, 0x10) with 3 items
    // gives 0x0310. Flags above the low byte are left out for popups.
    if (auto sub = Menus().Find(it.submenu))
        state = (state & 0xFF) | (static_cast<UINT>(std::min<size_t>(sub->items.size(), 0xFF)) << 8);
    return state;
}

// Null means a bad menu, a position out of range or an item without a submenu; no error is set
// here to tell them apart.
HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard guard(g_lock);
    auto m = Menus().Find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size())
        return nullptr;
    return m->items[static_cast<size_t>(position)].submenu;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard guard(g_lock);
    auto m = Find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard guard(g_lock);
    auto m = Menus().Find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size())
        return static_cast<UINT>(-1);
    const Item& it = m->items[static_cast<size_t>(position)];
    return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : it.id;
}

int GetMenuString(HMENU menu, UINT item, LPTSTR text, int maxCount, UINT flags) {
    std::lock_guard guard(g_lock);
    Place place;
    if (!Locate(menu, item, flags, &place))
        return 0;
    const CString& s = place.item().text;
    if (!text || maxCount <= 0)
        return s.GetLength();
    // One unit is kept for the null: "Open" with maxCount 4 gives "Ope" and returns 3, and
    // maxCount 1 writes only the null.
    int n = std::min(s.GetLength(), maxCount - 1);
    std::copy_n(s.GetString(), n, text);
    text[n] = 0;
    return n;
}
