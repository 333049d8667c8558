/*
 * Gives each thread a message queue and builds the send, post, fetch, dispatch and timer calls on
 * it. Posted messages wait in the queue until Fetch takes them, while messages sent from another
 * thread are answered whenever the owner fetches or itself waits for an answer. Quit and timer
 * messages are not stored but made on demand from a flag and a timer list. A queue's lock guards
 * its lists and is let go before a window procedure runs. An eventfd, or a waiter when one is set,
 * ends a thread's sleep when another thread adds work.
 */
#include "platform/gui/message_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/core/time.h"
#include "platform/gui/remote_windows.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"
#include "platform/gui/window_manager.h"

namespace platform::gui {

namespace {

// Number of window and timer procedures now nested on this thread. Idle hooks run only at zero, so
// a modal loop started inside a window procedure does not run them.
thread_local int t_dispatchDepth = 0;
// These three hold what the last fetched message carried, for GetMessageExtraInfo, GetMessageTime
// and GetMessagePos. A timer sets the time and clears the extra info but leaves the position.
thread_local LPARAM t_extraInfo = 0;
thread_local DWORD t_messageTime = 0;
thread_local POINT t_messagePos;

MessageFilter g_filter = nullptr;
// A local static is made at first use, so hooks can be added even from static initialisers in
// other files.
std::vector<void (*)()>& IdleHooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

// The thread's queue; at thread end it destroys the thread's windows.
struct QueueHolder {
    // Shared because senders and posters on other threads may still hold the queue after this
    // thread has ended; Shutdown makes it refuse their messages.
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue)
            queue->Shutdown();
    }
};
thread_local QueueHolder t_queue;

std::atomic<Clock::rep> g_clockOffset{0};

// Both limits zero means no filter; otherwise both ends are included.
bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
    return (!filter || m.hwnd == filter) && InRange(m.message, first, last);
}

// Rounds up, so 0.4 ms left waits 1 ms; rounding down would give 0 and spin until the time came. A
// past time gives 0, and the cap of one day keeps the value within int.
int MillisecondsUntil(Clock::time_point when) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 24 * 3600 * 1000));
}

void RunIdleHooks() {
    if (t_dispatchDepth > 0)
        return;
    for (auto hook : IdleHooks())
        hook();
}

// Sends to a window of another thread and waits, answering what others send
// to this thread meanwhile, so that two threads sending to each other never
// deadlock.
LRESULT SendAcross(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, UINT message, WPARAM wParam,
                   LPARAM lParam) {
    auto self = ThreadQueue::Current();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    // A queue that has shut down will never answer, so waiting on it would not end.
    if (!target->PushSent(sent))
        return 0;
    // The acquire pairs with the release store in AnswerSent, so the result is visible once done
    // is seen. Wait may return for other reasons, hence the loop.
    while (!sent->done.load(std::memory_order_acquire)) {
        if (self->AnswerSent())
            continue;
        self->Wait(std::nullopt);
    }
    return sent->result;
}

// Retrieves the next message in the documented order; waits when asked to.
bool Fetch(MSG* msg, HWND filter, UINT first, UINT last, bool remove, bool wait) {
    auto queue = ThreadQueue::Current();
    auto& screen = Screen::Get();
    for (;;) {
        // Sent messages go first on every pass, even under a filter, because their senders are
        // blocked until answered.
        queue->AnswerSent();
        QueuedMessage qm;
        if (queue->TakePosted(&qm, filter, first, last, remove)) {
            *msg = qm.msg;
            t_extraInfo = qm.extraInfo;
            t_messageTime = msg->time;
            t_messagePos = msg->pt;
            return true;
        }
        // Quit comes after the posted messages that match, so those posted before PostQuitMessage
        // are still delivered.
        if (InRange(WM_QUIT, first, last) && queue->TakeQuit(msg, remove))
            return true;
        // When input came in, the search starts over, so anything it queued goes ahead of paint
        // and timers.
        if (screen.PollInput(*queue))
            continue;
        if (FindPaintMessage(*queue, filter, first, last, msg))
            return true;
        if (queue->TakeTimer(msg, filter, first, last, remove)) {
            t_extraInfo = 0;
            t_messageTime = msg->time;
            return true;
        }
        // Reached only when nothing was found, and also by a peek, before it returns false.
        RunIdleHooks();
        int frameWait = screen.Idle(*queue);
        if (!wait)
            return false;
        // The hooks or the idle work may have queued something; look again before sleeping.
        if (queue->HasPending())
            continue;
        auto deadline = queue->NextTimerDue();
        // Sleeps until the earlier of the next timer and the next frame. A timer due in 50 ms with
        // a frame wait of 16 sleeps 16 ms; with no timer and a negative frame wait there is no
        // deadline.
        if (frameWait >= 0) {
            auto frame = Clock::now() + std::chrono::milliseconds(frameWait);
            deadline = deadline ? std::min(*deadline, frame) : frame;
        }
        queue->Wait(deadline);
    }
}

} // namespace

Clock::time_point Clock::now() noexcept {
    return time_point(std::chrono::steady_clock::now().time_since_epoch() +
                      duration(g_clockOffset.load(std::memory_order_relaxed)));
}

void AdvanceClockForTesting(std::chrono::milliseconds by) {
    if (by.count() <= 0)
        return;
    g_clockOffset.fetch_add(std::chrono::duration_cast<Clock::duration>(by).count(),
                            std::memory_order_relaxed);
    // Moves the tick count along with the clock: timers fall due by Clock, but messages are
    // stamped with GetTickCount.
    platform::SetTickCountForTesting(GetTickCount() + static_cast<DWORD>(by.count()));
}

LRESULT InvokeWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc)
        return 0;
    ++t_dispatchDepth;
    // The destructor lowers the depth even if the procedure throws.
    struct Leave {
        ~Leave() { --t_dispatchDepth; }
    } leave;
    return proc(hwnd, message, wParam, lParam);
}

int DispatchDepth() { return t_dispatchDepth; }

// Nonblocking, so that DrainWake returns at once when no wake is pending.
ThreadQueue::ThreadQueue() : m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ThreadQueue::~ThreadQueue() {
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

std::shared_ptr<ThreadQueue> ThreadQueue::Current() {
    if (!t_queue.queue)
        t_queue.queue = std::make_shared<ThreadQueue>();
    return t_queue.queue;
}

// Fails once Shutdown has run. The wake comes after the lock is released, so the woken thread does
// not run straight into it.
bool ThreadQueue::Post(const QueuedMessage& m) {
    {
        std::lock_guard guard(m_lock);
        if (!m_alive)
            return false;
        m_posted.push_back(m);
    }
    Wake();
    return true;
}

// Does not wake the owner: TranslateMessage calls it on the owning thread, which is already
// running.
bool ThreadQueue::PostFront(const QueuedMessage& m) {
    std::lock_guard guard(m_lock);
    if (!m_alive)
        return false;
    m_posted.push_front(m);
    return true;
}

bool ThreadQueue::PushSent(const std::shared_ptr<SentMessage>& m) {
    {
        std::lock_guard guard(m_lock);
        if (!m_alive)
            return false;
        m_sent.push_back(m);
    }
    Wake();
    return true;
}

// The eventfd stays readable until drained, so a wake that comes just before Wait begins is not
// lost.
void ThreadQueue::Wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(m_wakeFd, &one, sizeof one);
    if (auto* waiter = m_waiter.load())
        waiter->Wake();
}

// One read resets the counter to zero, so several wakes merge into one. After Wait, callers must
// therefore look at the lists rather than expect one item per wake.
void ThreadQueue::DrainWake() {
    std::uint64_t value;
    [[maybe_unused]] auto read_ = read(m_wakeFd, &value, sizeof value);
}

// Quit is a flag, so a second call before it is taken only replaces the code.
void ThreadQueue::PostQuit(int code) {
    {
        std::lock_guard guard(m_lock);
        m_quit = true;
        m_quitCode = code;
    }
    Wake();
}

UINT_PTR ThreadQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    // The device never runs a timer faster than every 10 ms.
    UINT interval = std::max<UINT>(elapse, 10);
    std::lock_guard guard(m_lock);
    // The same window and id restart the existing timer instead of adding one. Id 0 without a
    // window never matches, so it always makes a new timer.
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && (hwnd || id); });
    if (it == m_timers.end()) {
        if (!hwnd) {
            // A new timer without a window ignores the id passed in and gets the next free one,
            // which the caller must keep for KillTimer.
            while (std::any_of(m_timers.begin(), m_timers.end(),
                               [&](const Timer& t) { return !t.hwnd && t.id == m_nextTimerId; }))
                ++m_nextTimerId;
            id = m_nextTimerId++;
        }
        m_timers.push_back(Timer{hwnd, id, interval, proc, {}});
        it = m_timers.end() - 1;
    }
    it->interval = interval;
    it->proc = proc;
    it->due = Clock::now() + std::chrono::milliseconds(interval);
    // Zero means failure to the caller, so a window timer with id 0 reports 1, though it is stored
    // under 0.
    return hwnd ? (id ? id : 1) : id;
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard guard(m_lock);
    return std::erase_if(m_timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) != 0;
}

bool ThreadQueue::HasTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    std::lock_guard guard(m_lock);
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.proc == proc; });
}

// Sent messages stay in the queue, since their senders are still waiting for an answer.
void ThreadQueue::ForgetWindow(HWND hwnd) {
    std::lock_guard guard(m_lock);
    std::erase_if(m_timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    std::erase_if(m_posted, [&](const QueuedMessage& m) { return m.msg.hwnd == hwnd; });
}

bool ThreadQueue::AnswerSent() {
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard guard(m_lock);
            if (m_sent.empty())
                return any;
            // Taken out under the lock but called without it, because the window procedure may
            // post, set timers or answer further sent messages on this same queue.
            sent = std::move(m_sent.front());
            m_sent.pop_front();
        }
        any = true;
        sent->result = CallWindowOf(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        // The order matters: the result must be written before done is set, and done before the
        // wake, or the sender could read too early or go back to sleep.
        sent->done.store(true, std::memory_order_release);
        sent->sender->Wake();
    }
}

bool ThreadQueue::TakePosted(QueuedMessage* out, HWND filter, UINT first, UINT last, bool remove) {
    std::lock_guard guard(m_lock);
    // Takes the oldest match; messages skipped by the filter keep their place.
    auto it = std::find_if(m_posted.begin(), m_posted.end(),
                           [&](const QueuedMessage& m) { return Matches(m.msg, filter, first, last); });
    if (it == m_posted.end())
        return false;
    *out = *it;
    if (remove)
        m_posted.erase(it);
    return true;
}

bool ThreadQueue::TakeQuit(MSG* out, bool remove) {
    std::lock_guard guard(m_lock);
    if (!m_quit)
        return false;
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, GetTickCount(), {}};
    if (remove)
        m_quit = false;
    return true;
}

bool ThreadQueue::TakeTimer(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    if (!InRange(WM_TIMER, first, last))
        return false;
    auto now = Clock::now();
    std::lock_guard guard(m_lock);
    Timer* due = nullptr;
    // Picks the timer that has been due longest, so a fast timer cannot starve a slow one.
    for (auto& t : m_timers)
        if (t.due <= now && (!filter || t.hwnd == filter) && (!due || t.due < due->due))
            due = &t;
    if (!due)
        return false;
    *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), GetTickCount(), {}};
    // Counts from now, not from the old due time, so missed ticks are dropped: a 100 ms timer
    // taken 350 ms late fires once, then again 100 ms later. A peek without removal leaves it due.
    if (remove)
        due->due = now + std::chrono::milliseconds(due->interval);
    return true;
}

std::optional<Clock::time_point> ThreadQueue::NextTimerDue() {
    std::lock_guard guard(m_lock);
    std::optional<Clock::time_point> next;
    for (const auto& t : m_timers)
        if (!next || t.due < *next)
            next = t.due;
    return next;
}

bool ThreadQueue::HasPending() {
    std::lock_guard guard(m_lock);
    return !m_posted.empty() || !m_sent.empty() || m_quit;
}

void ThreadQueue::Wait(std::optional<Clock::time_point> deadline) {
    // A timeout of -1 waits until woken.
    int timeout = deadline ? MillisecondsUntil(*deadline) : -1;
    if (auto* waiter = m_waiter.load()) {
        waiter->Wait(m_wakeFd, timeout);
    } else {
        pollfd fd{m_wakeFd, POLLIN, 0};
        poll(&fd, 1, timeout);
    }
    DrainWake();
}

void ThreadQueue::Shutdown() {
    // Windows go first, while the queue is still alive and their procedures can still post to it.
    DestroyWindowsOf(this);
    std::deque<std::shared_ptr<SentMessage>> orphans;
    {
        std::lock_guard guard(m_lock);
        // Set under the same lock as the swap, so no sent message can slip in afterwards and be
        // left unanswered.
        m_alive = false;
        orphans.swap(m_sent);
        m_posted.clear();
        m_timers.clear();
    }
    // Releases the senders still blocked in SendAcross; their messages were never handled.
    for (auto& sent : orphans) {
        sent->done.store(true, std::memory_order_release);
        sent->sender->Wake();
    }
}

// The condition is checked again only after a message has been handled, so a change made elsewhere
// needs a message to be noticed. Returns false when the loop was ended by quit.
bool RunModalLoop(const std::function<bool()>& done) {
    while (!done()) {
        MSG msg;
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            // GetMessage has used up the quit flag; it is raised again with the same code so that
            // the outer loop ends too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        // A filter that returns true has dealt with the message, so it is not dispatched as well.
        if (!FilterMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return true;
}

void SetMessageFilter(MessageFilter filter) { g_filter = filter; }

BOOL FilterMessage(MSG* msg) { return g_filter ? g_filter(msg) : FALSE; }

void AddIdleHook(void (*hook)()) { IdleHooks().push_back(hook); }

} // namespace platform::gui

using namespace platform::gui;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // The handles are copied first and the lock released, because the procedures called may
        // create or destroy windows.
        std::vector<HWND> all;
        {
            auto lock = WindowManager::Get().Lock();
            for (Window* w : WindowManager::Get().TopLevel())
                all.push_back(w->hwnd);
        }
        for (HWND h : all)
            SendMessage(h, message, wParam, lParam);
        return 0;
    }
    // Holding the queue by shared pointer keeps it valid after the lock is released, even if its
    // thread ends.
    std::shared_ptr<ThreadQueue> target;
    {
        auto lock = WindowManager::Get().Lock();
        Window* w = WindowManager::Get().Find(hwnd);
        if (w)
            target = w->queue;
    }
    if (!target) {
        if (IsRemoteWindow(hwnd))
            return SendToRemoteWindow(hwnd, message, wParam, lParam);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On its own thread the procedure is called directly, ahead of anything posted.
    if (target == ThreadQueue::Current())
        return CallWindowOf(hwnd, message, wParam, lParam);
    return SendAcross(target, hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Time and cursor position are those of posting, not of fetching. Without a window the message
    // goes to the calling thread's own queue.
    QueuedMessage m{MSG{hwnd, message, wParam, lParam, GetTickCount(), CursorPosition()}, 0};
    if (!hwnd)
        return ThreadQueue::Current()->Post(m);
    if (hwnd == HWND_BROADCAST) {
        auto lock = WindowManager::Get().Lock();
        for (Window* w : WindowManager::Get().TopLevel()) {
            m.msg.hwnd = w->hwnd;
            w->queue->Post(m);
        }
        return TRUE;
    }
    std::shared_ptr<ThreadQueue> target;
    {
        auto lock = WindowManager::Get().Lock();
        Window* w = WindowManager::Get().Find(hwnd);
        // A window being destroyed takes no new posts; the call then fails as for an unknown
        // handle.
        if (w && !w->destroying)
            target = w->queue;
    }
    if (!target || !target->Post(m)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exitCode) { ThreadQueue::Current()->PostQuit(exitCode); }

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // Fetching into a local lets callers pass null for the message.
    MSG local;
    Fetch(&local, hwnd, filterMin, filterMax, true, true);
    if (msg)
        *msg = local;
    return local.message != WM_QUIT;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    MSG local;
    if (!Fetch(&local, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false))
        return FALSE;
    if (msg)
        *msg = local;
    return TRUE;
}

BOOL WaitMessage() {
    MSG msg;
    // Leaves the message in the queue for the next fetch. Sent messages are answered on the way
    // but do not end the wait.
    Fetch(&msg, nullptr, 0, 0, false, true);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN)
        return FALSE;
    TCHAR ch = 0;
    switch (msg->wParam) {
    case VK_RETURN:
        ch = u'\r';
        break;
    case VK_BACK:
        ch = u'\b';
        break;
    case VK_TAB:
        ch = u'\t';
        break;
    case VK_ESCAPE:
        ch = 0x1B;
        break;
    default:
        // Printable text arrives as WM_CHAR from the display; only control
        // letters are made here.
        if (msg->wParam >= 'A' && msg->wParam <= 'Z' && (GetKeyState(VK_CONTROL) & 0x8000))
            ch = static_cast<TCHAR>(msg->wParam - 'A' + 1);
    }
    if (!ch)
        return FALSE;
    QueuedMessage m{MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt}, 0};
    // Put at the front, so the character follows its key press before anything else already
    // posted.
    return ThreadQueue::Current()->PostFront(m);
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // Only a timer procedure this thread registered is ever called.
        if (!ThreadQueue::Current()->HasTimerProc(msg->hwnd, msg->wParam, proc))
            return 0;
        ++t_dispatchDepth;
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        --t_dispatchDepth;
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    return CallWindowOf(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos() {
    return MAKELONG(static_cast<WORD>(t_messagePos.x), static_cast<WORD>(t_messagePos.y));
}

LONG GetMessageTime() { return static_cast<LONG>(t_messageTime); }

LPARAM GetMessageExtraInfo() { return t_extraInfo; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    auto self = ThreadQueue::Current();
    if (hwnd) {
        auto lock = WindowManager::Get().Lock();
        Window* w = WindowManager::Get().Find(hwnd);
        // Only the window's own thread may set its timers, so the queue needs no wake to notice
        // the new deadline.
        if (!w || w->queue != self) {
            SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return self->SetTimer(hwnd, id, elapse, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) { return ThreadQueue::Current()->KillTimer(hwnd, id); }
