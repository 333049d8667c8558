// The registry store of the current device root: its tree, its file and the
// open key handles, behind one lock.
#pragma once

#include <memory>
#include <mutex>

#include "platform/registry/registry.h"
#include "platform/registry/tree.h"

namespace platform::registry {

// Holds the store's lock for one registry call. On entry the store follows the
// device root: when the root has changed since the last call, the old store is
// written to its file and the new root's store is loaded.
class Session {
public:
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The key behind a handle (a predefined root or an open key), or null with
    // ERROR_INVALID_HANDLE (also for a handle from an earlier device root) or
    // ERROR_KEY_DELETED.
    std::shared_ptr<Key> Resolve(HKEY handle, LONG* error);

    // A new handle on the key; changed says the key was just created.
    HKEY Open(std::shared_ptr<Key> key, bool changed);
    LONG Close(HKEY handle);

    // Records a change made through the handle. A predefined root has no close
    // to wait for, so its changes are written at once.
    void Changed(HKEY handle);
    // Writes the file when anything has changed; ERROR_WRITE_FAULT when it
    // cannot be written (the changes stay pending).
    LONG Flush();

    // Refreshes what the store answers from the host (the clock's offset)
    // before the key's values are read.
    void BeforeRead(Key& key);

private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace platform::registry
