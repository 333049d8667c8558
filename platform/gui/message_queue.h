// One message queue per thread: posted messages, messages sent from other
// threads, timers and the quit request. Internal to the user-interface layer.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/gui/gui_types.h"

namespace platform::gui {

// The user interface's steady clock (timers, the wait for a tap-and-hold):
// the host's monotonic clock, which tests may move forward.
struct Clock {
    using duration = std::chrono::steady_clock::duration;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

// Moves the clock, and GetTickCount with it, forward by the given time; for
// tests of what takes time, which then need not wait for it.
void AdvanceClockForTesting(std::chrono::milliseconds by);

class ThreadQueue;

// A message sent from another thread; the sender waits until done.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    std::atomic<bool> done{false};
    std::shared_ptr<ThreadQueue> sender;
};

struct QueuedMessage {
    MSG msg;
    LPARAM extraInfo = 0;
};

// What the queue's owner waits through when it has nothing to do: the display
// on the thread that shows the screen, a plain poll elsewhere.
class QueueWaiter {
public:
    virtual ~QueueWaiter() = default;
    // Blocks until wakeFd is readable, input arrives or the time-out passes
    // (negative: no time-out).
    virtual void Wait(int wakeFd, int timeoutMs) = 0;
    // Called from any thread after wakeFd was written.
    virtual void Wake() = 0;
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
public:
    ThreadQueue();
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // The calling thread's queue, made on first use.
    static std::shared_ptr<ThreadQueue> Current();

    // From any thread. FALSE once the owning thread has ended.
    bool Post(const QueuedMessage& m);
    // Puts a message first, for the characters that a key press makes.
    bool PostFront(const QueuedMessage& m);
    bool PushSent(const std::shared_ptr<SentMessage>& m);
    void Wake();

    // From the owning thread.
    void PostQuit(int code);
    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    bool HasTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc);
    // Forgets the timers and posted messages of a window being destroyed.
    void ForgetWindow(HWND hwnd);

    // Answers every message sent from other threads; TRUE when there was one.
    bool AnswerSent();
    bool TakePosted(QueuedMessage* out, HWND filter, UINT first, UINT last, bool remove);
    bool TakeQuit(MSG* out, bool remove);
    bool TakeTimer(MSG* out, HWND filter, UINT first, UINT last, bool remove);
    std::optional<Clock::time_point> NextTimerDue();
    bool HasPending();

    // Waits until woken or the deadline passes.
    void Wait(std::optional<Clock::time_point> deadline);
    void SetWaiter(QueueWaiter* waiter) { m_waiter.store(waiter); }

    // The thread is ending: its windows are destroyed and senders released.
    void Shutdown();

private:
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        UINT interval;
        TIMERPROC proc;
        Clock::time_point due;
    };
    void DrainWake();

    std::mutex m_lock;
    std::deque<QueuedMessage> m_posted;
    std::deque<std::shared_ptr<SentMessage>> m_sent;
    std::vector<Timer> m_timers;
    UINT_PTR m_nextTimerId = 1;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_alive = true;
    int m_wakeFd = -1;
    std::atomic<QueueWaiter*> m_waiter{nullptr};
};

// Runs a window procedure, counting how deeply calls are nested on this thread.
LRESULT InvokeWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
int DispatchDepth();

} // namespace platform::gui
