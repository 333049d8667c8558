/*
 * Keeps the window tree and the class table behind HWND values. A map from handle value to Window
 * owns the windows, while the sibling lists hold plain pointers ordered front first, so Add and
 * Remove change both together. The screen helpers walk up the parent links to turn parent-relative
 * rectangles into screen ones, and the z-order helpers only reorder a sibling list. No function
 * here takes the manager's lock: the caller holds it for the call and for as long as it uses a
 * returned Window pointer.
 */
#include "platform/gui/window_manager.h"

#include <algorithm>

#include "platform/gui/window_internal.h"
#include "platform/gui/window_styles.h"

namespace platform::gui {

namespace {

// Insertion, lookup and removal of classes fold the name here, so "Edit" and "EDIT" are one class.
std::u16string LowerName(const CString& name) {
    CString lower = name;
    lower.MakeLower();
    return lower.str();
}

void RemoveFrom(std::vector<Window*>& list, Window* w) {
    auto it = std::find(list.begin(), list.end(), w);
    if (it != list.end())
        list.erase(it);
}

} // namespace

WindowManager& WindowManager::Get() {
    static WindowManager* manager = new WindowManager; // lives until the process ends
    return *manager;
}

Window* WindowManager::Find(HWND hwnd) const {
    auto it = m_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == m_windows.end() ? nullptr : it->second.get();
}

Window* WindowManager::Add(std::unique_ptr<Window> window) {
    // Handle values grow and are never reused, so a stale HWND reaches nothing.
    std::uintptr_t value = m_next;
    m_next += 4;
    window->hwnd = reinterpret_cast<HWND>(value);
    Window* w = window.get();
    m_windows.emplace(value, std::move(window));
    // Picks the sibling list by w->parent, so parent, owner and exStyle must be set before Add.
    BringToFront(w);
    return w;
}

// Clears the links that lead to w. The children's parent links are not among them, so the children
// must be removed first.
void WindowManager::Remove(Window* w) {
    RemoveFrom(Siblings(w), w);
    for (Window* other : m_topLevel)
        if (other->owner == w)
            other->owner = nullptr;
    if (focus == w->hwnd)
        focus = nullptr;
    if (active == w->hwnd)
        active = nullptr;
    if (capture == w->hwnd)
        capture = nullptr;
    // Destroys the Window, so it comes last: w dangles from here on.
    m_windows.erase(reinterpret_cast<std::uintptr_t>(w->hwnd));
}

std::vector<Window*> WindowManager::AllWindows() const {
    std::vector<Window*> all;
    all.reserve(m_windows.size());
    // Pushed in reverse, so that the front window is popped first. With A before B at top level
    // and C a child of A, the result is A, C, B.
    std::vector<Window*> stack(m_topLevel.rbegin(), m_topLevel.rend());
    while (!stack.empty()) {
        Window* w = stack.back();
        stack.pop_back();
        all.push_back(w);
        stack.insert(stack.end(), w->children.rbegin(), w->children.rend());
    }
    return all;
}

std::shared_ptr<WindowClass> WindowManager::FindClass(const CString& name) const {
    auto it = m_classes.find(LowerName(name));
    return it == m_classes.end() ? nullptr : it->second;
}

std::shared_ptr<WindowClass> WindowManager::FindClass(ATOM atom) const {
    for (const auto& [name, cls] : m_classes)
        if (cls->atom == atom)
            return cls;
    return nullptr;
}

bool WindowManager::AddClass(std::shared_ptr<WindowClass> cls) {
    auto key = LowerName(cls->name);
    if (m_classes.count(key))
        return false;
    // Numbered only after the duplicate check, so a refused class uses up no atom.
    cls->atom = m_nextAtom++;
    m_classes.emplace(std::move(key), std::move(cls));
    return true;
}

bool WindowManager::RemoveClass(const CString& name) { return m_classes.erase(LowerName(name)) != 0; }

std::shared_ptr<WindowClass> FindClassByNameOrAtom(LPCTSTR name) {
    RegisterSystemClasses();
    auto& manager = WindowManager::Get();
    if (!name)
        return nullptr;
    // A value that fits in 16 bits is an atom, not a pointer, and must not be read as a string.
    if (IS_INTRESOURCE(name))
        return manager.FindClass(static_cast<ATOM>(reinterpret_cast<UINT_PTR>(name)));
    return manager.FindClass(CString(name));
}

bool IsVisibleChain(const Window* w) {
    for (; w; w = w->parent)
        if (!w->Visible())
            return false;
    return true;
}

bool IsEnabledChain(const Window* w) {
    for (; w; w = w->parent)
        if (!w->Enabled())
            return false;
    return true;
}

Window* TopLevelOf(Window* w) {
    while (w && w->parent)
        w = w->parent;
    return w;
}

POINT ScreenOrigin(const Window* w) {
    POINT p{w->rect.left, w->rect.top};
    // A child at (5, 5) in a parent at (10, 20) whose client area starts at (2, 18) lands at (17,
    // 43).
    for (const Window* a = w->parent; a; a = a->parent) {
        p.x += a->rect.left + a->client.left;
        p.y += a->rect.top + a->client.top;
    }
    return p;
}

RECT ScreenClientRect(const Window* w) {
    POINT o = ScreenOrigin(w);
    return RECT{o.x + w->client.left, o.y + w->client.top, o.x + w->client.right, o.y + w->client.bottom};
}

RECT VisibleScreenRect(const Window* w) {
    POINT o = ScreenOrigin(w);
    RECT r{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
    for (const Window* a = w->parent; a; a = a->parent) {
        RECT c = ScreenClientRect(a);
        IntersectRect(&r, &r, &c);
    }
    return r;
}

void BringToFront(Window* w) {
    auto& manager = WindowManager::Get();
    auto& list = manager.Siblings(w);
    RemoveFrom(list, w);
    auto pos = list.begin();
    // A window that is not topmost goes right behind the last of the leading topmost ones. The
    // position is looked up after RemoveFrom, because erasing invalidates iterators.
    if (!w->parent && !(w->exStyle & WS_EX_TOPMOST))
        pos = std::find_if(list.begin(), list.end(), [](Window* o) { return !(o->exStyle & WS_EX_TOPMOST); });
    list.insert(pos, w);
    if (!w->parent) {
        // Collected before moving any, since each recursive call reorders the list being walked.
        std::vector<Window*> owned;
        for (Window* o : list)
            if (o->owner == w)
                owned.push_back(o);
        for (Window* o : owned)
            BringToFront(o);
    }
}

void PlaceAfter(Window* w, Window* after) {
    auto& list = WindowManager::Get().Siblings(w);
    if (after == w)
        return;
    RemoveFrom(list, w);
    // When after is not a sibling, w goes to the back.
    auto it = std::find(list.begin(), list.end(), after);
    list.insert(it == list.end() ? list.end() : it + 1, w);
}

void SendToBack(Window* w) {
    auto& list = WindowManager::Get().Siblings(w);
    RemoveFrom(list, w);
    list.push_back(w);
}

} // namespace platform::gui
