// Threads: the class library's worker threads (CWinThread, AfxBeginThread),
// the device's thread functions (exit codes, priorities, Sleep) and the stop
// token that every thread started here carries.
//
// Nothing is ever killed. TerminateThread asks the thread to stop: its waits,
// sleeps and the platform's blocking calls return at once, and it ends by
// itself at its next check. At exit the program asks every thread to stop and
// waits for them (RequestStopAllThreads, JoinAllThreads) before any global
// object is destroyed.
#pragma once

#include <poll.h>

#include <cstddef>
#include <span>

#include "platform/core/types.h"

constexpr DWORD STILL_ACTIVE = 259;

// The device's eight priority levels, highest first.
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 1;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
constexpr int THREAD_PRIORITY_NORMAL = 3;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
constexpr int THREAD_PRIORITY_LOWEST = 5;
constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
constexpr int THREAD_PRIORITY_IDLE = 7;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

using AFX_THREADPROC = UINT (*)(LPVOID);

// A thread of the class library. The function form runs the thread function;
// the subclass form runs InitInstance, then Run when it returned TRUE or
// ExitInstance when it returned FALSE; that result is the exit code. When the
// thread has ended, Delete destroys the object if m_bAutoDelete is set, and
// the destructor closes m_hThread: a copy of the handle kept elsewhere is then
// invalid (GetExitCodeThread fails), which means the thread has ended.
class CWinThread {
public:
    CWinThread() = default;
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread at normal priority; m_hThread and m_nThreadID are set
    // before it runs. No creation flags are supported (0 only).
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance() { return FALSE; }
    // Worker threads have no message queue: the base Run ends the thread
    // through ExitInstance at once.
    virtual int Run() { return ExitInstance(); }
    virtual int ExitInstance() { return 0; }
    virtual void Delete();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPSECURITY_ATTRIBUTES);
    BOOL Start(int priority);
    DWORD RunOnThread();

    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

// Starts pfnThreadProc(pParam) on a new auto-deleting CWinThread at the given
// priority. NULL when the thread cannot be started (no creation flags are
// supported).
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

// The current thread, for the functions below that take a thread handle.
inline HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }
DWORD GetCurrentThreadId();

// STILL_ACTIVE while the thread runs. FALSE with ERROR_INVALID_HANDLE for a
// handle that is not a thread's (for instance one closed when an auto-delete
// thread ended); the exit code is then left as it was.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

// Priorities are recorded per thread. Below normal, lowest, above idle and idle
// also lower a thread started here on the host (nice 5, 10, 15 and 19); other
// threads only record them, so that the user-interface thread can go back to
// normal (an unprivileged process cannot lower its nice value again).
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);

// Never kills: marks the thread abandoned (dwExitCode becomes its exit code
// when it ends), asks it to stop so that its waits and sleeps return, and
// returns TRUE. The handle is signalled when the thread has really ended.
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);

// Returns early when the current thread is asked to stop. Sleep(0) yields.
void Sleep(DWORD dwMilliseconds);

namespace platform {

// The stop token of the current thread. Threads not started through this layer
// (the user-interface thread) are never asked to stop: their descriptor is -1,
// which poll ignores.
bool StopRequested();
int CurrentStopFd();

enum class WaitOutcome { Ready, TimedOut, Stopped, Failed };

// Polls `fds` until one is ready (their revents are filled in), the time-out
// passes or, with watchStop, the current thread is asked to stop. Readiness
// wins over a stop request seen at the same time. Failed (errno set) only when
// poll itself fails. watchStop is false only for waits that must not be cut
// short, such as taking a lock without time limit.
WaitOutcome WaitForDescriptors(std::span<pollfd> fds, DWORD timeoutMs, bool watchStop = true);
// The helper for blocking calls on one descriptor (sockets, HTTP, files).
WaitOutcome WaitReadable(int fd, DWORD timeoutMs);

// Asks every thread started through this layer and still running, except the
// caller, to stop.
void RequestStopAllThreads();
// Waits until every thread started through this layer, except the caller, has
// ended, at most timeoutMs. Returns how many still run; they are never killed.
size_t JoinAllThreads(DWORD timeoutMs);

} // namespace platform
