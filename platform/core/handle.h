// The table of kernel objects behind HANDLE values (files, events, mutexes,
// threads, finds, sockets' events, ...). A handle keeps its object alive; the
// object dies with its last handle and its last user.
#pragma once

#include <memory>

#include "platform/core/types.h"

namespace platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // Waiting. An object that can be waited on returns a descriptor that polls
    // readable whenever the object may be signalled; TryAcquire then takes the
    // signal if it is really there (resets an auto-reset event, owns a mutex).
    virtual int WaitFd() { return -1; }
    virtual bool TryAcquire() { return false; }

    // Events: what SetEvent and ResetEvent do to the object. Every kind of
    // event implements them (the platform's events, the socket layer's
    // WSAEVENTs), so that either call works on any event handle and the socket
    // layer can signal any event a socket is selected onto. FALSE when the
    // object is no event.
    virtual bool SetSignal() { return false; }
    virtual bool ResetSignal() { return false; }

    // Called when a handle to the object is closed.
    virtual void OnHandleClosed() {}
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes the handle; FALSE with ERROR_INVALID_HANDLE when it is not one.
BOOL ReleaseHandle(HANDLE handle);
// Live handles, for leak tests.
size_t CountHandles();

} // namespace platform

BOOL CloseHandle(HANDLE handle);
