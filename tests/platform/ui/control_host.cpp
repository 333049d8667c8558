/*
 * Gives the control tests a popup window with a procedure that logs what child controls send it,
 * along with helpers for drags, rectangles and pixels. The window's user data holds a pointer to
 * its host, and Proc reaches the logs and the preset answers through it. A test adds controls,
 * sets the answers before the input that needs them, sends input through the driver and then reads
 * the logs or a Shot. Input for a control that runs a loop of its own is queued by script steps,
 * which run while the driver pumps.
 */
#include "control_host.h"

#include "platform/gui/screen.h"
#include "platform/gui/window.h"

namespace testui {

ControlHost::ControlHost() {
    // A class name can be registered once in a process, so the first host registers it and later
    // ones reuse the result.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &ControlHost::Proc;
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = u"TestControlHost";
        return RegisterClass(&wc) != 0;
    }();
    if (!registered)
        return;
    RECT work = platform::gui::Screen::Get().WorkArea();
    m_hwnd =
        CreateWindowEx(0, u"TestControlHost", u"Controls", WS_POPUP | WS_VISIBLE, work.left, work.top,
                       work.right - work.left, work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    // Messages sent during creation arrive before this pointer is stored; Proc leaves those to
    // DefWindowProc.
    SetWindowLongPtr(m_hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ControlHost::~ControlHost() {
    if (m_hwnd) {
        // With the pointer cleared, messages sent by the destruction below get default handling
        // and no longer reach this object.
        SetWindowLongPtr(m_hwnd, GWL_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    // The brushes outlast the window and its children, which may paint with them until they are
    // destroyed.
    for (auto& [message, brush] : m_brushes)
        DeleteObject(brush);
}

HWND ControlHost::Add(LPCTSTR cls, LPCTSTR text, DWORD style, RECT r, int id) {
    HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, m_hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            nullptr, nullptr);
    // Behind those made before, as a dialog orders its controls: the order
    // made is the order of tabs and groups.
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return c;
}

std::vector<Notification> ControlHost::Heard(int id) const {
    std::vector<Notification> out;
    for (const auto& n : heard)
        if (n.id == id)
            out.push_back(n);
    return out;
}

LRESULT ControlHost::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ControlHost*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        self->heard.push_back(Notification{LOWORD(wParam), HIWORD(wParam)});
        return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        self->heard.push_back(Notification{static_cast<int>(hdr->idFrom), hdr->code});
        return hdr->code == UDN_DELTAPOS ? self->deltaPosAnswer : 0;
    }
    case WM_VSCROLL:
        // A null lParam means a window's own standard scroll bar, not a control.
        if (!lParam)
            break;
        // The position has 16 bits and a sign: 0xFFFF is logged as -1.
        self->scrolled.emplace_back(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
        auto it = self->colors.find(message);
        if (it == self->colors.end())
            break;
        auto hdc = reinterpret_cast<HDC>(wParam);
        SetTextColor(hdc, it->second.text);
        SetBkColor(hdc, it->second.back);
        // The control paints with the brush after this call returns, so the host keeps one per
        // message and frees it in the destructor.
        HBRUSH& brush = self->m_brushes[message];
        if (!brush)
            brush = CreateSolidBrush(it->second.back);
        return reinterpret_cast<LRESULT>(brush);
    }
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void DragThroughLoop(platform::display::TestDriver& driver, POINT from, POINT to, int steps) {
    Script script;
    script.Then([=] { QueueDown(from); });
    for (int i = 1; i <= steps; ++i)
        script.Then([=] {
            // The last move lands exactly on the end: from 10 to 30 in 4 steps gives 15, 20, 25,
            // 30. With 0 steps there are no moves, which makes a tap.
            QueueMove(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        });
    script.Then([=] { QueueUp(to); });
    script.Start();
    driver.PumpUntilIdle();
}

void OwnerTest::SetUp() {
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, u"Owner", WS_VISIBLE));
    driver.PumpUntilIdle();
}

void OwnerTest::TearDown() { platform::gui::Screen::Get().SetSize(480, 640); }

RECT PlaceOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    // The rectangle is passed as two points, its top left and bottom right corners.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT ClientOf(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

COLORREF Shot::Pixel(HWND hwnd, int clientX, int clientY) const {
    POINT p{clientX, clientY};
    // A point off the screen yields a value of full red, green and blue, which IsDark doesn't
    // count as ink.
    if (!ClientToScreen(hwnd, &p) || p.x < 0 || p.y < 0 || p.x >= m_screen.Width() ||
        p.y >= m_screen.Height())
        return 0xFFFFFFFF;
    return platform::gui::ColorFromPixel(m_screen.At(p.x, p.y));
}

int Scaled(int v) { return platform::gui::Screen::Get().Scale(v); }

// Edges are scaled, not widths, so rectangles that share an edge still share it after rounding.
RECT Scaled(RECT r) { return RECT{Scaled(r.left), Scaled(r.top), Scaled(r.right), Scaled(r.bottom)}; }

// The three channels must average below 80: black sums to 0 and passes, a mid grey of 128 sums to
// 384 and doesn't.
bool IsDark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 80; }

} // namespace testui
