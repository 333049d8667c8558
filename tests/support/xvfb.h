// A virtual X display for a test: starts Xvfb on a display number it picks
// itself, points DISPLAY at it, and stops it again. While it runs, programs
// of the test also stay away from the user's session bus (input methods,
// screen savers), as on a machine with no desktop session.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// Whether the Xvfb program is there to start.
bool XvfbInstalled();

class XvfbServer {
public:
    // width by height at 24 bits per pixel.
    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Empty when Xvfb could not be started.
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
    struct Saved {
        const char* name;
        std::string value;
        bool set = false;
    };
    Saved m_saved[2] = {{"DISPLAY", "", false}, {"DBUS_SESSION_BUS_ADDRESS", "", false}};
};

} // namespace testsupport
