/*
 * Creates, removes, moves and copies entries and reports attributes and free space, after turning
 * device paths into host paths. Calls that change something hold the file-system lock from the
 * lookup to the host call, so their checks for open files still hold when the change is made.
 * Copying content is the exception: it fills a twin with the lock released, and PlaceTwin then
 * looks the target up and checks it afresh under the lock.
 */
#include "platform/fs/folder.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/core/utf8.h"
#include "platform/fs/copy.h"
#include "platform/fs/file.h"
#include "platform/fs/file_info.h"
#include "platform/fs/host_error.h"
#include "platform/fs/path.h"

namespace platform::fs {
namespace {

using Lock = std::unique_lock<std::recursive_mutex>;

std::optional<ResolvedPath> Resolve(LPCTSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return ResolvePath(path);
}

bool IsRoot(const ResolvedPath& path) { return path.isDeviceRoot || path.isCardRoot; }

// Asked separately because rename and unlink need write permission on the parent folder, not on
// the file, and would let a read-only file go.
bool NotWritable(const ResolvedPath& path) { return ::access(path.host.c_str(), W_OK) != 0; }

// May this existing file or folder be renamed or deleted now?
BOOL CheckSource(const ResolvedPath& source) {
    // Existence comes first, since `st` is valid only for an existing entry and the open-file test
    // below reads it.
    if (!source.exists)
        return Fail(ERROR_FILE_NOT_FOUND);
    if (IsRoot(source))
        return Fail(ERROR_ACCESS_DENIED);
    if (source.trailingSeparator && !source.isFolder)
        return Fail(ERROR_INVALID_NAME);
    // A folder is tested for open files at any depth below it, a file only for itself.
    bool open = source.isFolder ? HoldsOpenFiles(IdOf(source.st)) : IsOpen(IdOf(source.st));
    return open ? Fail(ERROR_SHARING_VIOLATION) : TRUE;
}

// May a file take the place of `target`?
BOOL CheckTarget(const ResolvedPath& target, bool replace) {
    // Refused even when nothing exists there, so "\New\" cannot be the target of a move or copy.
    if (target.trailingSeparator)
        return Fail(ERROR_INVALID_NAME);
    if (!target.exists)
        return TRUE;
    if (!replace)
        return Fail(ERROR_ALREADY_EXISTS);
    if (target.isFolder || IsRoot(target) || NotWritable(target))
        return Fail(ERROR_ACCESS_DENIED);
    return IsOpen(IdOf(target.st)) ? Fail(ERROR_SHARING_VIOLATION) : TRUE;
}

// Renames a twin made without the lock into the target's place, after
// checking the target again as it is now.
BOOL PlaceTwin(const std::filesystem::path& twin, LPCTSTR target, bool replace) {
    // Call with the lock held. The caller's earlier check is stale once the lock has been
    // released: a target created meanwhile must still fail with ERROR_ALREADY_EXISTS when
    // `replace` is false.
    std::optional<ResolvedPath> now = ResolvePath(target);
    BOOL ok = now && CheckTarget(*now, replace) && RenameEntry(twin, now->host, replace);
    if (!ok) {
        // Keeps the reason for the failure across the removal of the twin.
        DWORD error = GetLastError();
        ::unlink(twin.c_str());
        SetLastError(error);
    }
    return ok;
}

// A file moved to another host file system: copied into a twin beside the
// target without the lock (the source stays open for reading meanwhile, so
// nobody writes, deletes or moves it), flushed and checked, renamed into place
// and only then deleted at its old place.
BOOL MoveAcrossDevices(Lock& lock, const ResolvedPath& source, const ResolvedPath& target, LPCTSTR newName,
                       bool replace) {
    if (source.isFolder)
        return Fail(ERROR_NOT_SAME_DEVICE);
    auto reader = OpenFile(source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!reader)
        return FALSE;
    lock.unlock();
    std::optional<std::filesystem::path> twin = CopyToTwin(*reader, target.host.parent_path(), true);
    // The lock is taken back before the reader closes, which leaves no gap for another thread to
    // open the source for writing. With this reader gone, IsOpen reports other users only, and one
    // of them is enough to stop the move.
    lock.lock();
    reader.reset();
    if (!twin)
        return FALSE;
    if (IsOpen(IdOf(source.st))) {
        ::unlink(twin->c_str());
        return Fail(ERROR_SHARING_VIOLATION);
    }
    if (!PlaceTwin(*twin, newName, replace))
        return FALSE;
    // The source goes last, so a failure here leaves the file in both places instead of losing it.
    return ::unlink(source.host.c_str()) == 0 ? TRUE : FailWithErrno();
}

} // namespace
} // namespace platform::fs

using namespace platform::fs;

BOOL CreateDirectory(LPCTSTR pathName, LPSECURITY_ATTRIBUTES) {
    std::lock_guard guard(FileSystemLock());
    auto path = Resolve(pathName);
    if (!path)
        return FALSE;
    if (path->exists)
        return Fail(ERROR_ALREADY_EXISTS);
    return ::mkdir(path->host.c_str(), 0777) == 0 ? TRUE : FailWithErrno();
}

BOOL RemoveDirectory(LPCTSTR pathName) {
    std::lock_guard guard(FileSystemLock());
    auto path = Resolve(pathName);
    if (!path)
        return FALSE;
    if (path->exists && !path->isFolder)
        return Fail(ERROR_DIRECTORY);
    if (!CheckSource(*path))
        return FALSE;
    if (::rmdir(path->host.c_str()) == 0)
        return TRUE;
    // POSIX lets rmdir report a folder that still has entries as EEXIST or ENOTEMPTY.
    // ErrorFromErrno would turn the first into ERROR_ALREADY_EXISTS, so it is caught here.
    return errno == EEXIST ? Fail(ERROR_DIR_NOT_EMPTY) : FailWithErrno();
}

BOOL DeleteFile(LPCTSTR fileName) {
    std::lock_guard guard(FileSystemLock());
    auto path = Resolve(fileName);
    if (!path || !CheckSource(*path))
        return FALSE;
    // CheckSource has already run, so a read-only file that is open reports the sharing violation,
    // not the denied access.
    if (path->isFolder || NotWritable(*path))
        return Fail(ERROR_ACCESS_DENIED);
    return ::unlink(path->host.c_str()) == 0 ? TRUE : FailWithErrno();
}

BOOL MoveFile(LPCTSTR existingFileName, LPCTSTR newFileName) {
    return MoveFileEx(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileEx(LPCTSTR existingFileName, LPCTSTR newFileName, DWORD flags) {
    if (flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        return Fail(ERROR_INVALID_PARAMETER);
    bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    Lock lock(FileSystemLock());
    auto source = Resolve(existingFileName);
    if (!source || !CheckSource(*source))
        return FALSE;
    auto target = Resolve(newFileName);
    if (!target)
        return FALSE;
    // Lookup ignores case, so moving "\a.txt" to "\A.txt" can find the source itself as the
    // target, which CheckTarget would refuse as existing when `replace` is false. The wanted
    // spelling survives in `name`, from which the new host path is built.
    if (target->exists && IdOf(target->st) == IdOf(source->st)) {
        // The same entry: at most a change of case.
        std::filesystem::path renamed = target->host.parent_path() / platform::Utf16ToUtf8(target->name);
        return renamed == source->host ? TRUE : RenameEntry(source->host, renamed, true);
    }
    // A folder never takes the place of an existing entry. Without `replace`, CheckTarget answers
    // with ERROR_ALREADY_EXISTS instead.
    if (replace && source->isFolder && target->exists)
        return Fail(ERROR_ACCESS_DENIED);
    if (!CheckTarget(*target, replace))
        return FALSE;
    if (RenameEntry(source->host, target->host, replace))
        return TRUE;
    // Only a rename across host file systems goes on to the copy; other errors stand as
    // RenameEntry left them.
    if (GetLastError() != ERROR_NOT_SAME_DEVICE || !(flags & MOVEFILE_COPY_ALLOWED))
        return FALSE;
    return MoveAcrossDevices(lock, *source, *target, newFileName, replace);
}

BOOL CopyFile(LPCTSTR existingFileName, LPCTSTR newFileName, BOOL failIfExists) {
    bool replace = !failIfExists;
    Lock lock(FileSystemLock());
    auto source = Resolve(existingFileName);
    if (!source)
        return FALSE;
    // CheckSource is not used because a copy leaves its source in place; whether a file that is
    // already open may be read is left to OpenFile and the share mode passed to it.
    if (!source->exists)
        return Fail(ERROR_FILE_NOT_FOUND);
    auto target = Resolve(newFileName);
    if (!target)
        return FALSE;
    if (target->exists && source->exists && IdOf(target->st) == IdOf(source->st))
        return Fail(ERROR_SHARING_VIOLATION);
    // CheckTarget and PlaceTwin report an existing target with the code that moves use; a copy
    // translates it to ERROR_FILE_EXISTS, here and at the end.
    if (!CheckTarget(*target, replace))
        return GetLastError() == ERROR_ALREADY_EXISTS ? Fail(ERROR_FILE_EXISTS) : FALSE;
    auto reader = OpenFile(*source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!reader)
        return FALSE;
    lock.unlock();
    std::optional<std::filesystem::path> twin = CopyToTwin(*reader, target->host.parent_path(), false);
    // Unlike in a move, the reader may close before the lock is back, since the source is not
    // deleted afterwards.
    reader.reset();
    lock.lock();
    if (!twin)
        return FALSE;
    if (PlaceTwin(*twin, newFileName, replace))
        return TRUE;
    return GetLastError() == ERROR_ALREADY_EXISTS ? Fail(ERROR_FILE_EXISTS) : FALSE;
}

DWORD GetFileAttributes(LPCTSTR fileName) {
    auto path = Resolve(fileName);
    if (!path)
        return INVALID_FILE_ATTRIBUTES;
    if (!path->exists || (path->trailingSeparator && !path->isFolder)) {
        SetLastError(path->exists ? ERROR_INVALID_NAME : ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    auto info = DescribeEntry(path->host, path->name, path->isCardRoot);
    if (!info) {
        FailWithErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return info->attributes;
}

BOOL GetDiskFreeSpaceEx(LPCTSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                        ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes) {
    auto path = Resolve(directoryName ? directoryName : u"\\");
    if (!path)
        return FALSE;
    if (!path->exists)
        return Fail(ERROR_PATH_NOT_FOUND);
    struct statvfs vfs;
    if (::statvfs(path->host.c_str(), &vfs) != 0)
        return FailWithErrno();
    // Block counts are in units of f_frsize. Widening before the product matters: 1,048,576 blocks
    // of 4096 bytes make 2^32, one more than 32 bits can hold.
    auto bytes = [&](fsblkcnt_t blocks) { return static_cast<ULONGLONG>(blocks) * vfs.f_frsize; };
    // f_bavail leaves out the blocks reserved for privileged users, which f_bfree includes.
    if (freeBytesAvailableToCaller)
        freeBytesAvailableToCaller->QuadPart = bytes(vfs.f_bavail);
    if (totalNumberOfBytes)
        totalNumberOfBytes->QuadPart = bytes(vfs.f_blocks);
    if (totalNumberOfFreeBytes)
        totalNumberOfFreeBytes->QuadPart = bytes(vfs.f_bfree);
    return TRUE;
}
