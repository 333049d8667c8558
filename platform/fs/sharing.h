// The device's sharing rules within the process: every open handle records
// its access and share mode here, and opens, deletes and moves that would
// conflict with an open handle are refused with ERROR_SHARING_VIOLATION.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <mutex>

#include "platform/core/types.h"

namespace platform::fs {

// Held across every check-then-act on names and open files, so that a check
// and the change it allows are one step for the rest of the process.
std::recursive_mutex& FileSystemLock();

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};
inline FileId IdOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// One open handle's entry; it leaves the table when destroyed.
class SharingRecord {
public:
    SharingRecord(FileId id, DWORD access, DWORD share, std::filesystem::path host);
    ~SharingRecord();
    SharingRecord(const SharingRecord&) = delete;
    SharingRecord& operator=(const SharingRecord&) = delete;

    const FileId id;
    const DWORD access;
    const DWORD share;
    const std::filesystem::path host;
};

// With the lock held: would a new open of `id` with this access and share
// mode conflict with a handle that is open now?
bool SharingConflict(FileId id, DWORD access, DWORD share);
bool IsOpen(FileId id);
// Is any file below this folder open?
bool HoldsOpenFiles(FileId folder);

} // namespace platform::fs
