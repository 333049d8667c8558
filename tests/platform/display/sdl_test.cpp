// The SDL2 display on a virtual X server: a drawn window reaches the real
// window on the screen, and a click on it comes back as a tap.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "desktop.h"
#include "platform/display/display.h"
#include "platform/display/test_driver.h"
#include "platform/gui/gdi.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"

namespace {

constexpr COLORREF kPaint = RGB(200, 40, 90);
int g_taps = 0;

LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(kPaint);
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_LBUTTONDOWN)
        ++g_taps;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Reads the real window's pixels back from the X server.
struct Capture {
    Display* x = nullptr;
    Window window = 0;
    Capture() {
        // The display's window: the one SDL window there is (other tests may
        // have opened and closed some before, so its number is not known).
        SDL_Window* sdl = nullptr;
        for (Uint32 id = 1; id < 64 && !sdl; ++id)
            sdl = SDL_GetWindowFromID(id);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (sdl && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11) {
            x = XOpenDisplay(nullptr);
            window = info.info.x11.window;
        }
    }
    ~Capture() {
        if (x)
            XCloseDisplay(x);
    }
    COLORREF At(int px, int py) {
        auto s = Grab(px, py, 1, 1);
        return s ? platform::gui::ColorFromPixel(s->At(0, 0)) : 0xFFFFFFFF;
    }
    std::unique_ptr<platform::gui::Surface> Grab(int left, int top, int width, int height) {
        XImage* image = XGetImage(x, window, left, top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return nullptr;
        auto s = std::make_unique<platform::gui::Surface>(width, height);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                s->At(px, py) = static_cast<platform::gui::Pixel>(XGetPixel(image, px, py) & 0xFFFFFF);
        XDestroyImage(image);
        return s;
    }
};

} // namespace

TEST(SdlDisplay, AWindowDrawnHereShowsOnTheDesktop) {
    testsupport::XvfbServer* server = testdisplay::SharedXvfb();
    if (!server)
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
    unsetenv("BRISVANE_DISPLAY");
    auto display = platform::display::CreateDefaultDisplay(480, 640);
    ASSERT_TRUE(display);
    ASSERT_STREQ(display->Name(), "sdl2");
    auto& screen = platform::gui::Screen::Get();
    screen.SetSize(480, 640);
    screen.SetDisplay(std::move(display));

    WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"SdlTestWindow";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, u"SdlTestWindow", u"On the desktop", WS_VISIBLE, 40, 100, 200, 150, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    Capture capture;
    ASSERT_NE(capture.x, nullptr);
    EXPECT_TRUE(testdisplay::PumpUntil([&] {
        InvalidateRect(w, nullptr, FALSE); // until the window is mapped, frames may be lost
        return capture.At(100, 150) == kPaint;
    }));
    EXPECT_EQ(capture.At(20, 150), GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(capture.At(300, 10), GetSysColor(COLOR_ACTIVECAPTION));

    // A screenshot of the real window, taken from the X server, kept for looking at.
    auto shot = capture.Grab(0, 0, 480, 640);
    ASSERT_TRUE(shot);
    auto file = std::filesystem::temp_directory_path() / "brisvane-sdl-screen.png";
    EXPECT_TRUE(platform::display::SavePng(*shot, shot->Bounds(), file));
    std::cout << "screenshot: " << file << "\n";

    // A click in the window comes back as a tap.
    SDL_Event down{}, up{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 150;
    up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    EXPECT_TRUE(testdisplay::PumpUntil([] { return g_taps > 0; }));

    DestroyWindow(w);
    screen.SetDisplay(platform::display::CreateHeadlessDisplay());
}
