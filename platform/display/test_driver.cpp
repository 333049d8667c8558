/*
 * Plays the user for a test: input events are handed straight to the screen, then the calling
 * thread's messages are dispatched until none is left. The gestures are built from single pointer
 * and key events that all pass through Send, so the windows have reacted before the next event
 * arrives. Pixels and PNG files are read from a freshly composed screen, not from the display,
 * which discards its frames.
 */
#include "platform/display/test_driver.h"

#include <png.h>

#include <vector>

#include "platform/display/display.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/gui/window_manager.h"

namespace platform::display {

namespace {

// A pump that never runs dry within this many messages is a window that
// keeps asking to be painted.
constexpr int kPumpLimit = 100000;

using Kind = InputEvent::Kind;

} // namespace

TestDriver::TestDriver(int width, int height) {
    auto& screen = gui::Screen::Get();
    // The headless display goes in before the size is set, and the pump then handles the messages
    // these steps cause.
    screen.SetDisplay(CreateHeadlessDisplay());
    screen.SetSize(width, height);
    PumpUntilIdle();
}

TestDriver::~TestDriver() {
    // Handles are collected under the window manager's lock and destroyed after it is released,
    // because destroying changes the list being walked and runs window procedures. Windows of
    // other threads are left alone.
    std::vector<HWND> left;
    {
        auto& manager = gui::WindowManager::Get();
        auto lock = manager.Lock();
        auto self = gui::ThreadQueue::Current();
        for (auto* w : manager.TopLevel())
            if (w->queue == self)
                left.push_back(w->hwnd);
    }
    for (HWND hwnd : left)
        DestroyWindow(hwnd);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    gui::Screen::Get().SetTitleBarVisible(true);
    // Messages left for windows that are gone, and a quit request, go too.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        ;
}

void TestDriver::Send(int kind, int x, int y, UINT key, std::u16string_view text) {
    InputEvent e;
    e.kind = static_cast<Kind>(kind);
    e.x = x;
    e.y = y;
    e.key = key;
    e.text = text;
    gui::Screen::Get().Deliver(e);
    PumpUntilIdle();
}

void TestDriver::Tap(int x, int y) {
    PointerDown(x, y);
    PointerUp(x, y);
}

void TestDriver::Hold(int x, int y) {
    Send(static_cast<int>(Kind::HoldDown), x, y);
    PointerUp(x, y);
}

void TestDriver::Drag(POINT from, POINT to, int steps) {
    PointerDown(from.x, from.y);
    // At least one step, which also keeps the division below from dividing by zero.
    steps = steps < 1 ? 1 : steps;
    // Multiplying before dividing keeps the integer points even and lands the last one on the
    // target: from 10 to 50 in 4 steps gives 20, 30, 40, 50.
    for (int i = 1; i <= steps; ++i)
        PointerMove(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    PointerUp(to.x, to.y);
}

void TestDriver::PointerDown(int x, int y) { Send(static_cast<int>(Kind::PointerDown), x, y); }
void TestDriver::PointerMove(int x, int y) { Send(static_cast<int>(Kind::PointerMove), x, y); }
void TestDriver::PointerUp(int x, int y) { Send(static_cast<int>(Kind::PointerUp), x, y); }

void TestDriver::Key(UINT virtualKey) {
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void TestDriver::KeyDown(UINT virtualKey) { Send(static_cast<int>(Kind::KeyDown), 0, 0, virtualKey); }
void TestDriver::KeyUp(UINT virtualKey) { Send(static_cast<int>(Kind::KeyUp), 0, 0, virtualKey); }
void TestDriver::Type(std::u16string_view text) { Send(static_cast<int>(Kind::Text), 0, 0, 0, text); }

bool TestDriver::PumpUntilIdle() {
    MSG msg;
    for (int i = 0; i < kPumpLimit; ++i) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Composing only once the queue is empty means that all painting done by the
            // dispatched messages is in the picture.
            gui::Screen::Get().Compose();
            return true;
        }
        // A quit request is recorded and the loop goes on, so messages behind it are still
        // handled; a later one overwrites the exit code.
        if (msg.message == WM_QUIT) {
            m_quit = true;
            m_exitCode = static_cast<int>(msg.wParam);
            continue;
        }
        if (!gui::FilterMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return false;
}

const gui::Surface& TestDriver::Screen() { return gui::Screen::Get().Compose(); }

COLORREF TestDriver::Pixel(int x, int y) {
    const gui::Surface& s = Screen();
    // A point off the screen yields 0xFFFFFFFF, which no real colour equals, since a COLORREF
    // keeps its top byte zero.
    if (x < 0 || y < 0 || x >= s.Width() || y >= s.Height())
        return 0xFFFFFFFF;
    return gui::ColorFromPixel(s.At(x, y));
}

COLORREF TestDriver::WindowPixel(HWND hwnd, int clientX, int clientY) {
    POINT p{clientX, clientY};
    if (!ClientToScreen(hwnd, &p))
        return 0xFFFFFFFF;
    return Pixel(p.x, p.y);
}

bool TestDriver::SaveScreen(const std::filesystem::path& file) {
    const gui::Surface& s = Screen();
    return SavePng(s, s.Bounds(), file);
}

bool TestDriver::SaveWindow(HWND hwnd, const std::filesystem::path& file) {
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return false;
    // The rectangle is cut from the composed screen, so whatever covers the window is in the file
    // too, and parts beyond the screen's edge are missing from it.
    return SavePng(Screen(), r, file);
}

bool SavePng(const gui::Surface& surface, const RECT& part, const std::filesystem::path& file) {
    RECT r;
    RECT bounds = surface.Bounds();
    // An empty overlap ends here, so width and height are at least 1 below.
    if (!IntersectRect(&r, &part, &bounds))
        return false;
    int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<png_byte> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            gui::Pixel p = surface.At(r.left + x, r.top + y);
            // Three bytes per pixel in tightly packed rows: with a width of 10, pixel (2, 1)
            // starts at byte (10 + 2) * 3 = 36.
            png_byte* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            o[0] = static_cast<png_byte>(p >> 16);
            o[1] = static_cast<png_byte>(p >> 8);
            o[2] = static_cast<png_byte>(p);
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    // The 0 says the samples are 8-bit already, and the row stride of w * 3 matches the packed
    // buffer.
    bool ok = png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), w * 3, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

} // namespace platform::display
