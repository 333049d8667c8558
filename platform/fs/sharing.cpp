/*
 * Keeps the set of open files against which opens, moves and deletes are checked. A SharingRecord
 * enters the set when constructed and leaves when destroyed. The queries walk the set without
 * locking, so the caller must hold FileSystemLock across both the query and the action that relies
 * on it.
 */
#include "platform/fs/sharing.h"

#include <unordered_set>

#include "platform/fs/file.h"

namespace platform::fs {
namespace {

std::unordered_set<const SharingRecord*>& OpenRecords() {
    static auto* records = new std::unordered_set<const SharingRecord*>; // lives until the process ends
    return *records;
}

// Access that the other side's share mode must allow.
bool Allows(DWORD share, DWORD access) {
    return (!(access & GENERIC_READ) || (share & FILE_SHARE_READ)) &&
           (!(access & GENERIC_WRITE) || (share & FILE_SHARE_WRITE));
}

} // namespace

std::recursive_mutex& FileSystemLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

SharingRecord::SharingRecord(FileId id_, DWORD access_, DWORD share_, std::filesystem::path host_)
    : id(id_), access(access_), share(share_), host(std::move(host_)) {
    // The lock is recursive, so a thread that already holds it can create and destroy records.
    std::lock_guard guard(FileSystemLock());
    OpenRecords().insert(this);
}

SharingRecord::~SharingRecord() {
    std::lock_guard guard(FileSystemLock());
    OpenRecords().erase(this);
}

bool SharingConflict(FileId id, DWORD access, DWORD share) {
    // Both sides must agree: a reader sharing only reads blocks a new writer, and a newcomer that
    // does not share writing is blocked by an existing writer.
    for (const SharingRecord* open : OpenRecords())
        if (open->id == id && (!Allows(open->share, access) || !Allows(share, open->access)))
            return true;
    return false;
}

bool IsOpen(FileId id) {
    for (const SharingRecord* open : OpenRecords())
        if (open->id == id)
            return true;
    return false;
}

bool HoldsOpenFiles(FileId folder) {
    for (const SharingRecord* open : OpenRecords()) {
        // Climbs from each open file through its parents up to the root. Folders are compared by
        // id, not by text, so another path to the same folder still matches.
        for (std::filesystem::path p = open->host; p.has_relative_path();) {
            p = p.parent_path();
            struct stat st;
            if (::stat(p.c_str(), &st) == 0 && IdOf(st) == folder)
                return true;
        }
    }
    return false;
}

} // namespace platform::fs
