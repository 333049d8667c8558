// Drives the user interface without a display, for tests: puts the headless
// display in place, feeds taps, holds, drags, keys and text to the windows,
// pumps the calling thread's messages until nothing is left to do, and reads
// the composed screen back (a pixel, or a PNG file of the screen or of one
// window).
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/gui/gui_types.h"
#include "platform/gui/surface.h"

namespace platform::display {

class TestDriver {
public:
    // The screen gets the given size; the calling thread drives it.
    explicit TestDriver(int width = 480, int height = 640);
    // Destroys the windows this thread left behind and lets the wait cursor go.
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    // Screen coordinates. Each call pumps until idle afterwards.
    void Tap(int x, int y);
    // A tap-and-hold recognised at once (what a right click is on the desktop).
    void Hold(int x, int y);
    void Drag(POINT from, POINT to, int steps = 4);
    void PointerDown(int x, int y);
    void PointerMove(int x, int y);
    void PointerUp(int x, int y);
    void Key(UINT virtualKey);
    void KeyDown(UINT virtualKey);
    void KeyUp(UINT virtualKey);
    void Type(std::u16string_view text);

    // Dispatches messages (through the message filter, as the program's loop
    // does) until none is pending and no timer is due, then composes the
    // screen. WM_QUIT ends the pump and is remembered. FALSE when the messages
    // never ran dry (a window that invalidates itself while painting).
    bool PumpUntilIdle();
    bool QuitReceived() const { return m_quit; }
    int ExitCode() const { return m_exitCode; }

    const gui::Surface& Screen();
    COLORREF Pixel(int x, int y);
    // What a window shows on the screen, clipped as the screen clips it.
    COLORREF WindowPixel(HWND hwnd, int clientX, int clientY);
    bool SaveScreen(const std::filesystem::path& file);
    bool SaveWindow(HWND hwnd, const std::filesystem::path& file);

private:
    void Send(int kind, int x, int y, UINT key = 0, std::u16string_view text = {});
    bool m_quit = false;
    int m_exitCode = 0;
};

// Writes a surface (or a part of it) as an 8-bit RGB PNG file.
bool SavePng(const gui::Surface& surface, const RECT& part, const std::filesystem::path& file);

} // namespace platform::display
