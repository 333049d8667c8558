// The tap-and-hold gesture, asked for by a window while it handles the
// stylus going down: the stylus played over the driver's clock, so a hold
// takes no real time.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/test_driver.h"
#include "platform/gui/window.h"
#include "platform/shell/gesture.h"

namespace {

using Step = platform::display::TestDriver::Step;
using Kind = Step::Kind;

// What the window saw. It asks for the gesture on every stylus-down.
struct Seen {
    DWORD flags = SHRG_RETURNCMD;
    std::vector<DWORD> answers;
    std::vector<UINT> messages; // the stylus messages after the down, and the gesture's notices
    POINT noticePoint{-1, -1};
    NMRGINFO note{};
} g_seen;

LRESULT GestureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN: {
        SHRGINFO info;
        info.hwndClient = hwnd;
        info.ptDown = POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        info.dwFlags = g_seen.flags;
        g_seen.answers.push_back(SHRecognizeGesture(&info));
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        g_seen.messages.push_back(message);
        return 0;
    case WM_CONTEXTMENU:
        g_seen.messages.push_back(message);
        g_seen.noticePoint = POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        return 0;
    case WM_NOTIFY:
        g_seen.messages.push_back(message);
        g_seen.note = *reinterpret_cast<NMRGINFO*>(lParam);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

class Gesture : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            WNDCLASS wc;
            wc.lpfnWndProc = &GestureProc;
            wc.lpszClassName = u"GestureTest";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        g_seen = Seen{};
        parent = CreateWindowEx(0, u"GestureTest", u"Parent", WS_VISIBLE, 0, 52, 480, 400, nullptr, nullptr,
                                nullptr, nullptr);
        child = CreateWindowEx(0, u"GestureTest", nullptr, WS_CHILD | WS_VISIBLE, 40, 40, 300, 200, parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_TRUE(child);
        driver.PumpUntilIdle();
    }

    platform::display::TestDriver driver;
    HWND parent = nullptr;
    HWND child = nullptr;
    // (100, 150) on the screen lies in the child, at (60, 58) of its client area.
    static constexpr int kX = 100, kY = 150;
};

} // namespace

TEST_F(Gesture, OnlyAStylusHeldStillForHalfASecondIsATapAndHold) {
    int tolerance = GetSystemMetrics(SM_CXDOUBLECLK);
    ASSERT_GT(tolerance, 0);
    struct Case {
        const char* name;
        std::vector<Step> stylus;
        DWORD answer;
        std::vector<UINT> after; // what reaches the window after the down
    };
    const std::vector<Case> cases = {
        {"held 550 ms: the release is swallowed",
         {{Kind::Down, kX, kY}, {Kind::Up, kX, kY, 550}},
         GN_CONTEXTMENU,
         {}},
        {"a tap", {{Kind::Down, kX, kY}, {Kind::Up, kX, kY}}, 0, {WM_LBUTTONUP}},
        {"released after 450 ms", {{Kind::Down, kX, kY}, {Kind::Up, kX, kY, 450}}, 0, {WM_LBUTTONUP}},
        {"wandering within the tolerance",
         {{Kind::Down, kX, kY},
          {Kind::Move, kX + tolerance, kY - tolerance, 200},
          {Kind::Up, kX + tolerance, kY - tolerance, 400}},
         GN_CONTEXTMENU,
         {}},
        {"moved away after 200 ms",
         {{Kind::Down, kX, kY}, {Kind::Move, kX + tolerance + 1, kY, 200}, {Kind::Up, kX + 30, kY, 400}},
         0,
         {WM_MOUSEMOVE, WM_LBUTTONUP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        driver.Play(c.stylus);
        EXPECT_EQ(g_seen.answers, std::vector<DWORD>{c.answer});
        EXPECT_EQ(g_seen.messages, c.after);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The release of a hold is swallowed once only: the next tap is a tap.
    g_seen = Seen{};
    driver.Tap(kX, kY);
    EXPECT_EQ(g_seen.answers, std::vector<DWORD>{0});
    EXPECT_EQ(g_seen.messages, std::vector<UINT>{WM_LBUTTONUP});
}

TEST_F(Gesture, ARightClickIsAHoldAtOnce) {
    driver.Hold(kX, kY);
    EXPECT_EQ(g_seen.answers, std::vector<DWORD>{GN_CONTEXTMENU});
    EXPECT_TRUE(g_seen.messages.empty());
}

TEST_F(Gesture, AHoldIsToldToTheWindowOrItsParentUnlessReturned) {
    // The window gets WM_CONTEXTMENU at the screen point.
    g_seen.flags = 0;
    driver.Hold(kX, kY);
    EXPECT_EQ(g_seen.answers, std::vector<DWORD>{GN_CONTEXTMENU});
    ASSERT_EQ(g_seen.messages, std::vector<UINT>{WM_CONTEXTMENU});
    EXPECT_EQ(g_seen.noticePoint.x, kX);
    EXPECT_EQ(g_seen.noticePoint.y, kY);

    // With SHRG_NOTIFYPARENT the parent gets the notification, from the
    // child's id, at the screen point.
    g_seen = Seen{};
    g_seen.flags = SHRG_NOTIFYPARENT;
    driver.Play({{Kind::Down, kX, kY}, {Kind::Up, kX, kY, 600}});
    EXPECT_EQ(g_seen.answers, std::vector<DWORD>{GN_CONTEXTMENU});
    ASSERT_EQ(g_seen.messages, std::vector<UINT>{WM_NOTIFY});
    EXPECT_EQ(g_seen.note.hdr.hwndFrom, child);
    EXPECT_EQ(g_seen.note.hdr.idFrom, 7u);
    EXPECT_EQ(g_seen.note.hdr.code, GN_CONTEXTMENU);
    EXPECT_EQ(g_seen.note.ptAction.x, kX);
    EXPECT_EQ(g_seen.note.ptAction.y, kY);

    // No gesture, no notice.
    g_seen = Seen{};
    g_seen.flags = 0;
    driver.Tap(kX, kY);
    EXPECT_EQ(g_seen.messages, std::vector<UINT>{WM_LBUTTONUP});
}
