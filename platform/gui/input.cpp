// Input from the display becomes the device's messages: the stylus (a left
// click) is WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP, a tap-and-hold (a
// right click) is a WM_LBUTTONDOWN marked in its extra information, keys are
// WM_KEYDOWN, WM_KEYUP and WM_CHAR. Taps on the title bar's OK button send
// IDOK to the active window.
#include <array>
#include <atomic>
#include <cstdlib>
#include <utility>

#include "platform/core/time.h"
#include "platform/display/display.h"
#include "platform/gui/message_queue.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"
#include "platform/gui/window_manager.h"

using namespace platform::gui;
using platform::display::InputEvent;

namespace {

// Screen::Deliver turns pointer, key, text and close events into window messages and hands a
// resize to ApplySize. A pointer event first updates the cursor position, then PointerTarget picks
// the window and PostPointer the client or frame form of the message. A key event updates
// g_keyDown first, then goes to the focus or active window. PostTo stamps these messages and puts
// them in the queue of the target window. g_pointer ties a press to its moves, its release and the
// double-click test of the next press.
constexpr UINT kDoubleClickMs = 500;

// Indexed by virtual-key code. Deliver writes these and GetKeyState reads them without the
// manager's lock, hence the atomics.
std::array<std::atomic<bool>, 256> g_keyDown;
std::atomic<LONG> g_cursorX{0}, g_cursorY{0};

// down lasts from a posted press to its release, and moves outside that span are dropped. The
// lastDown fields describe the previous press; a null lastDownWindow means the next press cannot
// complete a double click.
struct PointerState {
    bool down = false;
    bool swallowRelease = false;
    HWND lastDownWindow = nullptr;
    DWORD lastDownTime = 0;
    POINT lastDownPoint;
} g_pointer;

WindowManager& Manager() { return WindowManager::Get(); }

WPARAM KeyFlags() {
    WPARAM flags = 0;
    if (g_keyDown[VK_SHIFT])
        flags |= MK_SHIFT;
    if (g_keyDown[VK_CONTROL])
        flags |= MK_CONTROL;
    return flags;
}

// The queue is copied under the lock, but the post happens after its release; the shared pointer
// keeps the queue alive if the window goes away in between. A message for an unknown or dying
// window is dropped silently.
void PostTo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LPARAM extraInfo, POINT screenPoint) {
    std::shared_ptr<ThreadQueue> queue;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w || w->destroying)
            return;
        queue = w->queue;
    }
    queue->Post(QueuedMessage{MSG{hwnd, message, wParam, lParam, GetTickCount(), screenPoint}, extraInfo});
}

// The window that takes pointer input at a screen point: the capture, or the
// window there; NULL when that window or its top-level window is disabled.
HWND PointerTarget(POINT p) {
    HWND target = GetCapture();
    if (!target)
        target = WindowFromPoint(p);
    auto lock = Manager().Lock();
    Window* w = Manager().Find(target);
    if (!w || !IsEnabledChain(w))
        return nullptr;
    return target;
}

// Mouse messages in client coordinates, or their non-client forms outside
// the client area.
void PostPointer(HWND hwnd, UINT clientMessage, UINT frameMessage, POINT screen, LPARAM extraInfo) {
    POINT client = screen;
    ScreenToClient(hwnd, &client);
    RECT area;
    GetClientRect(hwnd, &area);
    // The capture window gets client messages even for points outside its client area, so
    // coordinates can be negative. The WORD casts keep the low 16 bits: x = -3 travels as 0xFFFD,
    // and the receiver must sign-extend it.
    if (PtInRect(&area, client) || GetCapture() == hwnd) {
        PostTo(hwnd, clientMessage, KeyFlags() | (clientMessage == WM_LBUTTONUP ? 0 : MK_LBUTTON),
               MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)), extraInfo, screen);
        return;
    }
    LPARAM where = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
    // The hit-test code becomes the frame message's wParam, so the window has to answer before the
    // message can be posted. Frame messages keep screen coordinates.
    LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, where);
    PostTo(hwnd, frameMessage, static_cast<WPARAM>(hit), where, extraInfo, screen);
}

void PointerDown(POINT p, bool hold) {
    auto& screen = Screen::Get();
    RECT bar = screen.TitleBarRect();
    // A tap on the bar ends here, before g_pointer.down is set, so its moves and its release post
    // nothing either.
    if (PtInRect(&bar, p)) {
        RECT ok = screen.OkButtonRect();
        if (PtInRect(&ok, p))
            if (HWND active = GetActiveWindow())
                PostMessage(active, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        return;
    }
    HWND target = PointerTarget(p);
    if (!target)
        return;
    HWND top = target;
    {
        auto lock = Manager().Lock();
        top = TopLevelOf(Manager().Find(target))->hwnd;
    }
    // The window is asked only when its top-level window is not active yet. Answering
    // MA_NOACTIVATE prevents the activation, but the press is still posted below.
    if (GetActiveWindow() != top &&
        SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), 0) != MA_NOACTIVATE)
        ActivateWindow(top, WA_CLICKACTIVE, true);
    DWORD now = GetTickCount();
    bool doubleClick = false;
    {
        auto lock = Manager().Lock();
        // The calls above run window code that may have destroyed the target, so it is looked up
        // again; a missing window just means no double click.
        Window* w = Manager().Find(target);
        int slop = GetSystemMetrics(SM_CXDOUBLECLK);
        // The time difference is unsigned, so it survives the tick counter's wrap: from 0xFFFFFF00
        // to 100 is 356 ms, still within the limit.
        doubleClick = w && (w->cls->wc.style & CS_DBLCLKS) && !hold && target == g_pointer.lastDownWindow &&
                      now - g_pointer.lastDownTime < kDoubleClickMs &&
                      std::abs(p.x - g_pointer.lastDownPoint.x) <= slop &&
                      std::abs(p.y - g_pointer.lastDownPoint.y) <= slop;
    }
    g_pointer.down = true;
    // Forgetting the window after a double click makes a third quick tap a plain press: taps at 0,
    // 200 and 400 ms give down, double click, down.
    g_pointer.lastDownWindow = doubleClick ? nullptr : target;
    g_pointer.lastDownTime = now;
    g_pointer.lastDownPoint = p;
    PostPointer(target, doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN,
                doubleClick ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN, p, hold ? kImmediateHoldInfo : 0);
}

HWND KeyTarget() {
    HWND target = GetFocus();
    if (!target)
        target = GetActiveWindow();
    return target;
}

void Key(UINT vk, bool down) {
    if (vk >= g_keyDown.size())
        return;
    // Read before it is overwritten, because bit 30 of lParam needs the state before this event.
    bool wasDown = g_keyDown[vk];
    g_keyDown[vk] = down;
    // KeyFlags and callers of GetKeyState look at the general codes, so an event for the left or
    // right key must update those as well.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        g_keyDown[VK_SHIFT] = down;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        g_keyDown[VK_CONTROL] = down;
    if (vk == VK_LMENU || vk == VK_RMENU)
        g_keyDown[VK_MENU] = down;
    HWND target = KeyTarget();
    if (!target)
        return;
    // lParam: repeat count 1; bit 30 the previous state; bit 31 set on release.
    LPARAM lParam = 1 | (wasDown ? (1 << 30) : 0) | (down ? 0 : static_cast<LPARAM>(0x80000000u));
    // A first press thus carries 1, a repeat while held 0x40000001, and the release 0xC0000001 in
    // the low 32 bits.
    POINT at{g_cursorX, g_cursorY};
    PostTo(target, down ? WM_KEYDOWN : WM_KEYUP, vk, lParam, 0, at);
}

} // namespace

namespace platform::gui {

POINT CursorPosition() { return POINT{g_cursorX, g_cursorY}; }

// Makes the release of the current press go unposted. Returns false when no press is in progress,
// as there is then no release to drop.
bool SwallowPointerRelease() {
    if (!g_pointer.down)
        return false;
    g_pointer.swallowRelease = true;
    return true;
}

void Screen::Deliver(const InputEvent& e) {
    POINT p{e.x, e.y};
    switch (e.kind) {
    case InputEvent::Kind::PointerDown:
    case InputEvent::Kind::HoldDown:
        // A request left from an earlier press must not eat this one's release.
        g_pointer.swallowRelease = false;
        g_cursorX = p.x;
        g_cursorY = p.y;
        PointerDown(p, e.kind == InputEvent::Kind::HoldDown);
        break;
    case InputEvent::Kind::PointerMove:
        g_cursorX = p.x;
        g_cursorY = p.y;
        // A stylus only moves while it touches.
        if (g_pointer.down)
            if (HWND target = PointerTarget(p))
                PostPointer(target, WM_MOUSEMOVE, WM_NCMOUSEMOVE, p, 0);
        break;
    case InputEvent::Kind::PointerUp:
        g_cursorX = p.x;
        g_cursorY = p.y;
        if (g_pointer.down) {
            // Cleared before the swallow check, so a swallowed release still ends the press and
            // later moves stay silent.
            g_pointer.down = false;
            if (std::exchange(g_pointer.swallowRelease, false))
                break;
            if (HWND target = PointerTarget(p))
                PostPointer(target, WM_LBUTTONUP, WM_NCLBUTTONUP, p, 0);
        }
        break;
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp:
        Key(e.key, e.kind == InputEvent::Kind::KeyDown);
        break;
    case InputEvent::Kind::Text:
        // One message per UTF-16 unit: a character outside the basic plane arrives as two
        // WM_CHARs, a surrogate pair.
        if (HWND target = KeyTarget())
            for (char16_t unit : e.text)
                PostTo(target, WM_CHAR, unit, 1, 0, CursorPosition());
        break;
    case InputEvent::Kind::Resize:
        ApplySize(e.x, e.y, false);
        break;
    case InputEvent::Kind::Close: {
        HWND target = GetActiveWindow();
        // With no active window the first top-level window is asked to close; with none at all the
        // event is dropped.
        if (!target) {
            auto lock = Manager().Lock();
            if (!Manager().TopLevel().empty())
                target = Manager().TopLevel().front()->hwnd;
        }
        if (target)
            PostMessage(target, WM_CLOSE, 0, 0);
        break;
    }
    }
}

} // namespace platform::gui

// Gives the state as of the last delivered event, not as of the message being handled. The set top
// bit makes the SHORT negative; the low toggle bit is not kept.
SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= static_cast<int>(g_keyDown.size()))
        return 0;
    return g_keyDown[static_cast<size_t>(virtualKey)] ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

UINT GetDoubleClickTime() { return kDoubleClickMs; }
