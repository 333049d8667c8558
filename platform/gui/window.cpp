// Creating, destroying, showing and placing windows; the tree, text and
// window data.
#include <algorithm>
#include <cstring>

#include "platform/gui/message_queue.h"
#include "platform/gui/remote_windows.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"
#include "platform/gui/window_manager.h"

using namespace platform::gui;

namespace {

// Both hook variables belong to the calling thread, so a hook set on one thread has no effect on
// windows another thread creates. They hold null except between SetCreateHook and the next
// CreateWindowEx.
thread_local CreateHook t_createHook = nullptr;
thread_local void* t_createContext = nullptr;

// A Window pointer from Find is used only while the lock is held. The functions here let the lock
// go before they send a message and look the handle up again afterwards, because a handler may
// have destroyed the window.
WindowManager& Manager() { return WindowManager::Get(); }

// Marks the window's part of the screen for composition; the lock is held.
void DamageScreen(const Window* w) {
    // A window that is hidden, or has a hidden ancestor, adds nothing. Callers that hide a window
    // must therefore call this before they clear WS_VISIBLE.
    if (IsVisibleChain(w))
        Screen::Get().Invalidate(VisibleScreenRect(w));
}

// An owner does not count: an owned popup has no parent and is still top-level.
bool IsTopLevel(const Window* w) { return !w->parent; }

// Asks the window how much of it is client area (WM_NCCALCSIZE) and keeps
// the answer.
void RecalcClient(HWND hwnd) {
    RECT r;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return;
        r = w->rect;
    }
    // The handler edits a copy, so r still holds the old origin when the answer is made relative
    // to the window. A window at (10,20)-(110,220) whose handler answers (11,40)-(109,219) gets
    // the client area (1,20)-(99,199).
    RECT proposed = r;
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
    auto lock = Manager().Lock();
    if (Window* w = Manager().Find(hwnd)) {
        RECT c{proposed.left - r.left, proposed.top - r.top, proposed.right - r.left,
               proposed.bottom - r.top};
        // Clamping keeps the client area inside the window whatever the handler answers. Right and
        // bottom are clamped against the left and top just fixed, so the width and height cannot
        // go below zero.
        c.left = std::clamp<LONG>(c.left, 0, w->Width());
        c.top = std::clamp<LONG>(c.top, 0, w->Height());
        c.right = std::clamp<LONG>(c.right, c.left, w->Width());
        c.bottom = std::clamp<LONG>(c.bottom, c.top, w->Height());
        w->client = c;
        // The frame needs painting only when the client area leaves some of the window uncovered.
        w->ncDirty = w->client.left != 0 || w->client.top != 0 || w->client.right != w->Width() ||
                     w->client.bottom != w->Height();
    }
}

// A new surface for a new size, keeping what was drawn where it still fits.
void ResizeSurface(Window* w) {
    // With an unchanged size the surface object itself stays. Otherwise a new one replaces it, and
    // whoever still shares the old pointer keeps the old surface alive.
    if (w->surface->Width() == w->Width() && w->surface->Height() == w->Height())
        return;
    auto fresh = std::make_shared<Surface>(w->Width(), w->Height());
    fresh->CopyFrom(*w->surface);
    w->surface = std::move(fresh);
}

// Returns handles, not pointers, so the caller can send messages without the lock while handlers
// add or remove children. The list is empty when the window is gone.
std::vector<HWND> ChildHandles(HWND hwnd) {
    std::vector<HWND> children;
    auto lock = Manager().Lock();
    if (Window* w = Manager().Find(hwnd))
        for (Window* c : w->children)
            children.push_back(c->hwnd);
    return children;
}

// WM_DESTROY to the window, then to its children; parents first.
void SendDestroy(HWND hwnd) {
    // The children are listed only after the window's own handler has run, so those it destroyed
    // are left out and those it created are included.
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    for (HWND c : ChildHandles(hwnd))
        SendDestroy(c);
}

// Takes a window out of the tree with anything still below it (children
// created while it was being destroyed); the lock is held.
void RemoveTree(Window* w) {
    // The loop ends because each RemoveTree call takes the front child out of this list through
    // Manager().Remove.
    while (!w->children.empty())
        RemoveTree(w->children.front());
    w->queue->ForgetWindow(w->hwnd);
    Manager().Remove(w);
}

// WM_NCDESTROY to the children, then the window, which then disappears.
void SendNcDestroy(HWND hwnd) {
    for (HWND c : ChildHandles(hwnd))
        SendNcDestroy(c);
    // The window stays registered until its WM_NCDESTROY handler returns, so the handler can still
    // use the handle. The lookup below allows for a window that disappeared in the meantime.
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    auto lock = Manager().Lock();
    if (Window* w = Manager().Find(hwnd))
        RemoveTree(w);
}

// Marks the whole subtree with the lock held. A handler that calls DestroyWindow on any marked
// window then gets TRUE at once and does not start a second teardown.
void MarkDestroying(Window* w) {
    w->destroying = true;
    for (Window* c : w->children)
        MarkDestroying(c);
}

// True also when hwnd is the ancestor itself; false when hwnd no longer exists. The walk follows
// parents and not owners. The lock is held.
bool Contains(const Window* ancestor, HWND hwnd) {
    for (const Window* w = Manager().Find(hwnd); w; w = w->parent)
        if (w == ancestor)
            return true;
    return false;
}

// The top-level window to activate when the given one goes away.
HWND NextActive(const Window* leaving) {
    // A visible owner comes first, so closing a dialog goes back to the window that opened it.
    // Otherwise the first visible, enabled top-level window in list order is taken, or null when
    // there is none. The lock is held.
    if (leaving->owner && leaving->owner->Visible() && !leaving->owner->destroying)
        return leaving->owner->hwnd;
    for (Window* w : Manager().TopLevel())
        if (w != leaving && w->Visible() && !w->destroying && w->Enabled())
            return w->hwnd;
    return nullptr;
}

// Fixes focus, activation and capture before a window disappears from view.
void LeaveView(HWND hwnd) {
    HWND activate = nullptr, focusTo = nullptr;
    bool wasActive = false, hadFocus = false, hadCapture = false;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return;
        // The capture or focus may be on a descendant, which goes out of view together with this
        // window, so the whole subtree is tested.
        hadCapture = Manager().capture && Contains(w, Manager().capture);
        hadFocus = Manager().focus && Contains(w, Manager().focus);
        if (IsTopLevel(w) && Manager().active == hwnd) {
            wasActive = true;
            activate = NextActive(w);
        } else if (hadFocus && w->parent) {
            // When a child loses the focus by disappearing, its parent gets it. A top-level window
            // that holds the focus without being active leaves focusTo null.
            focusTo = w->parent->hwnd;
        }
    }
    // The decisions were made under the lock; the calls that act on them run after it is released.
    // If the window was active, only the activation is changed here and SetFocus is not called.
    if (hadCapture)
        ReleaseCapture();
    if (wasActive)
        SetActiveWindow(activate);
    else if (hadFocus)
        SetFocus(focusTo);
}

// Reads size bytes of the window's extra memory into a zeroed value. With 8 extra bytes and a size
// of 4, offset 4 is the last that works and 5 gives 0. An unknown negative index also ends up here
// and gives 0.
LONG_PTR ReadExtra(const Window* w, int offset, size_t size) {
    if (offset < 0 || static_cast<size_t>(offset) + size > w->extra.size())
        return 0;
    LONG_PTR v = 0;
    std::memcpy(&v, w->extra.data() + offset, size);
    return v;
}

// Uses the same bounds as ReadExtra; outside them nothing is written and the result is false.
bool WriteExtra(Window* w, int offset, size_t size, LONG_PTR value) {
    if (offset < 0 || static_cast<size_t>(offset) + size > w->extra.size())
        return false;
    std::memcpy(w->extra.data() + offset, &value, size);
    return true;
}

// Serves both GetWindowLong and GetWindowLongPtr; size matters only for the extra bytes. A result
// of 0 can be a real value as well as a failure.
LONG_PTR GetLongValue(HWND hwnd, int index, size_t size) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->hwnd : w->owner ? w->owner->hwnd : nullptr);
    case GWL_ID:
        return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE:
        // Going through LONG keeps the sign, so a style with its top bit set, such as WS_POPUP,
        // comes back negative.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA:
        return w->userData;
    default:
        return ReadExtra(w, index, size);
    }
}

// Stores a value and returns the one before it. The instance and the parent have no case here, so
// their negative indexes fall to the extra bytes and fail with ERROR_INVALID_PARAMETER.
LONG_PTR SetLongValue(HWND hwnd, int index, LONG_PTR value, size_t size) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        return old;
    case GWL_STYLE:
        old = static_cast<LONG>(w->style);
        // Only the bits change: no message is sent and the client area is not measured again. A
        // caller that changes the frame styles follows up with SetWindowPos and SWP_FRAMECHANGED,
        // which runs RecalcClient.
        w->style = static_cast<DWORD>(value);
        DamageScreen(w);
        return old;
    case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        return old;
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default:
        old = ReadExtra(w, index, size);
        if (!WriteExtra(w, index, size, value)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return old;
    }
}

} // namespace

namespace platform::gui {

// Arms the hook for the next CreateWindowEx on this thread, including one that fails, since the
// hook is taken on entry. A second call before that replaces the first.
void SetCreateHook(CreateHook hook, void* context) {
    t_createHook = hook;
    t_createContext = context;
}

// Reads the procedure at the time of the call, so a subclass set through GWL_WNDPROC is honoured,
// and runs it without the lock. A missing window gives 0.
LRESULT CallWindowOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return 0;
        proc = w->proc;
    }
    return InvokeWindowProc(proc, hwnd, message, wParam, lParam);
}

// Must run on the thread that owns the queue, because DestroyWindow refuses windows of any other
// thread.
void DestroyWindowsOf(ThreadQueue* queue) {
    std::vector<HWND> mine;
    {
        auto lock = Manager().Lock();
        // A child whose parent is on the same queue is left out, since it goes with its parent.
        // Handles are collected because destroying one window can take others in the list with it;
        // DestroyWindow simply fails for those.
        for (Window* w : Manager().AllWindows())
            if (w->queue.get() == queue && (!w->parent || w->parent->queue.get() != queue))
                mine.push_back(w->hwnd);
    }
    for (HWND hwnd : mine)
        DestroyWindow(hwnd);
}

void SendSizeAndMove(HWND hwnd, bool move, bool size) {
    RECT client;
    POINT origin;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return;
        client = w->ClientSize();
        // The client corner is in the coordinates of rect: the screen for a top-level window, the
        // parent's client area for a child. A rect at (10,20) with the client starting at (1,18)
        // gives (11,38).
        origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
    }
    if (size)
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    // Each coordinate is cut to 16 bits, so -5 travels as 0xFFFB and the receiver must read it as
    // a signed value.
    if (move)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
}

// Needs the lock. The whole client area replaces any smaller pending update, while an erase
// already asked for is kept even when erase is false. Hidden children are skipped with everything
// below them.
void InvalidateWhole(Window* w, bool erase, bool descendants) {
    w->update = Region(w->ClientSize());
    w->erase = w->erase || erase;
    w->ncDirty = w->ncDirty || w->client.left || w->client.top || w->client.right != w->Width() ||
                 w->client.bottom != w->Height();
    w->queue->Wake();
    if (descendants)
        for (Window* c : w->children)
            if (c->Visible())
                InvalidateWhole(c, erase, true);
}

} // namespace platform::gui

HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    // The hook is taken and cleared before anything else, so windows created by this one's own
    // handlers, such as children made in WM_CREATE, do not run it too.
    CreateHook hook = t_createHook;
    void* hookContext = t_createContext;
    t_createHook = nullptr;
    t_createContext = nullptr;
    HWND hwnd;
    {
        auto lock = Manager().Lock();
        auto cls = FindClassByNameOrAtom(className);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window* parentWindow = parent ? Manager().Find(parent) : nullptr;
        // A parent handle that is given must exist for any style, and WS_CHILD cannot do without
        // one.
        if ((parent && !parentWindow) || ((style & WS_CHILD) && !parentWindow)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        w->cls = cls;
        w->proc = cls->wc.lpfnWndProc;
        // The window starts hidden even when WS_VISIBLE is asked for. ShowWindow at the end then
        // sees a real change and goes through the messages, invalidation and activation of
        // showing.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->instance = instance;
        w->queue = ThreadQueue::Current();
        w->extra.resize(static_cast<size_t>(cls->wc.cbWndExtra));
        // The same handle means two things: a child gets it as parent and takes menuOrId as its
        // id, while any other window gets the top-level window above it as owner.
        if (style & WS_CHILD) {
            w->parent = parentWindow;
            w->id = reinterpret_cast<UINT_PTR>(menuOrId);
        } else {
            w->owner = TopLevelOf(parentWindow);
        }
        // A default x also replaces y, and a default width also replaces height. With a work area
        // starting at (0,20), a 100 by 50 window lands at (0,20)-(100,70). A child starts at (0,0)
        // and gets size 0 for a default width.
        if (x == CW_USEDEFAULT) {
            RECT area = (style & WS_CHILD) ? RECT{} : Screen::Get().WorkArea();
            x = area.left;
            y = area.top;
            if (width == CW_USEDEFAULT) {
                width = area.right - area.left;
                height = area.bottom - area.top;
            }
        }
        if (width == CW_USEDEFAULT)
            width = height = 0;
        w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        // Until WM_NCCALCSIZE has been answered, the client area is the whole window.
        w->client = RECT{0, 0, w->Width(), w->Height()};
        w->surface = std::make_shared<Surface>(w->Width(), w->Height());
        hwnd = Manager().Add(std::move(w))->hwnd;
    }
    // The handle is already valid here, but the window has not yet received a message.
    if (hook)
        hook(hwnd, hookContext);
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A refusal at this point sends WM_NCDESTROY without WM_DESTROY, because WM_CREATE was never
    // sent. After a WM_CREATE that answers -1, the full DestroyWindow runs.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        SendNcDestroy(hwnd);
        return nullptr;
    }
    RecalcClient(hwnd);
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    SendSizeAndMove(hwnd, true, true);
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    // A handler may have destroyed the window during the size, move or show messages, and then the
    // caller must not get a dead handle.
    if (!IsWindow(hwnd))
        return nullptr;
    if (!(style & WS_CHILD))
        PublishWindows();
    return hwnd;
}

// Order matters: owned windows go first, then focus and activation move away, the window is
// hidden, WM_DESTROY runs from the parent down, and WM_NCDESTROY from the children up.
BOOL DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->queue != ThreadQueue::Current()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Happens when a handler calls DestroyWindow again during the teardown; the outer call
        // finishes the work.
        if (w->destroying)
            return TRUE;
        for (Window* o : Manager().TopLevel())
            if (o->owner == w)
                owned.push_back(o->hwnd);
    }
    for (HWND o : owned)
        DestroyWindow(o);
    LeaveView(hwnd);
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        // Handlers run by the steps above may already have destroyed this window, which counts as
        // success.
        if (!w)
            return TRUE;
        // Must come before WS_VISIBLE is cleared, or the area the window covered would not be
        // composed again.
        DamageScreen(w);
        w->style &= ~WS_VISIBLE;
        MarkDestroying(w);
        if (!w->parent)
            Screen::Get().InvalidateTitleBar();
    }
    SendDestroy(hwnd);
    SendNcDestroy(hwnd);
    bool lastTopLevel;
    {
        auto lock = Manager().Lock();
        lastTopLevel = Manager().TopLevel().empty();
    }
    if (lastTopLevel)
        WithdrawWindows();
    return TRUE;
}

// Stays true during destruction, until WM_NCDESTROY has been handled.
BOOL IsWindow(HWND hwnd) {
    auto lock = Manager().Lock();
    return Manager().Find(hwnd) != nullptr;
}

// Returns whether the window was visible before, not whether the call worked. SW_MINIMIZE hides
// the window just as SW_HIDE does.
BOOL ShowWindow(HWND hwnd, int command) {
    bool wasVisible, topLevel;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return FALSE;
        wasVisible = w->Visible();
        topLevel = IsTopLevel(w);
    }
    bool show = command != SW_HIDE && command != SW_MINIMIZE;
    // Only top-level windows are activated. One that is already visible skips the messages and is
    // just made active.
    bool activate = topLevel && show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    if (show != wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
        UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | (activate ? 0 : SWP_NOACTIVATE));
    } else if (activate) {
        SetActiveWindow(hwnd);
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    return w && IsVisibleChain(w);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Works in stages: fill in the position, let the window change it, apply it under the lock,
// measure the client area again, invalidate, activate, and report the result.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Fields the caller leaves out get the present values, because the new rectangle is later
        // built from pos without another look at these flags.
        if (flags & SWP_NOMOVE) {
            pos.x = w->rect.left;
            pos.y = w->rect.top;
        }
        if (flags & SWP_NOSIZE) {
            pos.cx = w->Width();
            pos.cy = w->Height();
        }
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The handler may have changed the flags too, so its version is used from here on.
    flags = pos.flags;
    bool moved, sized, shown = false, hidden = false, raised = false, topLevel;
    RECT oldClient;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return FALSE;
        topLevel = IsTopLevel(w);
        // Marks the old place, while rect and visibility are still the old ones. The second call
        // further down marks the new place.
        DamageScreen(w);
        oldClient = w->ClientSize();
        RECT old = w->rect;
        w->rect = RECT{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
        moved = old.left != w->rect.left || old.top != w->rect.top;
        sized = old.right - old.left != w->Width() || old.bottom - old.top != w->Height();
        if (!(flags & SWP_NOZORDER)) {
            HWND after = pos.hwndInsertAfter;
            if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                if (topLevel)
                    w->exStyle =
                        after == HWND_TOPMOST ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~WS_EX_TOPMOST);
                BringToFront(w);
                raised = true;
            } else if (after == HWND_BOTTOM) {
                SendToBack(w);
            } else if (Window* a = after ? Manager().Find(after) : nullptr;
                       a && &Manager().Siblings(a) == &Manager().Siblings(w)) {
                PlaceAfter(w, a);
            } else {
                BringToFront(w);
                raised = true;
            }
        }
        if ((flags & SWP_SHOWWINDOW) && !w->Visible()) {
            w->style |= WS_VISIBLE;
            shown = true;
        } else if ((flags & SWP_HIDEWINDOW) && w->Visible()) {
            // WS_VISIBLE is not cleared yet: LeaveView runs first, and without the lock.
            hidden = true;
        }
        if (sized)
            ResizeSurface(w);
    }
    if (hidden) {
        LeaveView(hwnd);
        auto lock = Manager().Lock();
        if (Window* w = Manager().Find(hwnd))
            w->style &= ~WS_VISIBLE;
    }
    if (sized || (flags & SWP_FRAMECHANGED))
        RecalcClient(hwnd);
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return FALSE;
        if (shown) {
            InvalidateWhole(w, true, true);
        } else if (sized || (flags & SWP_FRAMECHANGED)) {
            UINT cs = w->cls->wc.style;
            if ((cs & (CS_HREDRAW | CS_VREDRAW)) || (flags & SWP_FRAMECHANGED)) {
                InvalidateWhole(w, true, false);
            } else {
                // Only what the new size uncovered needs painting.
                Region fresh = Region(w->ClientSize()).Subtract(Region(oldClient));
                w->update = w->update.Union(fresh).Intersect(w->ClientSize());
                w->ncDirty = true;
                w->queue->Wake();
            }
        }
        DamageScreen(w);
        if (topLevel && (shown || hidden || raised))
            Screen::Get().InvalidateTitleBar();
    }
    // Raising a top-level window activates it as well, unless SWP_NOACTIVATE is given.
    if (topLevel && !(flags & SWP_NOACTIVATE) && (shown || raised))
        SetActiveWindow(hwnd);
    WINDOWPOS done = pos;
    // The flags report what really happened: a move to the position the window already had gains
    // SWP_NOMOVE.
    done.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w || !rect)
        return FALSE;
    // The stored rect of a child is relative to its parent, so the origin on the screen is worked
    // out through the chain.
    POINT o = ScreenOrigin(w);
    *rect = RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = w->ClientSize();
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w || !point)
        return FALSE;
    RECT c = ScreenClientRect(w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w || !point)
        return FALSE;
    RECT c = ScreenClientRect(w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

// A null window stands for the screen, with its origin at (0,0). From a client area at (100,50) to
// one at (30,20) the shift is 70 and 30, so (5,5) becomes (75,35). The result packs the shift, x
// in the low word; null points just return it.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    auto lock = Manager().Lock();
    Window* a = from ? Manager().Find(from) : nullptr;
    Window* b = to ? Manager().Find(to) : nullptr;
    if ((from && !a) || (to && !b)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RECT ca = a ? ScreenClientRect(a) : RECT{}, cb = b ? ScreenClientRect(b) : RECT{};
    int dx = ca.left - cb.left, dy = ca.top - cb.top;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT p) {
    auto lock = Manager().Lock();
    // The first visible top-level window holding the point wins, even a disabled one. Disabled
    // children are passed over, so the point goes to what lies behind them or to their parent.
    for (Window* top : Manager().TopLevel()) {
        if (!top->Visible() || !PtInRect(&top->rect, p))
            continue;
        Window* hit = top;
        // Down through shown, enabled children whose client area holds the point.
        for (bool deeper = true; deeper;) {
            deeper = false;
            RECT c = ScreenClientRect(hit);
            // A point on the frame belongs to this window itself, so the search goes no deeper.
            if (!PtInRect(&c, p))
                break;
            // A transparent child only where no sibling is.
            Window* next = nullptr;
            for (Window* child : hit->children) {
                RECT r = VisibleScreenRect(child);
                if (!child->Visible() || !child->Enabled() || !PtInRect(&r, p))
                    continue;
                bool transparent = (child->exStyle & WS_EX_TRANSPARENT) != 0;
                // The first transparent child is kept as a fallback while the search goes on. With
                // a transparent child in front of a button, the button is hit; without the button,
                // the transparent child is.
                if (!next || !transparent)
                    next = child;
                if (!transparent)
                    break;
            }
            if (next) {
                hit = next;
                deeper = true;
            }
        }
        return hit->hwnd;
    }
    return nullptr;
}

// Takes p in the parent's client coordinates and looks at direct children only, hidden and
// disabled ones included. It gives the parent when no child is hit, and null when p is outside the
// client area.
HWND ChildWindowFromPoint(HWND parent, POINT p) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(parent);
    if (!w)
        return nullptr;
    RECT client = w->ClientSize();
    if (!PtInRect(&client, p))
        return nullptr;
    for (Window* child : w->children)
        if (PtInRect(&child->rect, p))
            return child->hwnd;
    return parent;
}

HWND GetParent(HWND hwnd) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w)
        return nullptr;
    return w->parent ? w->parent->hwnd : w->owner ? w->owner->hwnd : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(child);
    Window* p = newParent ? Manager().Find(newParent) : nullptr;
    // The Contains test refuses the window itself and its descendants as new parent, which would
    // close the tree into a loop.
    if (!w || (newParent && !p) || (p && Contains(w, newParent))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND old = w->parent ? w->parent->hwnd : nullptr;
    DamageScreen(w);
    // The old list has to be fetched before w->parent changes. The rect is not converted, so the
    // same numbers now count from the new parent.
    auto& siblings = Manager().Siblings(w);
    siblings.erase(std::find(siblings.begin(), siblings.end(), w));
    w->parent = p;
    if (p)
        w->style |= WS_CHILD;
    else
        w->style &= ~WS_CHILD;
    BringToFront(w);
    DamageScreen(w);
    return old;
}

// Siblings are the parent's children, or all top-level windows when there is no parent. In a list
// A, B, C, the next after B is C and the previous is A; past either end the result is null.
HWND GetWindow(HWND hwnd, UINT relation) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front()->hwnd;
    if (relation == GW_OWNER)
        return w->owner ? w->owner->hwnd : nullptr;
    auto& list = Manager().Siblings(w);
    auto it = std::find(list.begin(), list.end(), w);
    switch (relation) {
    case GW_HWNDFIRST:
        return list.front()->hwnd;
    case GW_HWNDLAST:
        return list.back()->hwnd;
    case GW_HWNDNEXT:
        return it + 1 != list.end() ? (*(it + 1))->hwnd : nullptr;
    case GW_HWNDPREV:
        return it != list.begin() ? (*(it - 1))->hwnd : nullptr;
    default:
        return nullptr;
    }
}

BOOL IsChild(HWND parent, HWND hwnd) {
    auto lock = Manager().Lock();
    Window* p = Manager().Find(parent);
    Window* w = Manager().Find(hwnd);
    // A window is not its own child; descendants at any depth count, owned windows do not.
    return p && w && w != p && Contains(p, hwnd);
}

HWND GetDlgItem(HWND parent, int id) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(parent);
    if (!w)
        return nullptr;
    // Looks at direct children only; if several share the id, the first in the list is returned.
    for (Window* c : w->children)
        if (c->id == static_cast<UINT_PTR>(id))
            return c->hwnd;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    return w ? static_cast<int>(w->id) : 0;
}

HWND FindWindow(LPCTSTR className, LPCTSTR windowName) {
    {
        auto lock = Manager().Lock();
        auto cls = className ? FindClassByNameOrAtom(className) : nullptr;
        // A class name that is not registered here gives an empty list, so no local window matches
        // and the search moves on to the remote windows. A null name matches any class or any
        // title. Titles compare without case against the stored text, and no message is sent.
        for (Window* w : cls || !className ? Manager().TopLevel() : std::vector<Window*>{})
            if ((!cls || w->cls == cls) && (!windowName || w->text.CompareNoCase(windowName) == 0) &&
                !w->destroying)
                return w->hwnd;
    }
    return FindRemoteWindow(className, windowName);
}

// Setting and reading the text go through messages, so a window procedure can keep its text in its
// own way.
BOOL SetWindowText(HWND hwnd, LPCTSTR text) {
    return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int maxCount) {
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

LONG GetWindowLong(HWND hwnd, int index) {
    return static_cast<LONG>(GetLongValue(hwnd, index, sizeof(LONG)));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetLongValue(hwnd, index, value, sizeof(LONG)));
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) { return GetLongValue(hwnd, index, sizeof(LONG_PTR)); }

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return SetLongValue(hwnd, index, value, sizeof(LONG_PTR));
}

// Calls exactly the procedure given, without looking at the one the window has now. A subclass
// passes the value SetWindowLongPtr returned for GWL_WNDPROC to reach the earlier procedure.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return InvokeWindowProc(proc, hwnd, message, wParam, lParam);
}
