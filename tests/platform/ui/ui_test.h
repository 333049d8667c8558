// The user-interface tests' fixture, over the shared helpers that queue input,
// run scripts of steps inside modal loops and keep screenshots.
#pragma once

#include <gtest/gtest.h>

#include "platform/display/test_driver.h"
#include "platform/gui/window.h"
#include "tests/support/modal_steps.h"

namespace testui {

using namespace modal;

class UiTest : public ::testing::Test {
protected:
    platform::display::TestDriver driver;
};

} // namespace testui
