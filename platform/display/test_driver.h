// Drives the user interface without a display, for tests: puts a display
// that shows nothing in place, feeds taps, holds, drags, keys and text to the
// windows, plays input that takes time on the user interface's clock, pumps
// the calling thread's messages until nothing is left to do, and reads the
// composed screen back (a pixel, or a PNG file of the screen or of one
// window).
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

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

    // Screen coordinates. Each call pumps until idle afterwards. A tap and a
    // drag are played as steps without time between them (see Play), so the
    // release is there for whoever looks for it while the press is handled.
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

    // Stylus input spread over time: each step comes afterMs after the one
    // before it. The clock (the user interface's, and GetTickCount) moves on
    // only while the thread has nothing else to do, straight to the next step
    // or the next timer due, so a loop that waits for the stylus, such as the
    // tap-and-hold recogniser, sees each step at its moment without any real
    // waiting. Returns when the last step has been handled.
    struct Step {
        enum class Kind { Down, Move, Up } kind;
        int x;
        int y;
        int afterMs = 0;
    };
    void Play(const std::vector<Step>& steps);
    // Moves the clock on by ms, running the timers that fall due on the way.
    void Advance(int ms);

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

    struct Timeline; // the steps still to come, shared with the display

private:
    void Send(int kind, int x, int y, UINT key = 0, std::u16string_view text = {});
    std::shared_ptr<Timeline> m_timeline;
    bool m_quit = false;
    int m_exitCode = 0;
};

// Writes a surface (or a part of it) as an 8-bit RGB PNG file.
bool SavePng(const gui::Surface& surface, const RECT& part, const std::filesystem::path& file);

} // namespace platform::display
