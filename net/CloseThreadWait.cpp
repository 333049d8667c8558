#include "net/CloseThreadWait.h"

#include "app/BrisvaneApp.h"
#include "platform/core/thread.h"

namespace {

constexpr DWORD kPoll = 100;
constexpr int kPolls = 100;

// A handle that no longer names a running thread (an auto-delete thread's
// handle is closed when it ends) counts as ended.
BOOL IsRunning(HANDLE thread) {
    DWORD code = 0;
    return GetExitCodeThread(thread, &code) && code == STILL_ACTIVE;
}

} // namespace

void CloseThreadWait(HANDLE& thread, LPCTSTR name) {
    if (!thread)
        return;
    for (int poll = 0; poll < kPolls && IsRunning(thread); ++poll)
        Sleep(kPoll);
    if (IsRunning(thread)) {
        TerminateThread(thread, 0);
        if (name)
            theApp.Message(MSG_DEBUG, u"WARNING: Terminating %s thread.", name);
        Sleep(kPoll);
    }
    thread = nullptr;
}

BOOL WaitThenStopThread(HANDLE& thread, DWORD timeoutMs) {
    // A thread that has ended has an invalid handle, which the wait reports as
    // a failure.
    const BOOL late = WaitForSingleObject(thread, timeoutMs) == WAIT_TIMEOUT;
    if (late)
        TerminateThread(thread, 0);
    thread = nullptr;
    return late;
}
