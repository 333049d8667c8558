// Focus, activation, capture and enabling.
#include "platform/gui/remote_windows.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"
#include "platform/gui/window_manager.h"

using namespace platform::gui;

namespace {

WindowManager& Manager() { return WindowManager::Get(); }

// Walks up from the focused window, so the focus on a child at whatever depth counts. It takes no
// lock itself; the caller must hold the manager's lock.
bool FocusIsWithin(HWND top) {
    for (Window* w = Manager().Find(Manager().focus); w; w = w->parent)
        if (w->hwnd == top)
            return true;
    return false;
}

} // namespace

namespace platform::gui {

// Makes a top-level window the active one: it goes to the front, the old one
// hears WM_ACTIVATE(WA_INACTIVE) and the new one WM_ACTIVATE(how); when the
// focus is not inside the new window afterwards, the window itself takes it
// (unless the caller is about to place the focus itself).
HWND ActivateWindow(HWND hwnd, WORD how, bool takeFocus) {
    HWND old;
    {
        // The lock covers only the change of state. The messages below go out after it is
        // released, because window procedures may call back into these functions.
        auto lock = Manager().Lock();
        old = Manager().active;
        if (hwnd) {
            Window* w = TopLevelOf(Manager().Find(hwnd));
            if (!w || w->destroying || (w->exStyle & WS_EX_NOACTIVATE))
                return old;
            // A child's handle is replaced by that of its top-level window, so the comparison
            // below and the messages concern the top-level window.
            hwnd = w->hwnd;
        }
        if (old == hwnd)
            return old;
        if (hwnd) {
            Window* w = Manager().Find(hwnd);
            BringToFront(w);
            if (w->Visible())
                Screen::Get().Invalidate(VisibleScreenRect(w));
        }
        // Set before the messages are sent, so a handler that calls GetActiveWindow already sees
        // the new window.
        Manager().active = hwnd;
        Screen::Get().InvalidateTitleBar();
    }
    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    }
    if (!hwnd) {
        // With a null handle SetFocus skips its activation step, so this does not come back here.
        SetFocus(nullptr);
        return old;
    }
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(old));
    bool focusInside;
    {
        auto lock = Manager().Lock();
        // A WM_ACTIVATE handler may have activated another window. That counts as settled too,
        // since taking the focus here would pull the activation back.
        focusInside = Manager().active != hwnd || FocusIsWithin(hwnd);
    }
    if (!focusInside && takeFocus)
        SetFocus(hwnd);
    return old;
}

} // namespace platform::gui

HWND SetFocus(HWND hwnd) {
    HWND top = nullptr;
    {
        auto lock = Manager().Lock();
        if (hwnd) {
            Window* w = Manager().Find(hwnd);
            if (!w || w->destroying) {
                // Null is also returned when no window had the focus before; the last error marks
                // the failure.
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            top = TopLevelOf(w)->hwnd;
        }
    }
    // Passes false for takeFocus because the focus is placed below; otherwise the top-level window
    // could receive it first, with an extra round of focus messages.
    if (top && GetActiveWindow() != top)
        ActivateWindow(top, WA_ACTIVE, false);
    HWND old;
    {
        auto lock = Manager().Lock();
        // Read only after the activation, whose handlers may have moved the focus.
        old = Manager().focus;
        if (old == hwnd)
            return old;
        Manager().focus = hwnd;
    }
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus on, in which case hwnd must not be told
    // that it has it.
    if (hwnd && GetFocus() == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    auto lock = Manager().Lock();
    return Manager().focus;
}

HWND SetActiveWindow(HWND hwnd) { return ActivateWindow(hwnd, WA_ACTIVE, true); }

HWND GetActiveWindow() {
    auto lock = Manager().Lock();
    return Manager().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
    // The device accepts the handle with its lowest bit set, which asks for
    // the owned windows to come forward too; they always do here.
    hwnd = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(hwnd) & ~std::uintptr_t{1});
    if (IsRemoteWindow(hwnd))
        return ForegroundRemoteWindow(hwnd);
    if (!IsWindow(hwnd))
        return FALSE;
    // The result is not passed on: TRUE says that the handle was a window, even if ActivateWindow
    // left the active window as it was.
    ActivateWindow(hwnd, WA_ACTIVE, true);
    return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
    HWND old;
    {
        auto lock = Manager().Lock();
        if (!Manager().Find(hwnd))
            return nullptr;
        old = Manager().capture;
        Manager().capture = hwnd;
    }
    // Setting the capture to the window that already holds it sends nothing.
    if (old && old != hwnd)
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        auto lock = Manager().Lock();
        old = Manager().capture;
        Manager().capture = nullptr;
    }
    // The capture is already cleared here, so a handler that calls GetCapture no longer finds the
    // old window.
    if (old)
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    auto lock = Manager().Lock();
    return Manager().capture;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled, loseFocus = false;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return FALSE;
        wasDisabled = !w->Enabled();
        // The state is already as asked, so no message is sent. Disabling a disabled window
        // returns TRUE, enabling an enabled one FALSE.
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable) {
            w->style &= ~WS_DISABLED;
        } else {
            w->style |= WS_DISABLED;
            // Disabling a parent also takes the focus from a child inside it, hence the walk up
            // from the focused window.
            for (Window* f = Manager().Find(Manager().focus); f; f = f->parent)
                loseFocus = loseFocus || f == w;
        }
    }
    // Waits until the lock is released, as SetFocus sends WM_KILLFOCUS; the window hears of that
    // loss before WM_ENABLE.
    if (loseFocus)
        SetFocus(nullptr);
    SendMessage(hwnd, WM_ENABLE, enable, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    return w && w->Enabled();
}
