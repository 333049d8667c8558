// The window tree behind HWND values: classes, windows, z-order, focus,
// activation and capture. Internal to the user-interface layer.
//
// One recursive lock guards the whole tree. It is never held while a window
// procedure runs: code takes it to read or change the tree, lets it go, and
// then sends the messages the change calls for.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/gui_types.h"
#include "platform/gui/region.h"
#include "platform/gui/surface.h"

namespace platform::gui {

class ThreadQueue;

struct WindowClass {
    WNDCLASS wc;
    CString name;
    CString menuName;
    ATOM atom = 0;
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    Window* parent = nullptr;      // child windows only
    Window* owner = nullptr;       // top-level windows only
    std::vector<Window*> children; // front first
    CString text;
    RECT rect;   // the window: in the parent's client coordinates, or on the screen
    RECT client; // the client area, in window coordinates
    std::shared_ptr<ThreadQueue> queue;
    Region update; // in client coordinates
    bool erase = false;
    bool ncDirty = false;
    bool internalPaint = false;
    std::shared_ptr<Surface> surface; // the whole window
    LONG_PTR userData = 0;
    std::vector<BYTE> extra; // the class's extra window bytes
    bool destroying = false;

    bool IsChild() const { return (style & 0x40000000) != 0; }
    bool Visible() const { return (style & 0x10000000) != 0; }
    bool Enabled() const { return (style & 0x08000000) == 0; }
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
    RECT ClientSize() const { return RECT{0, 0, client.right - client.left, client.bottom - client.top}; }
};

class WindowManager {
public:
    static WindowManager& Get();

    std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(m_lock); }

    // All of the following expect the lock to be held.
    Window* Find(HWND hwnd) const;
    Window* Add(std::unique_ptr<Window> window);
    void Remove(Window* w);
    std::vector<Window*>& Siblings(Window* w) { return w->parent ? w->parent->children : m_topLevel; }
    const std::vector<Window*>& TopLevel() const { return m_topLevel; }
    std::vector<Window*> AllWindows() const;

    std::shared_ptr<WindowClass> FindClass(const CString& name) const;
    std::shared_ptr<WindowClass> FindClass(ATOM atom) const;
    bool AddClass(std::shared_ptr<WindowClass> cls);
    bool RemoveClass(const CString& name);

    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;

private:
    WindowManager() = default;
    mutable std::recursive_mutex m_lock;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> m_windows;
    std::vector<Window*> m_topLevel;                                            // front first
    std::unordered_map<std::u16string, std::shared_ptr<WindowClass>> m_classes; // by lower-case name
    std::uintptr_t m_next = 0x20000;
    ATOM m_nextAtom = 0xC000;
};

// A class by name, or by the atom RegisterClass returned; the lock must be held.
std::shared_ptr<WindowClass> FindClassByNameOrAtom(LPCTSTR name);

// Tree helpers; the lock must be held.
bool IsVisibleChain(const Window* w);
bool IsEnabledChain(const Window* w);
Window* TopLevelOf(Window* w);
// The window's top-left corner and client area on the screen.
POINT ScreenOrigin(const Window* w);
RECT ScreenClientRect(const Window* w);
// The part of the screen where the window can show: its rectangle clipped by
// every ancestor's client area.
RECT VisibleScreenRect(const Window* w);
// Puts a window at the front of its siblings, keeping topmost windows above
// the others and owned windows above their owners.
void BringToFront(Window* w);
void PlaceAfter(Window* w, Window* after);
void SendToBack(Window* w);

} // namespace platform::gui
