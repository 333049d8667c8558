// What the tests of the SDL2 display share: the one virtual X server of this
// executable (SDL, once set up, stays connected to the X server it first met
// for the rest of the run, so every test shares one server that outlives them
// all), and a message loop that runs until a condition holds.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "platform/gui/window.h"
#include "tests/support/xvfb.h"

namespace testdisplay {

// NULL when Xvfb is not installed; a server whose Display() is empty when it
// could not be started.
inline testsupport::XvfbServer* SharedXvfb() {
    static const auto server =
        testsupport::XvfbInstalled() ? std::make_unique<testsupport::XvfbServer>(640, 720) : nullptr;
    return server.get();
}

// Runs the message loop until the condition holds, or half a minute has
// passed (a loaded machine may take seconds).
template <class Condition> bool PumpUntil(Condition done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace testdisplay
