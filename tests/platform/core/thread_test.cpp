/*
 * Exercises the thread layer from start to end: exit codes, self-deletion, priorities, stop
 * requests and joining. The tests hold a worker at an event or a lock, look at its state from
 * outside, then release it and wait for its end before reading what it stored. Started threads are
 * tracked for the whole process, so tests that count unfinished ones first join what earlier tests
 * left behind. Ending a thread is cooperative: a stop request makes certain blocking calls return,
 * and the thread then runs to its own end. The last test covers locking during process exit.
 */
#include "platform/core/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/sync.h"
#include "tests/support/worker_thread.h"

using testsupport::WorkerThread;

namespace {

// An upper bound in milliseconds for waits that should succeed. They return as soon as the object
// is signalled, so the full 10 seconds pass only when something is stuck.
constexpr DWORD kSoon = 10000;

// On Linux, PRIO_PROCESS with a thread id reads the nice value of that one thread, not of the
// whole process.
int CurrentNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

DWORD ExitCodeOf(HANDLE thread) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    return code;
}

// A subclass thread whose InitInstance result and Run override are chosen per
// case; it is not auto-deleted, so its exit code stays readable.
class Subclass final : public CWinThread {
public:
    // The gate is borrowed, so the event has to outlive the running thread.
    Subclass(BOOL init, bool overrideRun, HANDLE gate)
        : m_init(init), m_overrideRun(overrideRun), m_gate(gate) {
        m_bAutoDelete = FALSE;
    }
    BOOL InitInstance() override {
        m_idSeen = GetCurrentThreadId();
        // Holds the thread inside InitInstance until the test opens the gate, so the test can
        // observe it as still active without a race.
        WaitForSingleObject(m_gate, kSoon);
        return m_init;
    }
    // 11 and 22 differ so that the exit code tells which path ended the thread: the overridden
    // Run, or ExitInstance, which the base Run also ends through.
    int Run() override { return m_overrideRun ? 11 : CWinThread::Run(); }
    int ExitInstance() override { return 22; }
    DWORD m_idSeen = 0;

private:
    BOOL m_init;
    bool m_overrideRun;
    HANDLE m_gate;
};

TEST(Thread, SubclassBodyGivesTheExitCode) {
    struct Case {
        BOOL init;
        bool overrideRun;
        DWORD exitCode;
    };
    const Case cases[] = {
        {TRUE, true, 11},  // InitInstance, then Run
        {FALSE, true, 22}, // InitInstance fails: ExitInstance
        {TRUE, false, 22}, // the base Run ends through ExitInstance
    };
    for (const auto& c : cases) {
        // Manual reset and initially closed. It is declared before the thread object, and so
        // destroyed after it.
        CEvent gate(FALSE, TRUE);
        Subclass thread(c.init, c.overrideRun, gate);
        ASSERT_TRUE(thread.CreateThread());
        EXPECT_NE(thread.m_nThreadID, 0u);
        EXPECT_NE(thread.m_nThreadID, GetCurrentThreadId());
        EXPECT_EQ(ExitCodeOf(thread), STILL_ACTIVE);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
        gate.SetEvent();
        EXPECT_EQ(WaitForSingleObject(thread, kSoon), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0); // stays signalled
        EXPECT_EQ(ExitCodeOf(thread), c.exitCode);
        // m_idSeen is a plain field written by the other thread; reading it is sound here because
        // the wait above has already seen that thread end.
        EXPECT_EQ(thread.m_idSeen, thread.m_nThreadID);
        EXPECT_FALSE(thread.CreateThread()); // started once only
    }
}

TEST(Thread, AutoDeleteThreadsAreDestroyedOnTheirOwnThreadAndTheirHandleCloses) {
    // Clears out threads of earlier tests, so the same call further down speaks for the two
    // threads started here.
    EXPECT_EQ(platform::JoinAllThreads(kSoon), 0u);

    // A subclass: its destructor runs on the thread itself when it ends (the
    // object may be gone as soon as CreateThread has started it).
    struct SelfDeleting : CWinThread {
        SelfDeleting(std::atomic<DWORD>* ranOn, std::atomic<DWORD>* destroyedOn)
            : m_ranOn(ranOn), m_destroyedOn(destroyedOn) {}
        ~SelfDeleting() override { *m_destroyedOn = GetCurrentThreadId(); }
        BOOL InitInstance() override { return TRUE; }
        int Run() override {
            *m_ranOn = GetCurrentThreadId();
            return 0;
        }
        // These point to atomics on the test's stack, because the results have to be read after
        // the object has destroyed itself. The join below keeps the atomics alive long enough.
        std::atomic<DWORD>*m_ranOn, *m_destroyedOn;
    };
    std::atomic<DWORD> ranOn{0}, destroyedOn{0};
    ASSERT_TRUE((new SelfDeleting(&ranOn, &destroyedOn))->CreateThread());

    // A thread function: its handle is valid while it runs.
    CEvent go(FALSE, TRUE);
    auto proc = [](LPVOID gate) -> UINT {
        WaitForSingleObject(static_cast<CEvent*>(gate)->m_hObject, kSoon);
        return 5;
    };
    CWinThread* worker = AfxBeginThread(proc, &go);
    ASSERT_NE(worker, nullptr);
    // Copied while the gate still holds the worker. Once the gate opens, the worker object may
    // delete itself, and reading m_hThread through it would touch freed memory.
    HANDLE handle = worker->m_hThread;
    EXPECT_EQ(ExitCodeOf(handle), STILL_ACTIVE);
    go.SetEvent();

    EXPECT_EQ(platform::JoinAllThreads(kSoon), 0u);
    EXPECT_NE(ranOn, 0u);
    EXPECT_NE(ranOn, GetCurrentThreadId());
    EXPECT_EQ(destroyedOn, ranOn);
    // A marker value: finding 1234 again shows that the failed query did not write to its output.
    DWORD code = 1234;
    EXPECT_FALSE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(code, 1234u);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
}

TEST(Thread, PrioritiesAreRecordedAndLowerWorkersOnTheHost) {
    struct Seen {
        int priority = 0, nice = 0;
    };
    // The two events also order the access to the plain Seen fields: the worker fills first before
    // it signals reported, and the test reads second after joining.
    struct Shared {
        CEvent reported, again;
        Seen first, second;
    } shared;
    auto proc = [](LPVOID p) -> UINT {
        auto* s = static_cast<Shared*>(p);
        s->first = {GetThreadPriority(GetCurrentThread()), CurrentNice()};
        s->reported.SetEvent();
        s->again.Lock(kSoon);
        s->second = {GetThreadPriority(GetCurrentThread()), CurrentNice()};
        return 0;
    };
    CWinThread* worker = AfxBeginThread(proc, &shared, THREAD_PRIORITY_BELOW_NORMAL);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(shared.reported.Lock(kSoon));
    EXPECT_EQ(shared.first.priority, THREAD_PRIORITY_BELOW_NORMAL);
    // A lower bound rather than an exact value, which leaves room for a higher nice value. Idle is
    // compared exactly below, as 19 is the highest nice value on Linux.
    EXPECT_GE(shared.first.nice, 5);
    EXPECT_TRUE(worker->SetThreadPriority(THREAD_PRIORITY_IDLE));
    EXPECT_EQ(worker->GetThreadPriority(), THREAD_PRIORITY_IDLE);
    EXPECT_FALSE(worker->SetThreadPriority(99));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    shared.again.SetEvent();
    EXPECT_EQ(platform::JoinAllThreads(kSoon), 0u);
    EXPECT_EQ(shared.second.priority, THREAD_PRIORITY_IDLE);
    EXPECT_EQ(shared.second.nice, 19);

    // A thread not started here only records, so it can go back to normal.
    int niceBefore = CurrentNice();
    int before = GetThreadPriority(GetCurrentThread());
    EXPECT_EQ(before, THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_IDLE);
    // Without privileges, Linux normally lets a thread raise its nice value but not lower it
    // again, so the host value must stay unchanged for the restore below to be complete.
    EXPECT_EQ(CurrentNice(), niceBefore);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), before));

    // An invalid priority makes the whole call return null instead of giving a worker with some
    // default priority.
    EXPECT_EQ(AfxBeginThread(proc, &shared, 99), nullptr);
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(Thread, TerminateWakesABlockedThreadWhichThenEndsByItself) {
    EXPECT_FALSE(platform::StopRequested()); // this thread was not started here
    EXPECT_EQ(platform::CurrentStopFd(), -1);

    // Held by the test thread throughout, so the worker's timed lock has to block. A lock taken on
    // the worker itself would not do, since a CMutex can be taken again by its owner.
    CMutex heldHere;
    ASSERT_TRUE(heldHere.Lock());
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);

    // Each blocking call returns the way it reports a stop.
    struct Case {
        const char* what;
        std::function<bool()> blockAndCheck;
    };
    // INFINITE - 1 still counts as a time limit, so this lock gives up on a stop. A lock without a
    // limit behaves differently, as the next test shows.
    const Case cases[] = {
        {"Sleep",
         [] {
             Sleep(INFINITE);
             return true;
         }},
        {"event wait",
         [&] {
             return WaitForSingleObject(never, INFINITE) == WAIT_FAILED &&
                    GetLastError() == ERROR_OPERATION_ABORTED;
         }},
        {"descriptor wait",
         [&] { return platform::WaitReadable(pipeFds[0], INFINITE) == platform::WaitOutcome::Stopped; }},
        {"timed mutex lock", [&] { return !heldHere.Lock(INFINITE - 1); }},
    };
    for (const auto& c : cases) {
        std::atomic<bool> returnedAsStopped{false}, sawStop{false};
        WorkerThread thread([&] {
            EXPECT_GE(platform::CurrentStopFd(), 0);
            returnedAsStopped = c.blockAndCheck();
            sawStop = platform::StopRequested();
            return 0u;
        });
        // Nothing waits for the worker to block first, so the request may come before or during
        // the blocking call; both orders must give the same result.
        EXPECT_TRUE(TerminateThread(thread, 77));
        EXPECT_EQ(WaitForSingleObject(thread, kSoon), WAIT_OBJECT_0) << c.what;
        EXPECT_TRUE(returnedAsStopped) << c.what;
        EXPECT_TRUE(sawStop) << c.what;
        // The code passed to TerminateThread wins over the 0 that the worker body returns.
        EXPECT_EQ(ExitCodeOf(thread), 77u) << c.what;
    }
    CloseHandle(never);
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_FALSE(TerminateThread(nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Thread, LockWithoutTimeLimitIsNotCutShortByAStop) {
    CMutex lock;
    ASSERT_TRUE(lock.Lock());
    std::atomic<bool> got{false};
    WorkerThread thread([&] {
        CSingleLock inner(&lock, TRUE);
        got = inner.IsLocked();
        return 0u;
    });
    EXPECT_TRUE(TerminateThread(thread, 0));
    // The stop was already requested, so a wait that gave in to it would normally have ended
    // within these 20 ms. Unlocking is what lets the worker finish.
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT); // still waiting for the lock
    lock.Unlock();
    EXPECT_EQ(WaitForSingleObject(thread, kSoon), WAIT_OBJECT_0);
    EXPECT_TRUE(got);
}

TEST(Thread, JoinAllThreadsStopsAndJoinsWithinItsBound) {
    EXPECT_EQ(platform::JoinAllThreads(kSoon), 0u); // threads of earlier tests
    CMutex lock;
    ASSERT_TRUE(lock.Lock());
    std::vector<std::unique_ptr<WorkerThread>> sleepers;
    for (int i = 0; i < 3; ++i)
        sleepers.push_back(std::make_unique<WorkerThread>([] {
            Sleep(INFINITE);
            return 0u;
        }));
    auto locker = [](LPVOID p) -> UINT {
        CSingleLock inner(static_cast<CMutex*>(p), TRUE); // a lock without time limit ignores stop requests
        return 0;
    };
    ASSERT_NE(AfxBeginThread(locker, &lock), nullptr);
    // With no time to wait, the three sleepers and the locker are still unfinished, which makes 4.
    EXPECT_EQ(platform::JoinAllThreads(0), 4u);

    platform::RequestStopAllThreads();
    for (auto& sleeper : sleepers)
        EXPECT_EQ(WaitForSingleObject(*sleeper, kSoon), WAIT_OBJECT_0);
    EXPECT_EQ(platform::JoinAllThreads(20), 1u); // the locker is reported, never killed
    // The locker holds a pointer to this local mutex, so it must be released and joined before the
    // test returns.
    lock.Unlock();
    EXPECT_EQ(platform::JoinAllThreads(kSoon), 0u);
}

TEST(Thread, WaitReadableAndSleepReturnWhatHappened) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(platform::WaitReadable(fds[0], 10), platform::WaitOutcome::TimedOut);
    // The byte is not read back, so the pipe stays readable for both waits below, including the
    // one with a zero timeout that just polls.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(platform::WaitReadable(fds[0], INFINITE), platform::WaitOutcome::Ready);
    EXPECT_EQ(platform::WaitReadable(fds[0], 0), platform::WaitOutcome::Ready);
    close(fds[0]);
    close(fds[1]);
    Sleep(0);
    Sleep(1);
}

} // namespace

namespace {

// A program-lifetime object whose destructor takes a lock, as the program's
// singletons do while the process exits.
struct LockAtExit {
    CCriticalSection section;
    ~LockAtExit() {
        CSingleLock lock(&section, TRUE);
        // Ends the process at once and replaces the status 2 given to std::exit. Status 0
        // therefore proves that the destructor got the lock and still had a nonzero thread id; 2
        // would mean it did not run.
        std::_Exit(GetCurrentThreadId() != 0 ? 0 : 1);
    }
};

void ExitWithALockingStatic() {
    static LockAtExit object;
    // Locking once before the exit lets per-thread state come into being. The thread's
    // thread_local objects are destroyed before statics, so the destructor above locks after they
    // are gone.
    CSingleLock lock(&object.section, TRUE);
    lock.Unlock();
    std::exit(2);
}

} // namespace

TEST(ThreadIds, LocksStillWorkInTheDestructorsOfStatics) {
    // The statement runs in a child process, so its exit does not end the test program.
    EXPECT_EXIT(ExitWithALockingStatic(), ::testing::ExitedWithCode(0), "");
}
