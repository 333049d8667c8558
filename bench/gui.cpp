// The drawing that every paint of the program does: filling a full screen,
// composing a screen of windows, short text runs and icon blits.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/display/test_driver.h"
#include "platform/gui/gdi.h"
#include "platform/gui/imagelist.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"
#include "platform/gui/window.h"

namespace {

constexpr int kWidth = 480, kHeight = 640;

// An off-screen drawing surface. Members are initialised in the order they are declared, so dc
// must come before the bitmap and the selection that use it. The destructor puts the old bitmap
// back first, because a bitmap should not be deleted while it is selected into a DC.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void FillScreen(benchmark::State& state) {
    Canvas canvas;
    HBRUSH brush = CreateSolidBrush(RGB(240, 240, 230));
    RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state)
        FillRect(canvas.dc, &all, brush);
    DeleteObject(brush);
    // One item is one pixel, 480 * 640 = 307200 for an iteration.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(FillScreen);

LRESULT Painting(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without it WM_PAINT would keep coming and
        // pumping until idle would not end.
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        // The red part comes from the low byte of the handle, so windows can differ in colour.
        HBRUSH b = CreateSolidBrush(RGB(static_cast<int>(reinterpret_cast<UINT_PTR>(hwnd) & 0xFF), 120, 200));
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Ten windows over the screen: four large, six small ones on top.
struct TenWindows {
    // Declared as a member, the driver exists before the constructor body creates the windows.
    platform::display::TestDriver driver{kWidth, kHeight};
    std::vector<HWND> windows;
    TenWindows() {
        WNDCLASS wc;
        wc.lpfnWndProc = Painting;
        wc.lpszClassName = u"BenchWindow";
        RegisterClass(&wc);
        for (int i = 0; i < 10; ++i) {
            // Window 3 is 480 - 60 = 420 by 640 - 120 = 520 at (30, 90); window 9 is 200 by 150 at
            // (90, 270).
            int w = i < 4 ? kWidth - i * 20 : 200, h = i < 4 ? kHeight - i * 40 : 150;
            windows.push_back(CreateWindowEx(0, u"BenchWindow", u"bench", WS_VISIBLE | WS_BORDER, i * 10,
                                             i * 30, w, h, nullptr, nullptr, nullptr, nullptr));
        }
        // Handles the first paints here, outside the timed loops.
        driver.PumpUntilIdle();
    }
};

// The loop neither invalidates windows nor pumps messages, so the figure is for composing, apart
// from the painting that RepaintTenWindows includes.
void ComposeTenWindows(benchmark::State& state) {
    TenWindows screen;
    auto& s = platform::gui::Screen::Get();
    for (auto _ : state) {
        s.InvalidateAll();
        benchmark::DoNotOptimize(s.Compose());
    }
}
BENCHMARK(ComposeTenWindows);

// Every window painted again and the screen composed: a full-screen repaint.
void RepaintTenWindows(benchmark::State& state) {
    TenWindows screen;
    for (auto _ : state) {
        for (HWND w : screen.windows)
            InvalidateRect(w, nullptr, TRUE);
        // InvalidateRect just marks a window; the painting happens while messages are pumped, so
        // this belongs inside the timed loop.
        screen.driver.PumpUntilIdle();
    }
}
BENCHMARK(RepaintTenWindows);

void ThousandTextRuns(benchmark::State& state) {
    Canvas canvas;
    LOGFONT lf;
    // A negative height asks for the character height instead of the cell height.
    lf.lfHeight = -22;
    lf.lfQuality = static_cast<BYTE>(state.range(0));
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, TRANSPARENT);
    const std::u16string runs[] = {u"Download", u"12.3 KB/s", u"Seeding", u"(4 Peers)", u"87.25%"};
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) {
            const auto& s = runs[i % 5];
            // The factors scatter the runs: i = 50 lands at x = 1850 % 400 = 250, y = 650 % 600 =
            // 50.
            TextOut(canvas.dc, (i * 37) % 400, (i * 13) % 600, s.c_str(), static_cast<int>(s.size()));
        }
    SelectObject(canvas.dc, old);
    DeleteObject(font);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ThousandTextRuns)->Arg(DEFAULT_QUALITY)->Arg(CLEARTYPE_QUALITY);

void ThousandIconBlits(benchmark::State& state) {
    Canvas canvas;
    int size = static_cast<int>(state.range(0));
    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(src, size * 4, size);
    HGDIOBJ oldStrip = SelectObject(src, strip);
    for (int x = 0; x < size * 4; ++x)
        for (int y = 0; y < size; ++y)
            SetPixel(src, x, y, (x + y) % 3 ? RGB(255, 0, 255) : RGB(0, 100, 200));
    // The strip leaves the DC before the image list reads it, as a bitmap should not be selected
    // anywhere during that call.
    SelectObject(src, oldStrip);
    DeleteDC(src);
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 4, 4);
    ImageList_AddMasked(list, strip, RGB(255, 0, 255));
    // Offsets below 440 and 600 keep even a 32-pixel icon inside the canvas. Multiples of 7 are
    // drawn selected, 143 of the 1000.
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            ImageList_DrawEx(list, i % 4, canvas.dc, (i * 29) % 440, (i * 17) % 600, 0, 0, CLR_NONE,
                             CLR_DEFAULT, i % 7 ? ILD_NORMAL : ILD_SELECTED);
    ImageList_Destroy(list);
    DeleteObject(strip);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ThousandIconBlits)->Arg(16)->Arg(32);

} // namespace
