/*
 * Tests locks, events, waits on handles, interlocked arithmetic and named mutexes with real
 * threads and processes. Worker threads report back through events, a shared counter or their exit
 * code, and the main thread waits for such a report before it relies on one, so no step depends on
 * sleeping. The named-mutex tests start this same binary again as a partner process. They steer it
 * through environment variables and two pipes, one that says it is ready and one that keeps it
 * running.
 */
#include "platform/core/sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/thread.h"
#include "platform/core/utf8.h"
#include "tests/support/temp_device.h"
#include "tests/support/worker_thread.h"

using testsupport::WorkerThread;

namespace {

// Long enough for anything that must happen; a wait for something that must
// not happen is short instead.
constexpr DWORD kSoon = 10000;

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreadsUntilTheLastUnlock) {
    CCriticalSection section;
    CEvent checked, acquired;
    section.Lock();
    section.Lock();
    // Declared after the section and the events it uses, so it is destroyed before them. It ends
    // up blocked on the section while the main thread gives back one level at a time.
    WorkerThread other([&] {
        EXPECT_FALSE(section.Lock(10)); // timed attempt while held
        EXPECT_FALSE(section.Unlock()); // not the owner
        checked.SetEvent();
        CSingleLock lock(&section, TRUE);
        acquired.SetEvent();
        return 0u;
    });
    // Both levels must stay held until this signal, or the worker's attempts would not be made
    // against a held section.
    ASSERT_EQ(WaitForSingleObject(checked, kSoon), WAIT_OBJECT_0);
    section.Unlock();
    EXPECT_EQ(WaitForSingleObject(acquired, 20), WAIT_TIMEOUT); // one level is still held
    section.Unlock();
    EXPECT_EQ(WaitForSingleObject(acquired, kSoon), WAIT_OBJECT_0);
}

TEST(Mutex, TimedLockFailsWhileAnotherThreadHoldsIt) {
    CMutex mutex;
    CEvent held, release;
    WorkerThread owner([&] {
        CSingleLock lock(&mutex);
        EXPECT_TRUE(lock.Lock());
        EXPECT_TRUE(lock.Lock(0));  // already held by this lock: no second level
        EXPECT_TRUE(mutex.Lock(0)); // recursive
        held.SetEvent();
        release.Lock(kSoon);
        // Gives back the level taken directly on the mutex; the lock object looks after its own
        // level only.
        mutex.Unlock();
        return 0u; // the lock's destructor releases the last level
    });
    ASSERT_TRUE(held.Lock(kSoon));

    CSingleLock mine(&mutex);
    // After the time limit the lock object must not believe it owns the mutex, or its destructor
    // would release a level it never took.
    EXPECT_FALSE(mine.Lock(20));
    EXPECT_FALSE(mine.IsLocked());
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    release.SetEvent();
    EXPECT_TRUE(mine.Lock(kSoon));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // a handle wait takes one more level
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(mine.Unlock());
    EXPECT_FALSE(ReleaseMutex(mutex)); // every level is gone
}

TEST(Mutex, InitiallyOwnedMutexBelongsToItsCreator) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    // The wait runs on another thread because the creator could take its own mutex again. The
    // result comes back as the thread's exit code.
    WorkerThread other([&] { return WaitForSingleObject(mutex, 0); });
    // The exit code is final only once the thread has ended, so this wait must come before reading
    // it.
    WaitForSingleObject(other, kSoon);
    DWORD result = 0;
    GetExitCodeThread(other, &result);
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
}

// For both recursive locks: the helper gives up every level for the wait and
// takes them back.
template <class Lock> void CheckWaitWithLockReleased() {
    Lock lock;
    CEvent done;
    // With three levels held, a helper that gave back just one would leave the other thread
    // blocked, and the wait would time out.
    for (int level = 0; level < 3; ++level)
        ASSERT_TRUE(lock.Lock());
    // The other thread needs the lock before it can signal.
    WorkerThread other([&] {
        CSingleLock inner(&lock, TRUE);
        done.SetEvent();
        return 0u;
    });
    EXPECT_EQ(platform::WaitWithLockReleased(lock, done, kSoon), WAIT_OBJECT_0);
    WaitForSingleObject(other, kSoon);

    // Still held three times: a third thread gets it only after three unlocks.
    auto tryFromAnotherThread = [&] {
        WorkerThread probe([&] {
            BOOL got = lock.Lock(0);
            if (got)
                lock.Unlock();
            return static_cast<UINT>(got);
        });
        WaitForSingleObject(probe, kSoon);
        DWORD got = 0;
        GetExitCodeThread(probe, &got);
        return got == TRUE;
    };
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(tryFromAnotherThread());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(tryFromAnotherThread());
}

TEST(Mutex, WaitWithLockReleasedGivesUpEveryLevelAndTakesThemBack) { CheckWaitWithLockReleased<CMutex>(); }

TEST(CriticalSection, WaitWithLockReleasedGivesUpEveryLevelAndTakesThemBack) {
    CheckWaitWithLockReleased<CCriticalSection>();
}

TEST(Event, ManualResetReleasesEveryWaiterAndStaysSignalled) {
    CEvent event(FALSE, TRUE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    std::atomic<int> released{0};
    {
        // The count after the block relies on the workers having finished once this vector is
        // destroyed.
        std::vector<std::unique_ptr<WorkerThread>> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.push_back(std::make_unique<WorkerThread>([&] {
                if (event.Lock(kSoon))
                    ++released;
                return 0u;
            }));
        // A worker that starts waiting only after this call still gets through, because the event
        // stays set.
        event.SetEvent();
    }
    EXPECT_EQ(released, 3);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    event.ResetEvent();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CEvent initiallySet(TRUE, TRUE);
    EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
    CEvent event;
    CEvent woke; // auto-reset too: one signal per released waiter
    std::atomic<int> released{0};
    std::vector<std::unique_ptr<WorkerThread>> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.push_back(std::make_unique<WorkerThread>([&] {
            if (event.Lock(kSoon)) {
                ++released;
                woke.SetEvent();
            }
            return 0u;
        }));
    // Waiting for woke before the next set matters. Setting an event that is still signalled adds
    // nothing, so two quick sets could release one waiter and leave another behind.
    for (int set = 1; set <= 3; ++set) {
        event.SetEvent();
        ASSERT_TRUE(woke.Lock(kSoon));
        EXPECT_EQ(released, set);
    }
    waiters.clear();
    EXPECT_EQ(released, 3);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT); // every set was taken by one waiter
}

TEST(Wait, MultipleObjectsGiveTheLowestSignalledIndex) {
    struct Case {
        std::vector<int> signalled;
        DWORD expected;
    };
    const Case cases[] = {
        {{}, WAIT_TIMEOUT},
        {{2}, WAIT_OBJECT_0 + 2},
        {{1, 2}, WAIT_OBJECT_0 + 1},
        {{0, 2}, WAIT_OBJECT_0},
    };
    for (const auto& c : cases) {
        // These are manual-reset events, so a wait does not change them. With events 1 and 2 set
        // the answer is WAIT_OBJECT_0 + 1.
        HANDLE events[3];
        for (auto& e : events)
            e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        for (int i : c.signalled)
            SetEvent(events[i]);
        EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 10), c.expected) << c.signalled.size();
        for (auto& e : events)
            CloseHandle(e);
    }
}

TEST(Wait, BlocksUntilAnotherThreadSignals) {
    HANDLE events[2] = {CreateEvent(nullptr, FALSE, FALSE, nullptr),
                        CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    WorkerThread setter([&] { return static_cast<UINT>(SetEvent(events[1])); });
    // It does not matter which thread comes first: an auto-reset event that is set early stays
    // signalled until a wait takes it.
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT); // auto-reset took it
    for (auto& e : events)
        CloseHandle(e);
}

TEST(Wait, RefusesWhatCannotBeWaitedFor) {
    // Created signalled and auto-reset, so a failing call that used up the signal would show in
    // the final wait.
    HANDLE event = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE unwaitable = platform::RegisterHandle(std::make_shared<platform::KernelObject>());
    HANDLE closed = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(closed);
    struct Case {
        std::vector<HANDLE> handles;
        BOOL waitAll;
        DWORD error;
    };
    const Case cases[] = {
        {{event, closed}, FALSE, ERROR_INVALID_HANDLE},
        {{unwaitable}, FALSE, ERROR_INVALID_HANDLE},
        {{nullptr}, FALSE, ERROR_INVALID_HANDLE},
        {{}, FALSE, ERROR_INVALID_PARAMETER},
        {{event}, TRUE, ERROR_INVALID_PARAMETER},
        {std::vector<HANDLE>(MAXIMUM_WAIT_OBJECTS + 1, event), FALSE, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(
            WaitForMultipleObjects(static_cast<DWORD>(c.handles.size()), c.handles.data(), c.waitAll, 0),
            WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0); // none of the failures took the signal
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, u"named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    CloseHandle(event);
    CloseHandle(unwaitable);
}

TEST(Interlocked, OperationsReturnTheDevicesValues) {
    LONG v = 5;
    // Increment and decrement return the new value, while the exchange operations below return the
    // old one.
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, -4), 9);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 4), 5); // no match: unchanged
    EXPECT_EQ(v, 5);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 5), 5);
    EXPECT_EQ(v, 1);
    LONG top = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&top), static_cast<LONG>(0x80000000)); // wraps like the device

    LONG counter = 0;
    {
        std::vector<std::unique_ptr<WorkerThread>> adders;
        for (int t = 0; t < 4; ++t)
            adders.push_back(std::make_unique<WorkerThread>([&] {
                // Four threads add 10000 each to one plain LONG, so a lost update would leave the
                // total below 40000.
                for (int i = 0; i < 10000; ++i)
                    InterlockedIncrement(&counter);
                return 0u;
            }));
    }
    EXPECT_EQ(counter, 40000);
}

// The named-mutex tests start this test binary again as the partner process.
// The partner creates the mutex named by BRISVANE_MUTEX_PARTNER and passes when
// what it finds matches BRISVANE_MUTEX_EXPECT ("exists" or "new"). With
// BRISVANE_MUTEX_HOLD it then writes one byte to descriptor 3 and keeps the
// mutex until its standard input closes.
TEST(NamedMutexPartner, Run) {
    const char* name = std::getenv("BRISVANE_MUTEX_PARTNER");
    if (!name)
        GTEST_SKIP() << "started by the named-mutex tests only";
    HANDLE mutex = CreateMutex(nullptr, FALSE, platform::Utf8ToUtf16(name).c_str());
    ASSERT_NE(mutex, nullptr);
    // The handle is valid in both cases, so only the last error tells a new mutex from an existing
    // one.
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    EXPECT_EQ(existed, std::string(std::getenv("BRISVANE_MUTEX_EXPECT")) == "exists");
    if (std::getenv("BRISVANE_MUTEX_HOLD")) {
        char byte = 1, sink;
        // Must come after CreateMutex, because the parent takes this byte as proof that the mutex
        // is open.
        ASSERT_EQ(write(3, &byte, 1), 1);
        // Blocks until the parent closes its end of the pipe, when read returns 0. The mutex
        // handle stays open all that time.
        while (read(0, &sink, 1) > 0) {
        }
    }
}

// Runs the partner test in a child process. Call Passed() once for each object: it lets a held
// child go, collects it and reads its verdict.
class Partner {
public:
    // Starts the partner; with hold, returns once it holds the mutex.
    Partner(const testsupport::TempDevice& device, const std::string& name, bool expectExists, bool hold) {
        // The ready pipe carries one byte from child to parent. The stay pipe runs the other way
        // and carries no data; closing it is the signal.
        int ready[2], stay[2];
        // Close-on-exec keeps the original descriptors out of the child. If the child had its own
        // copy of the write end of stay, its read would never end.
        EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(stay, O_CLOEXEC), 0);
        std::vector<std::string> env;
        // Leaves out inherited variables that begin with the 9-character prefix, so a hold or
        // expect setting from outside cannot reach the child.
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, 9) != "BRISVANE_")
                env.emplace_back(*e);
        env.push_back("BRISVANE_ROOT=" + device.root().string());
        env.push_back("BRISVANE_MUTEX_PARTNER=" + name);
        env.push_back(std::string("BRISVANE_MUTEX_EXPECT=") + (expectExists ? "exists" : "new"));
        if (hold)
            env.push_back("BRISVANE_MUTEX_HOLD=1");
        std::vector<char*> envp;
        // The array points into the strings of env, so env must not change between here and the
        // spawn.
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe", filter = "--gtest_filter=NamedMutexPartner.Run";
        char* argv[] = {self.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates on descriptors 0 and 3 do not inherit close-on-exec, so they stay open in
        // the new program.
        posix_spawn_file_actions_adddup2(&actions, stay[0], 0);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0); // its test report
        EXPECT_EQ(posix_spawn(&m_pid, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends. If it kept ready[1], the read below would hang
        // instead of returning 0 when the child dies early.
        close(stay[0]);
        close(ready[1]);
        m_stay = stay[1];
        char byte;
        if (hold) {
            EXPECT_EQ(read(ready[0], &byte, 1), 1);
        }
        close(ready[0]);
    }

    // Lets it go and returns TRUE when it saw what it expected.
    bool Passed() {
        close(m_stay);
        int status = 0;
        waitpid(m_pid, &status, 0);
        // A child killed by a signal counts as failed, even though it has no exit code.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_stay = -1;
};

// The temporary root is part of the name, so tests with different roots do not meet on the same
// mutex.
std::string UniqueName(const testsupport::TempDevice& device) {
    return "\\Program Files/Brisvane/Brisvane.exe " + device.root().string();
}

TEST(NamedMutex, SecondCreatorInTheProcessGetsTheSameMutex) {
    testsupport::TempDevice device;
    std::u16string name = platform::Utf8ToUtf16(UniqueName(device));
    HANDLE first = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    WorkerThread other([&] { return WaitForSingleObject(second, 0); }); // owned through the first handle
    WaitForSingleObject(other, kSoon);
    DWORD result = 0;
    GetExitCodeThread(other, &result);
    EXPECT_EQ(result, WAIT_TIMEOUT);
    // Ownership taken through the first handle is given back through the second, as both refer to
    // one mutex.
    EXPECT_TRUE(ReleaseMutex(second));
    CloseHandle(first);
    CloseHandle(second);
    HANDLE again = CreateMutex(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS); // gone with its last handle
    CloseHandle(again);
}

TEST(NamedMutex, ExistsAcrossProcessesWhileAnyProcessHasItOpen) {
    testsupport::TempDevice device;
    std::string name = UniqueName(device);
    HANDLE mine = CreateMutex(nullptr, FALSE, platform::Utf8ToUtf16(name).c_str());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    EXPECT_TRUE(Partner(device, name, true, false).Passed());
    // The constructor returns only after the ready byte, so when mine is closed next, there is no
    // moment without an open handle.
    Partner holder(device, name, true, true); // a second start that keeps the mutex open
    CloseHandle(mine);
    EXPECT_TRUE(Partner(device, name, true, false).Passed()); // the holder still has it
    // Passed() waits for the holder to end, so its handle is gone before the last partner starts
    // and expects a new mutex.
    EXPECT_TRUE(holder.Passed());
    EXPECT_TRUE(Partner(device, name, false, false).Passed()); // nobody has it any more
}

} // namespace
