/*
 * Runs each thread as a detached std::thread described by a shared ThreadObject, which is also the
 * kernel object behind its handle. Launch registers the record, lists it among the live threads
 * and starts ThreadMain, which runs the body, publishes the exit code and takes the record off the
 * list. Stopping is cooperative: a request signals a descriptor that WaitForDescriptors polls
 * beside the caller's own, and the body still has to return by itself. JoinAllThreads watches the
 * live list, because detached threads cannot be joined. CWinThread and the handle functions are
 * thin layers over this.
 */
#include "platform/core/thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/deadline.h"
#include "platform/core/eventfd.h"
#include "platform/core/handle.h"

namespace platform {
namespace {

// Starts at 1 because a t_id of 0 means that the thread has no id yet.
std::atomic<DWORD> g_nextThreadId{1};

// Time critical is the smallest number and idle the largest, so a greater value is a less urgent
// thread.
bool ValidPriority(int priority) {
    return priority >= THREAD_PRIORITY_TIME_CRITICAL && priority <= THREAD_PRIORITY_IDLE;
}

int NiceFor(int priority) {
    switch (priority) {
    case THREAD_PRIORITY_BELOW_NORMAL:
        return 5;
    case THREAD_PRIORITY_LOWEST:
        return 10;
    case THREAD_PRIORITY_ABOVE_IDLE:
        return 15;
    case THREAD_PRIORITY_IDLE:
        return 19;
    default:
        return 0; // raising a thread above normal needs privileges the program does not have
    }
}

// One thread: the kernel object behind its handle, its stop token and its
// recorded state. Threads not started here get a record too (their id and
// priority), without descriptors and never stopped.
class ThreadObject final : public KernelObject {
public:
    explicit ThreadObject(bool startedHere) : m_id(g_nextThreadId.fetch_add(1)), m_startedHere(startedHere) {
        if (startedHere) {
            m_stop = std::make_unique<EventFd>();
            m_done = std::make_unique<EventFd>();
        }
    }

    // Threads not started here have no descriptors; testing m_startedHere first keeps the null
    // pointers from being used.
    bool valid() const { return !m_startedHere || (m_stop->valid() && m_done->valid()); }
    DWORD id() const { return m_id; }

    int WaitFd() override { return m_done ? m_done->fd() : -1; }
    // Takes nothing from the object: m_ended is never set back, so any number of waiters can
    // succeed on an ended thread.
    bool TryAcquire() override { return m_ended.load(); }

    int StopFd() const { return m_stop ? m_stop->fd() : -1; }
    bool StopRequested() const { return m_stopRequested.load(); }
    void RequestStop() {
        // The flag is raised before the descriptor, so a thread woken by the descriptor already
        // sees StopRequested() as true. The exchange makes repeated requests signal just once.
        if (m_stop && !m_stopRequested.exchange(true))
            m_stop->Set();
    }
    void Abandon(DWORD exitCode) {
        // Stored before m_abandoned, so that OnEnded, once it sees the flag, also finds the exit
        // code that goes with it.
        m_abandonedExitCode = exitCode;
        m_abandoned = true;
        RequestStop();
    }

    DWORD ExitCode() const { return m_ended ? m_exitCode.load() : STILL_ACTIVE; }

    int Priority() {
        std::lock_guard guard(m_lock);
        return m_priority;
    }
    void SetPriority(int priority) {
        // Before the thread runs, m_tid is 0 and the priority is only recorded; OnStarted applies
        // it later.
        std::lock_guard guard(m_lock);
        m_priority = priority;
        ApplyNice();
    }

    // On the thread itself, before its body runs.
    void OnStarted() {
        std::lock_guard guard(m_lock);
        m_tid = gettid();
        ApplyNice();
    }
    // On the thread itself, after its body has run.
    void OnEnded(DWORD exitCode) {
        {
            // The system may give the id to a new thread after this one ends. Clearing it under
            // the lock keeps a later SetPriority through a still open handle from changing a
            // stranger.
            std::lock_guard guard(m_lock);
            m_tid = 0;
        }
        // The order matters: exit code, then m_ended, then the descriptor. A waiter woken by
        // m_done, or a caller of ExitCode() that sees m_ended, finds the final code.
        m_exitCode = m_abandoned ? m_abandonedExitCode.load() : exitCode;
        m_ended = true;
        m_done->Set();
    }

private:
    void ApplyNice() {
        // On Linux, PRIO_PROCESS with a thread id changes that thread alone, not the whole
        // process.
        if (m_startedHere && m_tid != 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(m_tid), NiceFor(m_priority)); // best effort
    }

    const DWORD m_id;
    const bool m_startedHere;
    std::unique_ptr<EventFd> m_stop, m_done;
    std::atomic<bool> m_stopRequested{false}, m_abandoned{false}, m_ended{false};
    std::atomic<DWORD> m_abandonedExitCode{0}, m_exitCode{STILL_ACTIVE};
    std::mutex m_lock;
    int m_priority = THREAD_PRIORITY_NORMAL;
    pid_t m_tid = 0;
};

thread_local std::shared_ptr<ThreadObject> t_self;
// The id outlives t_self: a thread's thread-local objects are destroyed before
// the program's statics, whose destructors still take locks that ask for it.
thread_local DWORD t_id = 0;

ThreadObject& Self() {
    // A thread not started here gets its record on first use. It is not added to the live threads,
    // so it is neither asked to stop nor waited for.
    if (!t_self) {
        t_self = std::make_shared<ThreadObject>(false);
        t_id = t_self->id();
    }
    return *t_self;
}

std::shared_ptr<ThreadObject> FindThread(HANDLE handle) {
    // The current-thread handle stands for whichever thread is calling, so it resolves to the
    // caller's own record instead of the handle table.
    if (handle == GetCurrentThread()) {
        Self();
        return t_self;
    }
    auto thread = LookupHandleAs<ThreadObject>(handle);
    if (!thread)
        SetLastError(ERROR_INVALID_HANDLE);
    return thread;
}

// Every thread started here that has not ended yet.
struct LiveThreads {
    // Guards threads. Each entry shares ownership of its record, and ThreadMain signals changed
    // after removing its own.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::shared_ptr<ThreadObject>> threads;
};

LiveThreads& Live() {
    static LiveThreads* live = new LiveThreads; // outlives every thread
    return *live;
}

// Holding self by value keeps the record alive to the end, even when the body destroys the
// CWinThread and with it the handle.
void ThreadMain(std::shared_ptr<ThreadObject> self, std::function<DWORD()> body) {
    t_self = self;
    t_id = self->id();
    self->OnStarted();
    DWORD exitCode = body();
    t_self.reset();
    // Signalled and gone from the live threads in one step, so that a thread
    // woken by the handle never still finds it counted by JoinAllThreads.
    auto& live = Live();
    std::lock_guard guard(live.lock);
    self->OnEnded(exitCode);
    std::erase(live.threads, self);
    live.changed.notify_all();
}

// Registers the thread, fills in its handle and id, and only then starts it: an
// auto-delete thread may end and destroy the object that holds them at once.
// false with both cleared and the last error set when it cannot be started.
bool Launch(int priority, std::function<DWORD()> body, HANDLE* handle, DWORD* id) {
    auto thread = std::make_shared<ThreadObject>(true);
    if (!thread->valid()) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return false;
    }
    thread->SetPriority(priority);
    HANDLE registered = RegisterHandle(thread);
    *handle = registered;
    *id = thread->id();
    auto& live = Live();
    {
        // Listed before the start: a short thread could otherwise reach its own removal first, and
        // the entry added afterwards would keep JoinAllThreads waiting for nothing.
        std::lock_guard guard(live.lock);
        live.threads.push_back(thread);
    }
    try {
        std::thread(ThreadMain, thread, std::move(body)).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard guard(live.lock);
            std::erase(live.threads, thread);
        }
        // Undoes the registration. The cleared handle also tells the CWinThread destructor that
        // there is nothing left to close.
        ReleaseHandle(registered);
        *handle = nullptr;
        *id = 0;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

} // namespace

bool StopRequested() { return Self().StopRequested(); }

int CurrentStopFd() { return Self().StopFd(); }

WaitOutcome WaitForDescriptors(std::span<pollfd> fds, DWORD timeoutMs, bool watchStop) {
    std::vector<pollfd> all(fds.begin(), fds.end());
    int stopFd = watchStop ? CurrentStopFd() : -1;
    // Always the last entry. Without a stop descriptor it holds -1, which poll ignores, leaving
    // its revents at 0.
    all.push_back({stopFd, POLLIN, 0});
    Deadline deadline(timeoutMs);
    for (;;) {
        DWORD left = deadline.RemainingMs();
        // poll takes an int, so a longer time is waited in slices: 3000000000 ms starts with
        // 2147483647, and the loop then waits for the rest.
        int wait = left == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(left, INT_MAX));
        int n = poll(all.data(), all.size(), wait);
        if (n < 0) {
            // A signal only interrupts the poll; the next round waits for the time still left, not
            // the full time-out again.
            if (errno == EINTR)
                continue;
            return WaitOutcome::Failed;
        }
        bool ready = false;
        for (size_t i = 0; i < fds.size(); ++i) {
            // Results go back into the caller's entries. Errors and hang-ups count as ready too,
            // so the caller must look at revents.
            fds[i].revents = all[i].revents;
            ready = ready || all[i].revents != 0;
        }
        if (ready)
            return WaitOutcome::Ready;
        // Checked after the caller's descriptors, so when both are signalled, Ready wins over
        // Stopped.
        if (all.back().revents != 0)
            return WaitOutcome::Stopped;
        if (deadline.RemainingMs() == 0)
            return WaitOutcome::TimedOut;
    }
}

WaitOutcome WaitReadable(int fd, DWORD timeoutMs) {
    pollfd one{fd, POLLIN, 0};
    return WaitForDescriptors(std::span(&one, 1), timeoutMs);
}

void RequestStopAllThreads() {
    auto& live = Live();
    // Reaches the threads listed at this moment; one launched afterwards is not asked to stop.
    std::lock_guard guard(live.lock);
    for (auto& thread : live.threads)
        if (thread != t_self)
            thread->RequestStop();
}

size_t JoinAllThreads(DWORD timeoutMs) {
    auto& live = Live();
    // Must be called with live.lock held. The calling thread is left out, since it would otherwise
    // wait for its own end.
    auto others = [&] {
        return static_cast<size_t>(std::count_if(live.threads.begin(), live.threads.end(),
                                                 [](const auto& thread) { return thread != t_self; }));
    };
    Deadline deadline(timeoutMs);
    std::unique_lock guard(live.lock);
    for (;;) {
        size_t running = others();
        DWORD left = deadline.RemainingMs();
        // Returns how many threads are still running, 0 when all have ended. A time-out of 0 just
        // counts them.
        if (running == 0 || left == 0)
            return running;
        if (left == INFINITE)
            live.changed.wait(guard);
        else
            live.changed.wait_for(guard, std::chrono::milliseconds(left));
    }
}

} // namespace platform

using platform::FindThread;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
    if (m_hThread)
        CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT, LPSECURITY_ATTRIBUTES) {
    if (dwCreateFlags != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return Start(THREAD_PRIORITY_NORMAL);
}

BOOL CWinThread::Start(int priority) {
    // A handle already present means this object has launched a thread; a second start would
    // overwrite it.
    if (m_hThread || !platform::ValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto body = [this] { return RunOnThread(); };
    return platform::Launch(priority, body, &m_hThread, &m_nThreadID); // this may be gone already
}

DWORD CWinThread::RunOnThread() {
    // Kept in a local, since the members may be gone after Delete. Without a thread procedure, a
    // FALSE from InitInstance skips Run and makes ExitInstance supply the code.
    DWORD exitCode;
    if (m_pfnThreadProc)
        exitCode = m_pfnThreadProc(m_pThreadParams);
    else
        exitCode = static_cast<DWORD>(InitInstance() ? Run() : ExitInstance());
    Delete(); // may destroy this object
    return exitCode;
}

void CWinThread::Delete() {
    if (m_bAutoDelete)
        delete this;
}

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES) {
    if (!pfnThreadProc || dwCreateFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    if (!thread->Start(nPriority)) {
        delete thread;
        return nullptr;
    }
    // With m_bAutoDelete set, the thread may already have ended and destroyed this object by the
    // time the caller receives the pointer.
    return thread;
}

DWORD GetCurrentThreadId() {
    if (!platform::t_id)
        platform::Self();
    return platform::t_id;
}

// A thread that ends with the value STILL_ACTIVE looks like a running one here; waiting on the
// handle tells them apart.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto thread = FindThread(hThread);
    if (!thread)
        return FALSE;
    *lpExitCode = thread->ExitCode();
    return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
    if (!platform::ValidPriority(nPriority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto thread = FindThread(hThread);
    if (!thread)
        return FALSE;
    thread->SetPriority(nPriority);
    return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
    auto thread = FindThread(hThread);
    return thread ? thread->Priority() : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode) {
    auto thread = FindThread(hThread);
    if (!thread)
        return FALSE;
    // Does not kill the thread: it runs on, keeping its locks, until its body returns, and then
    // reports dwExitCode in place of its own result.
    thread->Abandon(dwExitCode);
    return TRUE;
}

void Sleep(DWORD dwMilliseconds) {
    // With no descriptors of its own, the wait below can be cut short only by a stop request. The
    // outcome is dropped, so a caller that must know asks StopRequested().
    if (dwMilliseconds == 0)
        sched_yield();
    else
        platform::WaitForDescriptors({}, dwMilliseconds);
}
