// The device's screen: its size and dots per inch, the title bar at the top,
// the space for the menu bar at the bottom, the composition of the windows'
// surfaces in z-order, and the display that shows the result and delivers
// input. Internal to the user-interface layer.
#pragma once

#include <memory>

#include "platform/gui/gui_types.h"
#include "platform/gui/region.h"
#include "platform/gui/surface.h"

namespace platform::display {
class Display;
struct InputEvent;
} // namespace platform::display

namespace platform::gui {

class ThreadQueue;
struct Window;
struct FontObject;

class Screen {
public:
    static Screen& Get();

    SIZE Size() const;
    int Dpi() const { return m_dpi; }
    // A length designed at 96 dots per inch on this screen, rounded half up.
    int Scale(int value) const;
    RECT Bounds() const;
    RECT WorkArea() const;
    RECT TitleBarRect() const;
    RECT MenuBarRect() const;
    RECT OkButtonRect() const;
    // What shows where no window covers the screen; GetDC(NULL) draws here.
    std::shared_ptr<Surface> Desktop() const { return m_desktop; }
    bool TitleBarVisible() const { return m_titleBarVisible; }
    void SetTitleBarVisible(bool visible);

    // Changes the size (a new orientation): windows that covered the work area
    // or the whole screen are resized with it, then every window gets
    // WM_SETTINGCHANGE with SETTINGCHANGE_RESET.
    void SetSize(int width, int height);

    // The display, driven from the calling thread from now on. A display is
    // opened on first use when none was given.
    void SetDisplay(std::unique_ptr<display::Display> display);
    display::Display* GetDisplay();

    // Marks a part of the screen for composition.
    void Invalidate(const RECT& screenRect);
    void InvalidateAll();
    // The title changed (text, active window or OK button).
    void InvalidateTitleBar();

    // Brings the composed frame up to date and returns it.
    const Surface& Compose();
    // Routes one input event to the windows (the test driver feeds it too).
    void Deliver(const display::InputEvent& event);

    // Message-loop hooks, acting only on the thread that drives the display:
    // delivers pending input (TRUE when there was some), and composes and
    // presents a frame when one is due (the answer is how long to wait before
    // the next frame may go, or -1 when nothing waits).
    bool PollInput(ThreadQueue& queue);
    int Idle(ThreadQueue& queue);

    HCURSOR SetCursor(HCURSOR cursor);
    HCURSOR GetCursor() const { return m_cursor; }

private:
    Screen();
    void EnsureDisplay();
    bool OnDisplayThread(ThreadQueue& queue);
    void ApplySize(int width, int height, bool tellDisplay);
    void GatherDamage();
    void ComposeWindow(Window* w, Region& remaining);
    void PaintTitleBar();
    void PaintWaitIndicator();
    RECT WaitIndicatorRect() const;

    int m_width;
    int m_height;
    int m_dpi;
    bool m_titleBarVisible = true;
    bool m_titleDirty = true;
    std::unique_ptr<Surface> m_frame;
    std::shared_ptr<Surface> m_desktop;
    std::shared_ptr<Surface> m_titleBar;
    Region m_dirty;
    RECT m_presentDirty;
    std::unique_ptr<display::Display> m_display;
    std::weak_ptr<ThreadQueue> m_displayQueue;
    DWORD m_lastPresent = 0;
    HCURSOR m_cursor = nullptr;
    std::shared_ptr<FontObject> m_titleFont;
};

} // namespace platform::gui
