// Synchronisation: events, mutexes (recursive, timed, named for the
// single-instance guard), critical sections, the class library's lock classes,
// the waits on kernel objects and the interlocked operations.
//
// Waits (WaitForSingleObject, WaitForMultipleObjects, event locks, mutex locks
// with a time limit) return early with WAIT_FAILED and ERROR_OPERATION_ABORTED
// (or FALSE) when the waiting thread is asked to stop. A lock taken without
// time limit is never cut short: the code after it relies on holding it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/core/handle.h"
#include "platform/core/types.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Events are unnamed; a name fails with ERROR_NOT_SUPPORTED.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                   LPCTSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// A recursive mutex. A named one is known to every process of the user on the
// same device root: when a mutex of that name already exists, here or in
// another process, the handle refers to it and GetLastError() is
// ERROR_ALREADY_EXISTS. Across processes only the name's existence is shared
// (it lasts while any process has it open); ownership is per process.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCTSTR lpName);
// FALSE with ERROR_NOT_OWNER when the current thread does not own the mutex.
BOOL ReleaseMutex(HANDLE hMutex);

// Waits for any kernel object (event, mutex, thread, socket event): a signalled
// event or ended thread, or a mutex that is free or owned by the current
// thread (which then owns it once more). WAIT_OBJECT_0 + the lowest index that
// is signalled, WAIT_TIMEOUT, or WAIT_FAILED (invalid or unwaitable handle,
// stop request). Waiting for all at once is not supported.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

namespace platform {
class MutexObject;
}
class CSyncObject;

namespace platform {
// For a recursive lock held by the current thread, at any depth: releases every
// level, waits for `object` as WaitForSingleObject does, then takes the lock
// back (without time limit) at the depth it had. Used where a thread that holds
// the lock must wait for another thread that needs it.
DWORD WaitWithLockReleased(CSyncObject& lock, HANDLE object, DWORD timeoutMs);
} // namespace platform

class CSyncObject {
public:
    virtual ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    // TRUE when the object was acquired within the time-out.
    virtual BOOL Lock(DWORD dwTimeout = INFINITE);
    virtual BOOL Unlock() = 0;
    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;

protected:
    CSyncObject() = default;

private:
    friend DWORD platform::WaitWithLockReleased(CSyncObject&, HANDLE, DWORD);
    // Releases every level the current thread holds and returns how many.
    virtual int ReleaseAllLevels() { return 0; }
    virtual void RetakeLevels(int) {}
};

class CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCTSTR lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
    BOOL SetEvent() { return ::SetEvent(m_hObject); }
    BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
    BOOL Unlock() override { return TRUE; }
};

class CMutex : public CSyncObject {
public:
    explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCTSTR lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
    BOOL Lock(DWORD dwTimeout = INFINITE) override;
    BOOL Unlock() override;

private:
    int ReleaseAllLevels() override;
    void RetakeLevels(int levels) override;

    std::shared_ptr<platform::MutexObject> m_mutex;
};

// A recursive lock within the process. Not a kernel object (m_hObject is NULL).
// A time-out other than INFINITE is honoured, but not cut short by a stop
// request.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    BOOL Lock();
    BOOL Lock(DWORD dwTimeout) override;
    BOOL Unlock() override;

private:
    int ReleaseAllLevels() override;
    void RetakeLevels(int levels) override;

    std::timed_mutex m_lock;
    std::atomic<DWORD> m_owner{0};
    int m_depth = 0; // touched only by the owner
};

// Holds an object for a scope: unlocks in the destructor when still locked.
// Lock on an object this lock already holds does nothing and returns TRUE.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD dwTimeOut = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() const { return m_bAcquired; }

private:
    CSyncObject* m_pObject;
    BOOL m_bAcquired = FALSE;
};

// Atomic operations on 32-bit values; each returns what its name says the
// device's returns (the new value for increment and decrement, the old one for
// the others).
inline LONG InterlockedIncrement(LONG volatile* lpAddend) {
    return __atomic_add_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* lpAddend) {
    return __atomic_sub_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* Target, LONG Value) {
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comparand) {
    __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comparand; // the old value, whether or not it was replaced
}
