// Invalidation, painting and the composition of windows on the screen.
#include <gtest/gtest.h>

#include <map>

#include "platform/gui/gdi.h"
#include "platform/gui/screen.h"
#include "test_window.h"

using namespace testgui;

namespace {

using PaintTest = GuiTest;

// Each window paints its whole client area in its own colour; every WM_PAINT
// is counted with its paint rectangle.
struct Painter {
    // Also selects the windows this painter answers for: one without an entry is left to
    // DefWindowProc.
    std::map<HWND, COLORREF> colors;
    std::vector<std::pair<HWND, RECT>> paints;
    Handler Install() {
        // The lambda keeps a pointer to this Painter, not a copy, so a later change to colors
        // takes effect without installing again, and the Painter must live as long as it is
        // called.
        return [this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT || !colors.count(h))
                return std::nullopt;
            PAINTSTRUCT ps;
            // Validates the window and clips the DC to the update region. Without this call the
            // window would stay invalid and WM_PAINT would keep coming.
            HDC dc = BeginPaint(h, &ps);
            paints.emplace_back(h, ps.rcPaint);
            HBRUSH brush = CreateSolidBrush(colors[h]);
            RECT all;
            GetClientRect(h, &all);
            FillRect(dc, &all, brush); // clipped to what was invalid
            DeleteObject(brush);
            EndPaint(h, &ps);
            return 0;
        };
    }
};

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

} // namespace

TEST_F(PaintTest, UpdateRegionsAccumulateAndClipThePaint) {
    Painter painter;
    HWND w = Create(WS_VISIBLE, 0, 100, 100, 100);
    painter.colors[w] = kRed;
    SetHandler(painter.Install());
    driver.PumpUntilIdle();
    ASSERT_EQ(painter.paints.size(), 1u);
    // The whole window is red now, so blue pixels later show exactly what was painted again.
    EXPECT_EQ(driver.WindowPixel(w, 50, 50), kRed);

    painter.colors[w] = kBlue;
    painter.paints.clear();
    // The third rectangle is the lower right quarter of the second, so validating it leaves an
    // L-shaped rest.
    RECT a{0, 0, 10, 10}, b{20, 20, 30, 30}, c{25, 25, 30, 30};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    ValidateRect(w, &c);
    driver.PumpUntilIdle();
    ASSERT_EQ(painter.paints.size(), 1u); // one WM_PAINT for both parts
    // The paint rectangle is only the bound of the region. The L still reaches 30 on both axes, so
    // the bound is the same as before the validation, while the clip leaves out (27, 27) and (15,
    // 15).
    RECT bound{0, 0, 30, 30};
    EXPECT_TRUE(EqualRect(&painter.paints[0].second, &bound));
    EXPECT_EQ(driver.WindowPixel(w, 5, 5), kBlue);
    EXPECT_EQ(driver.WindowPixel(w, 22, 22), kBlue);
    EXPECT_EQ(driver.WindowPixel(w, 27, 27), kRed); // validated again
    EXPECT_EQ(driver.WindowPixel(w, 15, 15), kRed); // between the parts

    // An erase request paints the class background first, in the same clip.
    painter.colors.erase(w);
    // With its colour erased, the window's WM_PAINT reaches DefWindowProc, and only the white
    // class brush touches the rectangle.
    InvalidateRect(w, &a, TRUE);
    driver.PumpUntilIdle();
    EXPECT_EQ(driver.WindowPixel(w, 5, 5), RGB(255, 255, 255));
    EXPECT_EQ(driver.WindowPixel(w, 22, 22), kBlue);
}

TEST_F(PaintTest, HiddenWindowsWaitAndShownWindowsPaintWhole) {
    Painter painter;
    HWND w = Create(0, 0, 100, 100, 100);
    painter.colors[w] = kGreen;
    SetHandler(painter.Install());
    // A hidden window gets no WM_PAINT, even with its whole client area invalid.
    InvalidateRect(w, nullptr, FALSE);
    driver.PumpUntilIdle();
    EXPECT_TRUE(painter.paints.empty());
    ShowWindow(w, SW_SHOW);
    driver.PumpUntilIdle();
    ASSERT_EQ(painter.paints.size(), 1u);
    RECT all{0, 0, 100, 100};
    EXPECT_TRUE(EqualRect(&painter.paints[0].second, &all));
    // The right and bottom edges are exclusive, so 99 is the last row and column of the window.
    EXPECT_EQ(driver.WindowPixel(w, 99, 99), kGreen);
}

TEST_F(PaintTest, TheScreenComposesWindowsInZOrder) {
    Painter painter;
    HWND back = Create(WS_VISIBLE, 0, 100, 200, 200);
    // Covers x 100 to 300 and y 150 to 350, so it overlaps the back window in x 100 to 200 and y
    // 150 to 300. The probe at (150, 200) lies in that overlap.
    HWND front = Create(WS_VISIBLE, 100, 150, 200, 200);
    // A child reaching past its parent shows only inside the parent.
    HWND child = Create(WS_CHILD | WS_VISIBLE, 150, 150, 100, 100, front);
    painter.colors = {{back, kRed}, {front, kBlue}, {child, kGreen}};
    SetHandler(painter.Install());
    driver.PumpUntilIdle();
    EXPECT_EQ(driver.Pixel(50, 120), kRed);
    EXPECT_EQ(driver.Pixel(150, 200), kBlue);
    // The child starts at (150, 150) in its parent, which is (250, 300) on the screen, and would
    // reach x 350. The parent ends at x 300, so x 260 shows the child and x 310 does not.
    EXPECT_EQ(driver.Pixel(260, 310), kGreen);
    EXPECT_NE(driver.Pixel(310, 310), kGreen); // past the parent's edge

    // Raising, moving and hiding compose again without painting again.
    painter.paints.clear();
    BringWindowToTop(back);
    driver.PumpUntilIdle();
    EXPECT_EQ(driver.Pixel(150, 200), kRed);
    // The back window now starts at (300, 400), which uncovers the front one at (150, 200).
    MoveWindow(back, 300, 400, 200, 200, TRUE);
    driver.PumpUntilIdle();
    EXPECT_EQ(driver.Pixel(150, 200), kBlue);
    EXPECT_EQ(driver.Pixel(350, 450), kRed);
    ShowWindow(front, SW_HIDE);
    driver.PumpUntilIdle();
    EXPECT_EQ(driver.Pixel(150, 200), GetSysColor(COLOR_BACKGROUND));
    // Each change was shown from pixels already painted, so no window with a colour got a
    // WM_PAINT.
    EXPECT_TRUE(painter.paints.empty());
}

TEST_F(PaintTest, TheTitleBarShowsAboveTheWindows) {
    // The window starts at y 0 and so lies under the title bar: the probe at (100, 2) belongs to
    // both.
    Create(WS_VISIBLE, 0, 0, 200, 200);
    driver.PumpUntilIdle();
    EXPECT_EQ(driver.Pixel(100, 2), GetSysColor(COLOR_ACTIVECAPTION));
    platform::gui::Screen::Get().SetTitleBarVisible(false);
    // No messages are pumped in between, so hiding the bar must show the window's white background
    // at once.
    EXPECT_EQ(driver.Pixel(100, 2), RGB(255, 255, 255));
}

TEST_F(PaintTest, ANewScreenSizeResizesFullScreenWindowsAndTellsEveryWindow) {
    // Default values for position and size make a window that fills the work area and follows it
    // when the screen changes.
    HWND frame = Create(WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame);
    TakeLog();
    platform::gui::Screen::Get().SetSize(640, 480);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    RECT r, work;
    GetWindowRect(frame, &r);
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(EqualRect(&r, &work));
    // The log is taken without pumping, so the messages must have been sent during SetSize, not
    // posted.
    auto log = TakeLog();
    // Only the frame changes size; the child keeps its 10 by 10 and gets no WM_SIZE.
    EXPECT_EQ(Filter(log, {WM_SIZE}).size(), 1u);
    int resets = 0;
    for (const auto& s : log) {
        if (s.message == WM_SETTINGCHANGE && s.wParam == SETTINGCHANGE_RESET &&
            (s.hwnd == frame || s.hwnd == child))
            ++resets;
    }
    EXPECT_EQ(resets, 2);
}
