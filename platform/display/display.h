// Where the screen is shown and where input comes from: a real window on the
// desktop (SDL2) or nothing at all (headless, for tests and machines without a
// display). The user-interface layer drives a display from the thread that
// shows the screen: it hands it finished frames and takes its input.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/gui/message_queue.h"
#include "platform/gui/surface.h"

namespace platform::display {

struct InputEvent {
    enum class Kind {
        PointerDown, // the stylus touches (left button)
        PointerMove,
        PointerUp,
        HoldDown, // a touch that is a tap-and-hold at once (right button)
        KeyDown,
        KeyUp,
        Text,   // characters typed
        Resize, // the display's size changed to x by y
        Close,  // the user closed the window
    };
    Kind kind = Kind::PointerMove;
    int x = 0;
    int y = 0;
    UINT key = 0; // virtual-key code
    std::u16string text;
};

class Display : public gui::QueueWaiter {
public:
    virtual const char* Name() const = 0;
    // Shows the frame; only the dirty part changed since the last call.
    virtual void Present(const gui::Surface& frame, const RECT& dirty) = 0;
    // The screen changed size on its own account (the program asked).
    virtual void Resize(int width, int height) = 0;
    // Moves the input that arrived so far into out; never blocks.
    virtual void TakeInput(std::vector<InputEvent>& out) = 0;
    // The shortest time between two frames, in milliseconds.
    virtual int FrameIntervalMs() const = 0;
    // Brings the display's own window in front of the desktop's other windows
    // (another start of the program asked). Any thread may call it.
    virtual void Raise() {}
};

std::unique_ptr<Display> CreateHeadlessDisplay();
// An SDL2 window of the given size; NULL when no window can be opened.
std::unique_ptr<Display> CreateSdlDisplay(int width, int height);
// SDL2 when a desktop display is there (DISPLAY or WAYLAND_DISPLAY) and
// BRISVANE_DISPLAY is not "headless"; headless otherwise, or when the window
// cannot be opened.
std::unique_ptr<Display> CreateDefaultDisplay(int width, int height);

} // namespace platform::display
