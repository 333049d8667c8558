#include "platform/shell/gesture.h"

#include <cstdlib>

#include "platform/gui/message_queue.h"
#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"

using namespace platform::gui;

namespace {

constexpr auto kHoldTime = std::chrono::milliseconds(500);

// How far the stylus may wander and still be held still.
int Tolerance() { return GetSystemMetrics(SM_CXDOUBLECLK); }

bool Moved(POINT from, POINT to) {
    return std::abs(to.x - from.x) > Tolerance() || std::abs(to.y - from.y) > Tolerance();
}

// Waits for the hold with the stylus captured. TRUE when it stayed down and
// still for the whole time; a release, another press or a move away ends the
// wait early and stays in the queue.
bool WaitForHold(HWND hwnd, POINT screenDown) {
    HWND previous = GetCapture();
    SetCapture(hwnd);
    auto deadline = Clock::now() + kHoldTime;
    bool held = true;
    for (;;) {
        MSG msg;
        if (PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_LBUTTONUP, PM_NOREMOVE)) {
            if (msg.message != WM_MOUSEMOVE || Moved(screenDown, msg.pt)) {
                held = false;
                break;
            }
            PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
            continue;
        }
        if (Clock::now() >= deadline)
            break;
        ThreadQueue::Current()->Wait(deadline);
    }
    if (previous)
        SetCapture(previous);
    else if (GetCapture() == hwnd)
        ReleaseCapture();
    return held;
}

// The release that belongs to the gesture: taken from the queue when it is
// there already, else kept from being delivered.
void SwallowRelease() {
    if (SwallowPointerRelease())
        return;
    MSG msg;
    PeekMessage(&msg, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE);
}

} // namespace

DWORD SHRecognizeGesture(SHRGINFO* info) {
    if (!info || info->cbSize < sizeof(SHRGINFO) || !IsWindow(info->hwndClient))
        return 0;
    POINT screen = info->ptDown;
    ClientToScreen(info->hwndClient, &screen);
    bool immediate = GetMessageExtraInfo() == kImmediateHoldInfo;
    if (!immediate && !WaitForHold(info->hwndClient, screen))
        return 0;
    SwallowRelease();
    if (info->dwFlags & SHRG_RETURNCMD)
        return GN_CONTEXTMENU;
    if (info->dwFlags & SHRG_NOTIFYPARENT) {
        NMRGINFO note;
        note.hdr.hwndFrom = info->hwndClient;
        note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(info->hwndClient));
        note.hdr.code = GN_CONTEXTMENU;
        note.ptAction = screen;
        SendMessage(GetParent(info->hwndClient), WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
    } else {
        SendMessage(info->hwndClient, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(info->hwndClient),
                    MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    }
    return GN_CONTEXTMENU;
}
