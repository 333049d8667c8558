// A small window tree on the headless screen, saved as PNG and compared pixel
// for pixel with the same picture drawn by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/display/test_driver.h"
#include "platform/gui/gdi.h"
#include "platform/gui/image.h"
#include "platform/gui/window.h"

namespace {

LRESULT Painted(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(hwnd, GWL_USERDATA)));
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND Make(DWORD style, RECT r, HWND parent, COLORREF color) {
    HWND hwnd = CreateWindowEx(0, u"PaintedWindow", u"tree", style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd, GWL_USERDATA, static_cast<LONG_PTR>(color));
    InvalidateRect(hwnd, nullptr, TRUE);
    return hwnd;
}

void Fill(platform::gui::Surface& s, RECT r, COLORREF c) { s.Fill(r, platform::gui::PixelFromColor(c)); }

} // namespace

TEST(Screenshot, AWindowTreeMatchesTheSameTreeDrawnByHand) {
    platform::display::TestDriver driver(480, 640);
    WNDCLASS wc;
    wc.lpfnWndProc = Painted;
    wc.lpszClassName = u"PaintedWindow";
    RegisterClass(&wc);

    const COLORREF white = RGB(255, 255, 255), red = RGB(220, 0, 0), green = RGB(0, 180, 0),
                   blue = RGB(0, 0, 200);
    // A bordered top-level window; two children where the second covers part
    // of the first; a grandchild reaching past its parent's edge.
    HWND top = Make(WS_VISIBLE | WS_BORDER, RECT{20, 80, 220, 280}, nullptr, white);
    HWND first = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 110}, top, red);
    Make(WS_CHILD | WS_VISIBLE, RECT{60, 60, 160, 90}, top, blue);
    Make(WS_CHILD | WS_VISIBLE, RECT{70, 20, 140, 40}, first, green);
    driver.PumpUntilIdle();

    auto file = std::filesystem::temp_directory_path() / "brisvane-window-tree.png";
    ASSERT_TRUE(driver.SaveWindow(top, file));
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto shot = platform::gui::DecodeImage(png);
    ASSERT_TRUE(shot);

    // By hand, in the window's coordinates: the border, the client area (one
    // pixel in), the red child, the green grandchild clipped to the red one,
    // and the blue child on top of both.
    platform::gui::Surface expected(200, 200);
    Fill(expected, RECT{0, 0, 200, 200}, RGB(0, 0, 0));
    Fill(expected, RECT{1, 1, 199, 199}, white);
    Fill(expected, RECT{11, 11, 111, 111}, red);
    Fill(expected, RECT{81, 31, 111, 51}, green);
    Fill(expected, RECT{61, 61, 161, 91}, blue);

    ASSERT_EQ(shot->Width(), expected.Width());
    ASSERT_EQ(shot->Height(), expected.Height());
    int differences = 0;
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x)
            differences += (shot->At(x, y) & 0xFFFFFF) != (expected.At(x, y) & 0xFFFFFF);
    EXPECT_EQ(differences, 0);
    std::filesystem::remove(file);
}
