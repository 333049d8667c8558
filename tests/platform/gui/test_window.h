// A window class for the tests: its procedure records every message it sees
// and lets the test answer any of them.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/test_driver.h"
#include "platform/gui/window.h"

namespace testgui {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// The class "TestWindow" (white background, double clicks), registered once.
LPCTSTR TestClass();

// What the procedure does before it leaves a message to DefWindowProc.
void SetHandler(Handler handler);
std::vector<Seen> TakeLog();
// The messages of the log that are in the list, in order, as (window, message).
std::vector<std::pair<HWND, UINT>> Filter(const std::vector<Seen>& log, std::initializer_list<UINT> messages);

HWND Create(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, int id = 0, DWORD exStyle = 0);

// A test on the headless screen; the handler is cleared afterwards.
class GuiTest : public ::testing::Test {
protected:
    void TearDown() override { SetHandler({}); }
    platform::display::TestDriver driver;
};

} // namespace testgui
