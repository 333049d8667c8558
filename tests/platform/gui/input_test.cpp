// Stylus and title-bar input through the test driver.
#include <gtest/gtest.h>

#include "platform/gui/screen.h"
#include "test_window.h"

using namespace testgui;

namespace {

using InputTest = GuiTest;

// The casts to SHORT keep the sign, which matters for points left of or above the window: a low
// word of 0xFFFB means -5, not 65531.
POINT PointOf(LPARAM l) { return POINT{static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))}; }

} // namespace

TEST_F(InputTest, TapsHoldsAndDragsArriveInClientCoordinates) {
    HWND w = Create(WS_VISIBLE, 0, 100, 200, 200);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 50, 50, 50, 50, w);
    LPARAM holdInfo = 0;
    SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The extra information belongs to the message being handled, so it has to be read inside
        // the handler and kept for the checks after the tap.
        if (m == WM_LBUTTONDOWN)
            holdInfo = GetMessageExtraInfo();
        return std::nullopt;
    });
    driver.PumpUntilIdle();
    TakeLog();
    // The child's corner is at (0 + 50, 100 + 50) on the screen, so a tap at (60, 170) arrives at
    // (10, 20) in its own coordinates.
    driver.Tap(60, 170);
    auto log = TakeLog();
    auto mouse = Filter(log, {WM_LBUTTONDOWN, WM_LBUTTONUP});
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].first, child);
    for (const auto& s : log) {
        if (s.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(PointOf(s.lParam).x, 10);
            EXPECT_EQ(PointOf(s.lParam).y, 20);
            EXPECT_TRUE(s.wParam & MK_LBUTTON);
        }
    }
    EXPECT_EQ(holdInfo, 0);

    driver.Hold(10, 110);
    EXPECT_EQ(holdInfo, platform::gui::kImmediateHoldInfo);

    // With the capture, moves outside the window still reach it.
    SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_LBUTTONDOWN)
            SetCapture(h);
        if (m == WM_LBUTTONUP)
            ReleaseCapture();
        return std::nullopt;
    });
    TakeLog();
    // The three steps give three moves. The last one is at (300 - 50, 400 - 150) = (250, 250), far
    // outside the 50 by 50 child, so only the capture can bring it there.
    driver.Drag(POINT{60, 170}, POINT{300, 400}, 3);
    log = TakeLog();
    std::vector<POINT> moves;
    for (const auto& s : log)
        if (s.message == WM_MOUSEMOVE && s.hwnd == child)
            moves.push_back(PointOf(s.lParam));
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves.back().x, 250);
    EXPECT_EQ(moves.back().y, 250);
    EXPECT_EQ(Filter(log, {WM_LBUTTONUP}).front().first, child);
    EXPECT_EQ(GetCapture(), nullptr);

    // A disabled window takes no taps.
    EnableWindow(w, FALSE);
    TakeLog();
    // This point is inside w but clear of the child, so it tests the disabled window itself.
    driver.Tap(10, 110);
    EXPECT_TRUE(Filter(TakeLog(), {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
}

TEST_F(InputTest, TheOkButtonSendsIdOkToTheActiveWindow) {
    // This window lies behind front and has to stay without a command, which the count of one
    // below confirms.
    Create(WS_VISIBLE, 0, 100, 100, 100);
    HWND front = Create(WS_VISIBLE, 0, 100, 100, 100);
    driver.PumpUntilIdle();
    ASSERT_EQ(GetActiveWindow(), front);
    TakeLog();
    RECT ok = platform::gui::Screen::Get().OkButtonRect();
    driver.Tap((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    auto log = TakeLog();
    auto commands = Filter(log, {WM_COMMAND});
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].first, front);
    for (const auto& s : log) {
        if (s.message == WM_COMMAND) {
            EXPECT_EQ(s.wParam, static_cast<WPARAM>(IDOK));
        }
    }
    // Elsewhere on the title bar a tap does nothing; nothing reaches the windows.
    driver.Tap(5, 5);
    EXPECT_TRUE(Filter(TakeLog(), {WM_LBUTTONDOWN, WM_COMMAND}).empty());
}
