/*
 * Picks the display from the environment: an SDL window is tried first where allowed, and each
 * other path ends in the headless display.
 */
#include "platform/display/display.h"

#include "platform/core/environment.h"

namespace platform::display {

std::unique_ptr<Display> CreateDefaultDisplay(int width, int height) {
    bool desktop = !EnvOr("DISPLAY", "").empty() || !EnvOr("WAYLAND_DISPLAY", "").empty();
    if (desktop && EnvOr("BRISVANE_DISPLAY", "") != "headless")
        if (auto display = CreateSdlDisplay(width, height))
            return display;
    return CreateHeadlessDisplay();
}

} // namespace platform::display
