// Painting through the off-screen context: what it copies back to its target,
// on a bitmap and in a window on the headless screen, and what it leaves
// behind.
#include "ui/MemDC.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/display/test_driver.h"
#include "platform/gui/window.h"
#include "ui/Regions.h"

namespace {

constexpr COLORREF kPaper = RGB(250, 250, 240), kInk = RGB(20, 40, 160), kOld = RGB(0, 128, 0);

// A colour that tells every pixel of a 64 × 64 area apart.
COLORREF Pattern(int x, int y) { return RGB(x * 4, y * 4, 77); }

// Paints the pattern over the whole 64 × 64 area in the target's
// coordinates, through an off-screen context.
void PaintPattern(CDC* target) {
    CMemDC dc(target);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            dc.SetPixel(x, y, Pattern(x, y));
}

struct Canvas {
    CDC dc;
    CBitmap bitmap;
    HGDIOBJ old;
    Canvas() {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 64, 64);
        old = ::SelectObject(dc, bitmap);
        dc.FillSolidRect(0, 0, 64, 64, kOld);
    }
    ~Canvas() { ::SelectObject(dc, old); }
};

TEST(MemDC, CopiesBackExactlyTheClipBox) {
    const RECT boxes[] = {{0, 0, 64, 64}, {10, 20, 30, 25}, {50, 40, 64, 64}, {0, 63, 1, 64}};
    for (const RECT& box : boxes) {
        Canvas canvas;
        canvas.dc.IntersectClipRect(&box);
        PaintPattern(&canvas.dc);
        canvas.dc.SelectClipRgn(nullptr);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                POINT p{x, y};
                COLORREF expected = PtInRect(&box, p) ? Pattern(x, y) : kOld;
                ASSERT_EQ(canvas.dc.GetPixel(x, y), expected) << x << "," << y << " box " << box.left;
            }
    }
}

TEST(MemDC, StartsInTheTargetsBackgroundAndLeavesNothingBehind) {
    size_t dcs = platform::gui::CountGdiObjects(OBJ_DC), bitmaps = platform::gui::CountGdiObjects(OBJ_BITMAP);
    {
        Canvas canvas;
        canvas.dc.SetBkColor(kPaper);
        canvas.dc.IntersectClipRect(4, 4, 12, 12);
        { CMemDC dc(&canvas.dc); }
        canvas.dc.SelectClipRgn(nullptr);
        EXPECT_EQ(canvas.dc.GetPixel(4, 4), kPaper);
        EXPECT_EQ(canvas.dc.GetPixel(11, 11), kPaper);
        EXPECT_EQ(canvas.dc.GetPixel(12, 12), kOld);

        // Nothing to paint: an empty clip box draws nowhere.
        canvas.dc.IntersectClipRect(0, 0, 0, 0);
        PaintPattern(&canvas.dc);
        canvas.dc.SelectClipRgn(nullptr);
        EXPECT_EQ(canvas.dc.GetPixel(30, 30), kOld);
    }
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_DC), dcs);
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_BITMAP), bitmaps);
}

// A window whose paint handler is the test's.
std::function<void(CDC*)> g_paint;

LRESULT PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && g_paint) {
        PAINTSTRUCT ps;
        CDC dc;
        dc.Attach(BeginPaint(hwnd, &ps));
        g_paint(&dc);
        dc.Detach();
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND CreatePaintWindow(int x, int y) {
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = PaintProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = u"MemDCTestWindow";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowEx(0, u"MemDCTestWindow", u"", WS_VISIBLE, x, y, 64, 64, nullptr, nullptr, nullptr,
                          nullptr);
}

TEST(MemDC, PaintsPartOfAWindowOnTheScreen) {
    platform::display::TestDriver driver;
    HWND window = CreatePaintWindow(20, 100);
    g_paint = [](CDC* dc) {
        CMemDC mem(dc);
        mem.FillSolidRect(0, 0, 64, 64, kOld);
    };
    driver.PumpUntilIdle();
    ASSERT_EQ(driver.WindowPixel(window, 32, 32), kOld);

    // Two parts far from the origin: the update region is theirs alone,
    // the clip box their bound.
    g_paint = PaintPattern;
    RECT a{40, 8, 48, 16}, b{50, 50, 60, 58};
    InvalidateRect(window, &a, FALSE);
    InvalidateRect(window, &b, FALSE);
    driver.PumpUntilIdle();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            POINT p{x, y};
            bool repainted = PtInRect(&a, p) || PtInRect(&b, p);
            ASSERT_EQ(driver.WindowPixel(window, x, y), repainted ? Pattern(x, y) : kOld) << x << "," << y;
        }

    // A rounded background as the views paint it, corners left to the
    // context's starting colour.
    g_paint = [](CDC* dc) {
        dc->SetBkColor(kPaper);
        CMemDC mem(dc);
        HRGN round = RgnFromRoundRect(0, 0, 64, 64, 6, 6);
        HBRUSH brush = CreateSolidBrush(kInk);
        FillRgn(mem, round, brush);
        DeleteObject(brush);
        DeleteObject(round);
    };
    InvalidateRect(window, nullptr, FALSE);
    driver.PumpUntilIdle();
    EXPECT_EQ(driver.WindowPixel(window, 0, 0), kPaper);
    EXPECT_EQ(driver.WindowPixel(window, 63, 0), kPaper);
    EXPECT_EQ(driver.WindowPixel(window, 2, 0), kInk);
    EXPECT_EQ(driver.WindowPixel(window, 0, 2), kInk);
    EXPECT_EQ(driver.WindowPixel(window, 32, 32), kInk);
    EXPECT_EQ(driver.WindowPixel(window, 1, 63), kPaper);
    g_paint = nullptr;
}

} // namespace
