/*
 * Plays scripted stylus and key input into the windows of the calling thread and reads the
 * composed screen back. Timed steps wait in a queue that the driver shares with the display it
 * installs, which hands them out as they fall due; other input goes straight to the screen. Both
 * paths end in PumpUntilIdle, which dispatches messages and, when none is left, moves the test
 * clock to the next step or timer instead of sleeping.
 */
#include "platform/display/test_driver.h"

#include <png.h>

#include <algorithm>
#include <deque>
#include <poll.h>
#include <vector>

#include "platform/display/display.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/gui/window_manager.h"

namespace platform::display {

namespace {

// A pump that never runs dry within this many messages is a window that
// keeps asking to be painted.
constexpr int kPumpLimit = 100000;

using Kind = InputEvent::Kind;
using gui::Clock;

// Moves the clock on to the given moment, if it lies ahead.
void AdvanceTo(Clock::time_point when) {
    // Rounds up to whole milliseconds: a moment 0.4 ms ahead moves the clock by 1 ms. Rounded down
    // it would move by 0, and the step waited for would still not be due.
    auto now = Clock::now();
    if (when > now)
        gui::AdvanceClockForTesting(std::chrono::ceil<std::chrono::milliseconds>(when - now));
}

} // namespace

// Only the front step is ever looked at, so steps must be queued in order of their due times.
struct TestDriver::Timeline {
    struct Timed {
        Clock::time_point due;
        InputEvent event;
    };
    std::deque<Timed> steps;
};

namespace {

// Shows nothing; its input is the timeline's steps that are due, and while
// steps wait, waiting moves the clock on instead of blocking.
class DriverDisplay : public Display {
public:
    explicit DriverDisplay(std::shared_ptr<TestDriver::Timeline> timeline)
        : m_timeline(std::move(timeline)) {}
    const char* Name() const override { return "headless"; }
    void Present(const gui::Surface&, const RECT&) override {}
    void Resize(int, int) override {}
    void TakeInput(std::vector<InputEvent>& out) override {
        auto& steps = m_timeline->steps;
        // One step at a time: the next is taken once the messages of this one
        // are handled, or looked for by a loop that waits for the stylus.
        if (!steps.empty() && steps.front().due <= Clock::now()) {
            out.push_back(steps.front().event);
            steps.pop_front();
        }
    }
    int FrameIntervalMs() const override { return 0; }
    // With no steps left this really blocks, until wakeFd is readable or the time-out passes.
    void Wait(int wakeFd, int timeoutMs) override {
        if (m_timeline->steps.empty()) {
            pollfd fd{wakeFd, POLLIN, 0};
            poll(&fd, 1, timeoutMs);
            return;
        }
        Clock::time_point next = m_timeline->steps.front().due;
        // A negative time-out sets no limit. With a step due in 500 ms and a time-out of 200, the
        // clock moves 200 ms and the step stays queued.
        if (timeoutMs >= 0)
            next = std::min(next, Clock::now() + std::chrono::milliseconds(timeoutMs));
        AdvanceTo(next);
    }
    void Wake() override {}

private:
    std::shared_ptr<TestDriver::Timeline> m_timeline;
};

} // namespace

TestDriver::TestDriver(int width, int height) : m_timeline(std::make_shared<Timeline>()) {
    auto& screen = gui::Screen::Get();
    screen.SetDisplay(std::make_unique<DriverDisplay>(m_timeline));
    screen.SetSize(width, height);
    PumpUntilIdle();
}

TestDriver::~TestDriver() {
    // The screen still has the display that shares this queue, so steps not yet played must go
    // before the message loop below asks for input.
    m_timeline->steps.clear();
    std::vector<HWND> left;
    {
        // Handles are only collected under the lock; the windows are destroyed after it is
        // released, because destroying one runs window code and changes the list walked here.
        auto& manager = gui::WindowManager::Get();
        auto lock = manager.Lock();
        auto self = gui::ThreadQueue::Current();
        for (auto* w : manager.TopLevel())
            if (w->queue == self)
                left.push_back(w->hwnd);
    }
    for (HWND hwnd : left)
        DestroyWindow(hwnd);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    gui::Screen::Get().SetTitleBarVisible(true);
    // Messages left for windows that are gone, and a quit request, go too.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        ;
}

// Bypasses the timeline. The kind travels as an int because the header does not include the
// display's event type.
void TestDriver::Send(int kind, int x, int y, UINT key, std::u16string_view text) {
    InputEvent e;
    e.kind = static_cast<Kind>(kind);
    e.x = x;
    e.y = y;
    e.key = key;
    e.text = text;
    gui::Screen::Get().Deliver(e);
    PumpUntilIdle();
}

void TestDriver::Tap(int x, int y) { Play({{Step::Kind::Down, x, y}, {Step::Kind::Up, x, y}}); }

// Unlike a tap, the press is handled until idle before the release is sent.
void TestDriver::Hold(int x, int y) {
    Send(static_cast<int>(Kind::HoldDown), x, y);
    PointerUp(x, y);
}

void TestDriver::Drag(POINT from, POINT to, int steps) {
    std::vector<Step> path{{Step::Kind::Down, from.x, from.y}};
    // At least one move, which also keeps the division below from dividing by zero.
    steps = steps < 1 ? 1 : steps;
    // Multiplying before dividing makes the last move land exactly on the end point: from 0 to 10
    // in 4 steps gives 2, 5, 7, 10.
    for (int i = 1; i <= steps; ++i)
        path.push_back(Step{Step::Kind::Move, from.x + (to.x - from.x) * i / steps,
                            from.y + (to.y - from.y) * i / steps});
    path.push_back(Step{Step::Kind::Up, to.x, to.y});
    Play(path);
}

void TestDriver::PointerDown(int x, int y) { Send(static_cast<int>(Kind::PointerDown), x, y); }
void TestDriver::PointerMove(int x, int y) { Send(static_cast<int>(Kind::PointerMove), x, y); }
void TestDriver::PointerUp(int x, int y) { Send(static_cast<int>(Kind::PointerUp), x, y); }

void TestDriver::Play(const std::vector<Step>& steps) {
    Clock::time_point at = Clock::now();
    for (const Step& step : steps) {
        // Delays add up: 0, 100 and 50 fall due at 0, 100 and 150 ms. A negative delay counts as
        // 0, which keeps the queue in order.
        at += std::chrono::milliseconds(std::max(step.afterMs, 0));
        InputEvent e;
        e.kind = step.kind == Step::Kind::Down   ? Kind::PointerDown
                 : step.kind == Step::Kind::Move ? Kind::PointerMove
                                                 : Kind::PointerUp;
        e.x = step.x;
        e.y = step.y;
        m_timeline->steps.push_back(Timeline::Timed{at, e});
    }
    PumpUntilIdle();
}

void TestDriver::Advance(int ms) {
    Clock::time_point target = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    auto queue = gui::ThreadQueue::Current();
    // Stops at each timer on the way, so its handler runs with the clock at its due time and may
    // set another timer before the target.
    for (int i = 0; i < kPumpLimit && PumpUntilIdle(); ++i) {
        auto timer = queue->NextTimerDue();
        if (!timer || *timer > target)
            break;
        AdvanceTo(*timer);
    }
    AdvanceTo(target);
    PumpUntilIdle();
}

void TestDriver::Key(UINT virtualKey) {
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void TestDriver::KeyDown(UINT virtualKey) { Send(static_cast<int>(Kind::KeyDown), 0, 0, virtualKey); }
void TestDriver::KeyUp(UINT virtualKey) { Send(static_cast<int>(Kind::KeyUp), 0, 0, virtualKey); }
void TestDriver::Type(std::u16string_view text) { Send(static_cast<int>(Kind::Text), 0, 0, 0, text); }

bool TestDriver::PumpUntilIdle() {
    MSG msg;
    // Clock moves count towards the limit as well as messages.
    for (int i = 0; i < kPumpLimit; ++i) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Steps still to come: on to the next one, or to a timer due before it.
            if (!m_timeline->steps.empty()) {
                Clock::time_point next = m_timeline->steps.front().due;
                // With a timer due at 30 ms and a step at 50, the clock stops at 30 first.
                if (auto timer = gui::ThreadQueue::Current()->NextTimerDue())
                    next = std::min(next, *timer);
                AdvanceTo(next);
                continue;
            }
            gui::Screen::Get().Compose();
            return true;
        }
        // The quit is recorded but not dispatched, and pumping goes on until idle.
        if (msg.message == WM_QUIT) {
            m_quit = true;
            m_exitCode = static_cast<int>(msg.wParam);
            continue;
        }
        // A message the filter has consumed must not be dispatched again.
        if (!gui::FilterMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return false;
}

const gui::Surface& TestDriver::Screen() { return gui::Screen::Get().Compose(); }

COLORREF TestDriver::Pixel(int x, int y) {
    const gui::Surface& s = Screen();
    // The result outside the screen has its high byte set, which no RGB colour has.
    if (x < 0 || y < 0 || x >= s.Width() || y >= s.Height())
        return 0xFFFFFFFF;
    return gui::ColorFromPixel(s.At(x, y));
}

COLORREF TestDriver::WindowPixel(HWND hwnd, int clientX, int clientY) {
    POINT p{clientX, clientY};
    if (!ClientToScreen(hwnd, &p))
        return 0xFFFFFFFF;
    return Pixel(p.x, p.y);
}

bool TestDriver::SaveScreen(const std::filesystem::path& file) {
    const gui::Surface& s = Screen();
    return SavePng(s, s.Bounds(), file);
}

// Cuts the window's rectangle out of the composed screen, so whatever covers the window is in the
// picture too.
bool TestDriver::SaveWindow(HWND hwnd, const std::filesystem::path& file) {
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return false;
    return SavePng(Screen(), r, file);
}

bool SavePng(const gui::Surface& surface, const RECT& part, const std::filesystem::path& file) {
    RECT r;
    RECT bounds = surface.Bounds();
    // A part wholly outside the surface writes no file; one partly outside is cut to fit.
    if (!IntersectRect(&r, &part, &bounds))
        return false;
    int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<png_byte> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            gui::Pixel p = surface.At(r.left + x, r.top + y);
            // Rows are packed without padding: with w = 10, the pixel at x 2, y 1 starts at byte
            // 36.
            png_byte* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            o[0] = static_cast<png_byte>(p >> 16);
            o[1] = static_cast<png_byte>(p >> 8);
            o[2] = static_cast<png_byte>(p);
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), w * 3, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

} // namespace platform::display
