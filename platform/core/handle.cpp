#include "platform/core/handle.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handle values grow and are never reused, so a stale handle cannot reach a
    // newer object. They start high so that they never look like small numbers.
    std::uintptr_t next = 0x10000;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable; // lives until the process ends
    return *table;
}

} // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
    if (!object)
        return nullptr;
    auto& t = Table();
    std::lock_guard guard(t.lock);
    std::uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

BOOL ReleaseHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    {
        auto& t = Table();
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        t.objects.erase(it);
    }
    object->OnHandleClosed();
    return TRUE;
}

size_t CountHandles() {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    return t.objects.size();
}

} // namespace platform

BOOL CloseHandle(HANDLE handle) { return platform::ReleaseHandle(handle); }
