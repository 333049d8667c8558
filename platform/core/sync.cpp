/*
 * Builds events, mutexes, critical sections and waits on eventfd descriptors and host locks. Waits
 * on handles and on mutexes end in WaitOnObjects, which tries TryAcquire on each object and sleeps
 * on their descriptors between rounds. Events and mutexes change their state and descriptor
 * together under their own lock, so the descriptor is readable just while the object can be taken.
 * Named mutexes are also listed in a process-wide table, whose lock orders their creation against
 * their destruction. WaitWithLockReleased gives up all levels of a lock around a wait and takes
 * them back afterwards.
 */
#include "platform/core/sync.h"

#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/deadline.h"
#include "platform/core/eventfd.h"
#include "platform/core/handle.h"
#include "platform/core/named_lock.h"
#include "platform/core/thread.h"
#include "platform/core/utf8.h"

namespace platform {
namespace {

// Waits until one of the objects can be acquired. Its eventfd-style descriptors
// only say that an object may be signalled; TryAcquire decides.
DWORD WaitOnObjects(const std::vector<KernelObject*>& objects, DWORD timeoutMs, bool watchStop) {
    std::vector<pollfd> fds;
    for (KernelObject* object : objects) {
        int fd = object->WaitFd();
        if (fd < 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        fds.push_back({fd, POLLIN, 0});
    }
    // Made once, outside the loop, so that waking without acquiring anything does not restart the
    // timeout.
    Deadline deadline(timeoutMs);
    for (;;) {
        // Objects are tried before the time is checked, so a timeout of 0 still tests each once.
        // The lowest index wins, and the objects after it are left untouched.
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]->TryAcquire())
                return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        DWORD left = deadline.RemainingMs();
        if (left == 0)
            return WAIT_TIMEOUT;
        switch (WaitForDescriptors(fds, left, watchStop)) {
        case WaitOutcome::Stopped:
            SetLastError(ERROR_OPERATION_ABORTED);
            return WAIT_FAILED;
        case WaitOutcome::Failed:
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return WAIT_FAILED;
        default:
            // Another thread may have taken the object since the descriptor woke this one, so only
            // a new round can tell.
            break; // look again
        }
    }
}

// m_signalled is the real state and the descriptor mirrors it; m_lock covers both.
class EventObject final : public KernelObject {
public:
    EventObject(bool manualReset, bool initialState) : m_manualReset(manualReset) {
        if (initialState)
            SetSignal();
    }
    bool valid() const { return m_fd.valid(); }

    int WaitFd() override { return m_fd.fd(); }
    bool TryAcquire() override {
        std::lock_guard guard(m_lock);
        if (!m_signalled)
            return false;
        // An auto-reset event uses up its signal under the lock, so one signal lets one waiter
        // through. A manual one stays set for all.
        if (!m_manualReset) {
            m_signalled = false;
            m_fd.Clear();
        }
        return true;
    }

    bool SetSignal() override {
        std::lock_guard guard(m_lock);
        // Signals do not add up: setting an event twice before a wait still releases one waiter of
        // an auto-reset event.
        if (!m_signalled) {
            m_signalled = true;
            m_fd.Set();
        }
        return true;
    }
    bool ResetSignal() override {
        std::lock_guard guard(m_lock);
        if (m_signalled) {
            m_signalled = false;
            m_fd.Clear();
        }
        return true;
    }

private:
    const bool m_manualReset;
    std::mutex m_lock;
    bool m_signalled = false;
    EventFd m_fd;
};

// SetEvent and ResetEvent reach every kind of event (the socket layer's too).
BOOL Signal(HANDLE handle, bool set) {
    auto object = LookupHandle(handle);
    // An object that answers false is reported just like an unknown handle.
    if (object && (set ? object->SetSignal() : object->ResetSignal()))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

} // namespace

// A recursive mutex whose descriptor polls readable while nobody owns it. A
// named one also holds its name's lock file.
class MutexObject final : public KernelObject {
public:
    MutexObject(bool initialOwner, int lockFd = -1, std::string name = {})
        : m_lockFd(lockFd), m_name(std::move(name)) {
        if (initialOwner) {
            // The creating thread owns it at depth 1, and the descriptor stays unreadable until
            // that level is released.
            m_owner = GetCurrentThreadId();
            m_depth = 1;
        } else {
            m_free.Set();
        }
    }
    ~MutexObject() override;
    bool valid() const { return m_free.valid(); }

    int WaitFd() override { return m_free.fd(); }
    bool TryAcquire() override {
        DWORD self = GetCurrentThreadId();
        std::lock_guard guard(m_lock);
        // A free mutex is taken and its descriptor cleared; the owner only goes one level deeper.
        // The owner succeeds here before any polling, which matters because the descriptor stays
        // unreadable while it holds the mutex.
        if (m_owner == 0) {
            m_owner = self;
            m_free.Clear();
        } else if (m_owner != self) {
            return false;
        }
        ++m_depth;
        return true;
    }

    BOOL Lock(DWORD timeoutMs) {
        std::vector<KernelObject*> self{this};
        // Only a finite wait watches for a stop request; an infinite one passes false, and Retake
        // uses that form.
        return WaitOnObjects(self, timeoutMs, timeoutMs != INFINITE) == WAIT_OBJECT_0;
    }
    BOOL Release() {
        std::lock_guard guard(m_lock);
        if (m_owner != GetCurrentThreadId()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // Each acquisition needs its own release; only the last one wakes waiters.
        if (--m_depth == 0)
            SetFree();
        return TRUE;
    }
    // Returns the depth given up, or 0 when the caller is not the owner. Retake ignores 0, so the
    // pair also works around a lock that was not held.
    int ReleaseAll() {
        std::lock_guard guard(m_lock);
        if (m_owner != GetCurrentThreadId())
            return 0;
        int levels = m_depth;
        m_depth = 0;
        SetFree();
        return levels;
    }
    void Retake(int levels) {
        if (levels == 0)
            return;
        Lock(INFINITE);
        std::lock_guard guard(m_lock);
        // Lock took one level; restoring the count means that a thread that held three levels
        // still owes three releases.
        m_depth = levels;
    }

private:
    // The caller holds m_lock and has already brought m_depth to 0.
    void SetFree() {
        m_owner = 0;
        m_free.Set();
    }

    std::mutex m_lock;
    // Thread id of the owner, 0 while the mutex is free.
    DWORD m_owner = 0;
    int m_depth = 0;
    EventFd m_free;
    const int m_lockFd;
    const std::string m_name;
};

namespace {

// The named mutexes of this process, so that a second creator here gets the
// same object (flock would not tell two descriptors of one process apart).
struct NamedMutexes {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<MutexObject>> byName;
};

NamedMutexes& Named() {
    static NamedMutexes* named = new NamedMutexes; // outlives every handle
    return *named;
}

HANDLE CreateNamedMutex(bool initialOwner, const std::string& name) {
    auto& named = Named();
    for (;;) {
        // Held from the lookup to the insertion, so two threads cannot both create the same name.
        std::unique_lock guard(named.lock);
        auto it = named.byName.find(name);
        if (it != named.byName.end()) {
            if (auto existing = it->second.lock()) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return RegisterHandle(existing);
            }
            // Its last handle is closing: let it give up the lock file first.
            guard.unlock();
            std::this_thread::yield();
            continue;
        }
        bool existed = false;
        int fd = HoldNamedLock(name, &existed);
        if (fd < 0)
            return nullptr;
        // When the name already existed, initial ownership is not granted, and the last error
        // tells the caller so.
        auto mutex = std::make_shared<MutexObject>(initialOwner && !existed, fd, name);
        if (!mutex->valid()) {
            // The destructor takes the table lock itself, so resetting with it still held would
            // deadlock.
            guard.unlock();
            mutex.reset(); // gives the lock file up
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
            return nullptr;
        }
        named.byName.emplace(name, mutex);
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return RegisterHandle(mutex);
    }
}

std::shared_ptr<MutexObject> FindMutex(HANDLE handle) {
    auto mutex = LookupHandleAs<MutexObject>(handle);
    // A null result has already set the last error, so callers just return failure.
    if (!mutex)
        SetLastError(ERROR_INVALID_HANDLE);
    return mutex;
}

} // namespace

MutexObject::~MutexObject() {
    if (m_lockFd < 0)
        return;
    auto& named = Named();
    std::lock_guard guard(named.lock);
    // Closed under the table lock and before the entry goes, so a creator in this process that
    // finds no entry also finds the lock file given up.
    close(m_lockFd);
    auto it = named.byName.find(m_name);
    // A mutex that failed its validity check was never listed; another thread may have entered a
    // live one under the same name, which must stay.
    if (it != named.byName.end() && it->second.expired())
        named.byName.erase(it);
}

DWORD WaitWithLockReleased(CSyncObject& lock, HANDLE object, DWORD timeoutMs) {
    // Releasing and waiting are two steps, but an event set in between stays signalled until it is
    // acquired or reset.
    int levels = lock.ReleaseAllLevels();
    DWORD result = WaitForSingleObject(object, timeoutMs);
    // Saved because retaking the lock may change the last error, which belongs to the wait.
    DWORD error = GetLastError();
    lock.RetakeLevels(levels);
    SetLastError(error);
    return result;
}

} // namespace platform

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCTSTR lpName) {
    // An empty name counts as no name; a real one is refused.
    if (lpName && *lpName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto event = std::make_shared<platform::EventObject>(bManualReset, bInitialState);
    if (!event->valid()) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    return platform::RegisterHandle(event);
}

BOOL SetEvent(HANDLE hEvent) { return platform::Signal(hEvent, true); }

BOOL ResetEvent(HANDLE hEvent) { return platform::Signal(hEvent, false); }

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCTSTR lpName) {
    if (lpName && *lpName)
        return platform::CreateNamedMutex(bInitialOwner, platform::Utf16ToUtf8(lpName));
    auto mutex = std::make_shared<platform::MutexObject>(bInitialOwner);
    if (!mutex->valid()) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    return platform::RegisterHandle(mutex);
}

BOOL ReleaseMutex(HANDLE hMutex) {
    auto mutex = platform::FindMutex(hMutex);
    return mutex ? mutex->Release() : FALSE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    // Waiting for all objects at once is refused as a bad parameter.
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles || bWaitAll) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<platform::KernelObject>> held; // alive for the whole wait
    std::vector<platform::KernelObject*> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        // Every handle is resolved before waiting, so one bad handle fails the call without
        // acquiring anything.
        auto object = platform::LookupHandle(lpHandles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(object.get());
        held.push_back(std::move(object));
    }
    return platform::WaitOnObjects(objects, dwMilliseconds, true);
}

CSyncObject::~CSyncObject() {
    if (m_hObject)
        CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD dwTimeout) { return WaitForSingleObject(m_hObject, dwTimeout) == WAIT_OBJECT_0; }

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute) {
    // The two flags change places: CreateEvent takes the reset mode first and the initial state
    // second.
    m_hObject = CreateEvent(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName);
}

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute) {
    m_hObject = CreateMutex(lpsaAttribute, bInitiallyOwn, lpszName);
    // The direct reference spares Lock and Unlock a handle lookup. If it is empty, they return
    // FALSE.
    m_mutex = platform::LookupHandleAs<platform::MutexObject>(m_hObject);
}

// Goes to the mutex itself instead of WaitForSingleObject, so an infinite wait here does not watch
// for a stop.
BOOL CMutex::Lock(DWORD dwTimeout) { return m_mutex ? m_mutex->Lock(dwTimeout) : FALSE; }

BOOL CMutex::Unlock() { return m_mutex ? m_mutex->Release() : FALSE; }

int CMutex::ReleaseAllLevels() { return m_mutex ? m_mutex->ReleaseAll() : 0; }

void CMutex::RetakeLevels(int levels) {
    if (m_mutex)
        m_mutex->Retake(levels);
}

BOOL CCriticalSection::Lock() {
    DWORD self = GetCurrentThreadId();
    // Reading the owner without the lock is enough: it can equal this thread's id only if this
    // thread stored it. m_depth is changed by the owner alone.
    if (m_owner.load() != self) {
        m_lock.lock();
        m_owner = self;
    }
    ++m_depth;
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD dwTimeout) {
    // A nested call must not reach try_lock_for, since the thread already holds m_lock.
    if (dwTimeout == INFINITE || m_owner.load() == GetCurrentThreadId())
        return Lock();
    if (!m_lock.try_lock_for(std::chrono::milliseconds(dwTimeout)))
        return FALSE;
    m_owner = GetCurrentThreadId();
    ++m_depth;
    return TRUE;
}

BOOL CCriticalSection::Unlock() {
    if (m_owner.load() != GetCurrentThreadId())
        return FALSE;
    if (--m_depth == 0) {
        // Cleared before unlocking; afterwards another thread may have stored its own id, which
        // this would wipe out.
        m_owner = 0;
        m_lock.unlock();
    }
    return TRUE;
}

int CCriticalSection::ReleaseAllLevels() {
    if (m_owner.load() != GetCurrentThreadId())
        return 0;
    int levels = m_depth;
    // One level is left so that a single Unlock performs the real release.
    m_depth = 1;
    Unlock();
    return levels;
}

void CCriticalSection::RetakeLevels(int levels) {
    if (levels == 0)
        return;
    Lock();
    m_depth = levels;
}

// Keeps a plain pointer, so the object must outlive this guard.
CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock) : m_pObject(pObject) {
    if (bInitialLock)
        Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD dwTimeOut) {
    // Locking again while acquired adds no level, so one Unlock balances any number of calls.
    if (!m_bAcquired)
        m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
    // If the object refuses to unlock, the guard stays acquired and the result is FALSE. With
    // nothing held, the result is TRUE.
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}
