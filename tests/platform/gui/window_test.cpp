// The window tree: creation and destruction, placement, z-order, focus,
// activation, text and window data.
#include <gtest/gtest.h>

#include "platform/core/thread.h"
#include "platform/gui/screen.h"
#include "test_window.h"
#include "tests/support/temp_device.h"

using namespace testgui;

namespace {

using WindowTest = GuiTest;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

} // namespace

TEST_F(WindowTest, CreationAndDestructionSendTheirMessagesInOrder) {
    TakeLog();
    HWND top = Create(WS_VISIBLE, 0, 0, 200, 200);
    HWND child = Create(kChild, 10, 10, 50, 50, top, 7);
    HWND owned = Create(WS_VISIBLE, 20, 20, 80, 80, top);
    ASSERT_TRUE(top && child && owned);
    auto created = Filter(TakeLog(), {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE});
    std::vector<std::pair<HWND, UINT>> expectTop{
        {top, WM_NCCREATE}, {top, WM_NCCALCSIZE}, {top, WM_CREATE}, {top, WM_SIZE}, {top, WM_MOVE}};
    ASSERT_GE(created.size(), 5u);
    EXPECT_EQ(std::vector(created.begin(), created.begin() + 5), expectTop);

    ASSERT_TRUE(DestroyWindow(top));
    // The owned window goes first; then WM_DESTROY parents first and
    // WM_NCDESTROY children first.
    auto destroyed = Filter(TakeLog(), {WM_DESTROY, WM_NCDESTROY});
    std::vector<std::pair<HWND, UINT>> expected{{owned, WM_DESTROY},   {owned, WM_NCDESTROY},
                                                {top, WM_DESTROY},     {child, WM_DESTROY},
                                                {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(destroyed, expected);
    EXPECT_FALSE(IsWindow(top) || IsWindow(child) || IsWindow(owned));
    // A stale handle reaches nothing.
    EXPECT_FALSE(PostMessage(child, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(WindowTest, FailedCreationsLeaveNothingBehind) {
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    EXPECT_EQ(Create(WS_CHILD, 0, 0, 1, 1, nullptr), nullptr); // a child needs a parent

    SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE)
            return -1;
        return std::nullopt;
    });
    TakeLog();
    EXPECT_EQ(Create(WS_VISIBLE, 0, 0, 10, 10), nullptr);
    auto log = Filter(TakeLog(), {WM_CREATE, WM_DESTROY, WM_NCDESTROY});
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].second, static_cast<UINT>(WM_NCDESTROY));
    EXPECT_FALSE(IsWindow(log[0].first));

    WNDCLASS again;
    again.lpfnWndProc = DefWindowProc;
    again.lpszClassName = u"testwindow"; // the same name in another case
    EXPECT_EQ(RegisterClass(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

TEST_F(WindowTest, RectanglesAndCoordinatesFollowTheTree) {
    HWND top = Create(WS_VISIBLE | WS_BORDER, 10, 60, 300, 300);
    HWND child = Create(kChild | WS_BORDER | WS_VSCROLL, 20, 30, 100, 80, top);
    HWND grandchild = Create(kChild, 5, 6, 10, 10, child);
    RECT r;
    GetClientRect(top, &r);
    EXPECT_EQ(r.right, 298); // one pixel of border on each side
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 98 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(r.bottom, 78);
    GetWindowRect(grandchild, &r);
    // 10 + 1 (border) + 20 + 1 (border) + 5
    EXPECT_EQ(r.left, 37);
    EXPECT_EQ(r.top, 60 + 1 + 30 + 1 + 6);
    POINT p{0, 0};
    ClientToScreen(grandchild, &p);
    EXPECT_EQ(p.x, 37);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 26);
    POINT q{0, 0};
    MapWindowPoints(grandchild, child, &q, 1);
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(q.y, 6);

    // A default top-level window covers the work area.
    HWND full = Create(WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    GetWindowRect(full, &r);
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(EqualRect(&r, &work));
    EXPECT_EQ(work.top, platform::gui::Screen::Get().Scale(26));
}

TEST_F(WindowTest, HitTestingFollowsZOrderVisibilityAndEnabling) {
    HWND back = Create(WS_VISIBLE, 0, 100, 200, 200);
    HWND front = Create(WS_VISIBLE, 100, 150, 200, 200);
    HWND child = Create(kChild, 10, 10, 50, 50, front);
    EXPECT_EQ(WindowFromPoint(POINT{50, 120}), back);
    EXPECT_EQ(WindowFromPoint(POINT{170, 250}), front);
    EXPECT_EQ(WindowFromPoint(POINT{115, 165}), child);
    EnableWindow(child, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{115, 165}), front);
    BringWindowToTop(back);
    EXPECT_EQ(WindowFromPoint(POINT{170, 250}), back);
    EXPECT_EQ(GetWindow(back, GW_HWNDNEXT), front);
    ShowWindow(back, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{170, 250}), front);
    SetWindowPos(front, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(front, GW_HWNDNEXT), nullptr);
}

TEST_F(WindowTest, ActivationAndFocusMoveWithTheWindows) {
    HWND first = Create(WS_VISIBLE, 0, 100, 100, 100);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
    TakeLog();
    HWND second = Create(WS_VISIBLE, 0, 100, 100, 100, first);
    EXPECT_EQ(GetActiveWindow(), second);
    auto log = TakeLog();
    auto activation = Filter(log, {WM_ACTIVATE});
    ASSERT_EQ(activation.size(), 2u);
    EXPECT_EQ(activation[0].first, first); // WA_INACTIVE comes first
    EXPECT_EQ(activation[1].first, second);
    for (const auto& s : log) {
        if (s.message == WM_ACTIVATE) {
            EXPECT_EQ(LOWORD(s.wParam), s.hwnd == first ? WA_INACTIVE : WA_ACTIVE);
        }
    }

    HWND edit = Create(kChild, 0, 0, 10, 10, second);
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    TakeLog();
    DestroyWindow(edit);
    EXPECT_EQ(GetFocus(), second);
    // Hiding the active window gives activation back to its owner.
    ShowWindow(second, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
}

TEST_F(WindowTest, TextAndWindowData) {
    HWND w = Create(WS_VISIBLE, 0, 100, 100, 100);
    SetWindowText(w, u"Brisvane");
    EXPECT_EQ(GetWindowTextLength(w), 8);
    TCHAR buffer[5];
    EXPECT_EQ(GetWindowText(w, buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"Bris");
    EXPECT_EQ(FindWindow(u"testwindow", u"BRISVANE"), w);
    EXPECT_EQ(FindWindow(u"TestWindow", u"Other"), nullptr);

    SetWindowLongPtr(w, 8, 0x1234);
    EXPECT_EQ(GetWindowLongPtr(w, 8), 0x1234);
    EXPECT_EQ(SetWindowLongPtr(w, 12, 1), 0); // past the 16 extra bytes
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Subclassing: the new procedure sees the message first and passes it on.
    static WNDPROC original;
    static int seen;
    seen = 0;
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
        w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) {
            if (m == WM_USER + 5)
                ++seen;
            return CallWindowProc(original, h, m, wp, lp);
        })));
    SendMessage(w, WM_USER + 5, 0, 0);
    EXPECT_EQ(seen, 1);
    SetWindowText(w, u"again");
    EXPECT_EQ(GetWindowTextLength(w), 5);
}

// Other processes find this one's top-level windows only while it has any:
// after the last one the answering thread ends, so an exit that joins every
// thread does not wait for it.
TEST_F(WindowTest, TheLastTopLevelWindowTakesTheAnsweringThreadWithIt) {
    testsupport::TempDevice device;
    HWND first = Create(WS_VISIBLE, 0, 0, 100, 100);
    HWND second = Create(WS_VISIBLE, 0, 0, 100, 100);
    DestroyWindow(first);
    EXPECT_EQ(platform::JoinAllThreads(50), 1u);
    DestroyWindow(second);
    EXPECT_EQ(platform::JoinAllThreads(10000), 0u);
    // A new window answers again.
    HWND third = Create(WS_VISIBLE, 0, 0, 100, 100);
    EXPECT_EQ(platform::JoinAllThreads(50), 1u);
    DestroyWindow(third);
    EXPECT_EQ(platform::JoinAllThreads(10000), 0u);
}
