// The display of machines without one: frames go nowhere and input comes
// only from the test driver, which hands it to the screen itself.
#include <poll.h>

#include "platform/display/display.h"

namespace platform::display {

namespace {

class HeadlessDisplay : public Display {
public:
    const char* Name() const override { return "headless"; }
    void Present(const gui::Surface&, const RECT&) override {}
    void Resize(int, int) override {}
    void TakeInput(std::vector<InputEvent>&) override {}
    int FrameIntervalMs() const override { return 0; }
    void Wait(int wakeFd, int timeoutMs) override {
        pollfd fd{wakeFd, POLLIN, 0};
        poll(&fd, 1, timeoutMs);
    }
    void Wake() override {}
};

} // namespace

std::unique_ptr<Display> CreateHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

} // namespace platform::display
