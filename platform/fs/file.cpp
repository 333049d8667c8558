/*
 * Implements the file handle calls over host descriptors. CreateFile resolves the name, OpenFile
 * applies disposition and sharing and builds a FileObject, and the handle table takes it. The
 * later calls look the object up again; the shared pointer they hold keeps the descriptor open
 * until the call ends, even if the handle is closed meanwhile. FileObject does its own access
 * checks and reports failures through the last error, which also carries extra news on success, so
 * it must survive until the caller reads it.
 */
#include "platform/fs/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <limits>

#include "platform/fs/file_info.h"
#include "platform/fs/file_object.h"
#include "platform/fs/host_error.h"

namespace platform::fs {
namespace {

// The device has no file-size signal: a write beyond a host limit on file
// sizes fails with ERROR_DISK_FULL instead of ending the process.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    // The signal setting belongs to the whole process, so once is enough. With the signal ignored,
    // the write itself fails with EFBIG.
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

std::shared_ptr<FileObject> Refuse(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace

FileObject::FileObject(int fd, DWORD access, std::unique_ptr<SharingRecord> record)
    : m_fd(fd), m_access(access), m_record(std::move(record)) {}

// Members are destroyed after this body, so the sharing record outlasts the descriptor.
FileObject::~FileObject() { ::close(m_fd); }

// Loops until the request is filled or the file ends, because the host may return less. Asking for
// 100 bytes with 60 left reads 60, then 0, and returns TRUE with read at 60. After a failure, read
// still holds what arrived before it.
BOOL FileObject::Read(void* buffer, DWORD size, DWORD& read) {
    read = 0;
    if (!(m_access & GENERIC_READ))
        return Fail(ERROR_ACCESS_DENIED);
    auto* out = static_cast<char*>(buffer);
    while (read < size) {
        ssize_t n = ::read(m_fd, out + read, size - read);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FailWithErrno(ERROR_READ_FAULT);
        if (n == 0)
            break;
        read += static_cast<DWORD>(n);
    }
    return TRUE;
}

// Goes on after a partial write. When the disk fills up, the first pass may store a part and the
// next one fails, so written tells the caller how much got there.
BOOL FileObject::Write(const void* buffer, DWORD size, DWORD& written) {
    written = 0;
    if (!(m_access & GENERIC_WRITE))
        return Fail(ERROR_ACCESS_DENIED);
    const auto* in = static_cast<const char*>(buffer);
    while (written < size) {
        ssize_t n = ::write(m_fd, in + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? Fail(ERROR_DISK_FULL) : FailWithErrno(ERROR_WRITE_FAULT);
        written += static_cast<DWORD>(n);
    }
    return TRUE;
}

// Works out and checks the whole target before moving, so a refused seek leaves the position where
// it was.
std::optional<std::uint64_t> FileObject::Seek(std::int64_t distance, DWORD method, std::uint64_t limit) {
    std::int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = ::lseek(m_fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        std::optional<std::uint64_t> size = Size();
        if (!size)
            return std::nullopt;
        base = static_cast<std::int64_t>(*size);
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    // Only a failed lseek makes the base negative, and its errno is still in place here.
    if (base < 0) {
        FailWithErrno();
        return std::nullopt;
    }
    // The base is not negative, so only a positive distance can overflow. Subtracting from the
    // maximum tests this without overflowing itself.
    if (distance > 0 && base > std::numeric_limits<std::int64_t>::max() - distance) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    std::int64_t target = base + distance;
    // From base 10 a distance of -20 gives -10, a negative seek; a target above the limit is an
    // invalid parameter instead.
    if (target < 0 || static_cast<std::uint64_t>(target) > limit) {
        SetLastError(target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    off_t position = ::lseek(m_fd, target, SEEK_SET);
    if (position < 0) {
        FailWithErrno();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(position);
}

std::optional<std::uint64_t> FileObject::Size() const {
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        FailWithErrno();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

BOOL FileObject::SetEnd() {
    if (!(m_access & GENERIC_WRITE))
        return Fail(ERROR_ACCESS_DENIED);
    // The current position becomes the size: a position past the end grows the file with zeros,
    // and the position itself stays.
    off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(m_fd, position) != 0)
        return FailWithErrno(ERROR_WRITE_FAULT);
    return TRUE;
}

BOOL FileObject::Flush() {
    if (!(m_access & GENERIC_WRITE))
        return Fail(ERROR_ACCESS_DENIED);
    return ::fsync(m_fd) == 0 ? TRUE : FailWithErrno(ERROR_WRITE_FAULT);
}

std::shared_ptr<FileObject> OpenFile(const ResolvedPath& path, DWORD access, DWORD share, DWORD disposition) {
    IgnoreFileSizeSignal();
    // Other access bits are dropped. With neither bit set the open still works, but the object
    // then refuses reads and writes.
    access &= GENERIC_READ | GENERIC_WRITE;
    // The range test relies on the five dispositions being numbered 1 to 5 without gaps.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)))
        return Refuse(ERROR_INVALID_PARAMETER);
    if (path.isFolder || path.isDeviceRoot || path.isCardRoot)
        return Refuse(ERROR_ACCESS_DENIED);
    if (path.trailingSeparator)
        return Refuse(ERROR_INVALID_NAME);

    // CreateFile already holds this lock when it calls here, so the same thread must be able to
    // take it twice.
    std::lock_guard guard(FileSystemLock());
    bool truncate = false;
    int flags = O_CLOEXEC;
    if (path.exists) {
        if (disposition == CREATE_NEW)
            return Refuse(ERROR_FILE_EXISTS);
        // Checked before the host open, because O_TRUNC would empty a file that another handle has
        // claimed.
        if (SharingConflict(IdOf(path.st), access, share))
            return Refuse(ERROR_SHARING_VIOLATION);
        truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
        if (truncate)
            flags |= O_TRUNC;
    } else {
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)
            return Refuse(ERROR_FILE_NOT_FOUND);
        // O_EXCL covers a file that another process creates after the path was resolved: the open
        // fails rather than taking it over unnoticed, for OPEN_ALWAYS too.
        flags |= O_CREAT | O_EXCL;
    }
    // Truncating needs a writable descriptor even when only GENERIC_READ was asked for. The
    // descriptor may thus allow more than the caller requested; m_access enforces the narrower
    // rights.
    flags |= ((access & GENERIC_WRITE) || truncate) ? O_RDWR : O_RDONLY;
    int fd = ::open(path.host.c_str(), flags, 0666);
    if (fd < 0)
        return Refuse(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Refuse(ERROR_ACCESS_DENIED);
    }
    // The identity comes from the open descriptor, since a file just created had none when its
    // path was resolved.
    auto record = std::make_unique<SharingRecord>(IdOf(st), access, share, path.host);
    auto file = std::make_shared<FileObject>(fd, access, std::move(record));
    // OPEN_EXISTING and TRUNCATE_EXISTING also need an existing file, but they report plain
    // success.
    bool found = path.exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(found ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return file;
}

std::shared_ptr<FileObject> FileFromHandle(HANDLE handle) {
    auto file = LookupHandleAs<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

} // namespace platform::fs

using platform::fs::Fail;
using platform::fs::FileFromHandle;

namespace {

// A 64-bit result in the 32-bit form: the low part returned, the high part
// stored where asked. A low part that looks like the failure value comes with
// NO_ERROR, so callers can tell it from one.
template <class High> DWORD LowAndHigh(std::uint64_t value, High* high) {
    // 0x100000005 gives high 1 and low 5. Without a place for the high part, it is dropped.
    if (high)
        *high = static_cast<High>(value >> 32);
    DWORD low = static_cast<DWORD>(value);
    if (low == 0xFFFFFFFF)
        SetLastError(NO_ERROR);
    return low;
}

// ReadFile and WriteFile: one transfer with its checks and its count.
template <class Buffer>
BOOL Transfer(HANDLE handle, Buffer buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped,
              BOOL (platform::fs::FileObject::*transfer)(Buffer, DWORD, DWORD&)) {
    // Cleared first, so calls refused before the transfer report 0 bytes.
    if (done)
        *done = 0;
    // A null buffer is accepted for a transfer of 0 bytes.
    if (overlapped || (!buffer && size))
        return Fail(ERROR_INVALID_PARAMETER);
    auto file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    DWORD count = 0;
    BOOL ok = ((*file).*transfer)(buffer, size, count);
    // Stored on failure as well, so a write that stopped halfway still reports its count.
    if (done)
        *done = count;
    return ok;
}

} // namespace

HANDLE CreateFile(LPCTSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                  DWORD creationDisposition, DWORD, HANDLE) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Held from resolving to opening, so that no other holder of the lock can change the names in
    // between and make the resolved state stale.
    std::lock_guard guard(platform::fs::FileSystemLock());
    auto path = platform::fs::ResolvePath(fileName);
    if (!path)
        return INVALID_HANDLE_VALUE;
    auto file = platform::fs::OpenFile(*path, desiredAccess, shareMode, creationDisposition);
    if (!file)
        return INVALID_HANDLE_VALUE;
    // Registering the handle may touch the last error, which may hold ERROR_ALREADY_EXISTS for the
    // caller.
    DWORD outcome = GetLastError();
    HANDLE handle = platform::RegisterHandle(std::move(file));
    SetLastError(outcome);
    return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    return Transfer(handle, buffer, bytesToRead, bytesRead, overlapped, &platform::fs::FileObject::Read);
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
    return Transfer(handle, buffer, bytesToWrite, bytesWritten, overlapped, &platform::fs::FileObject::Write);
}

DWORD SetFilePointer(HANDLE handle, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod) {
    auto file = FileFromHandle(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // Alone, the low part is signed: -1 moves back one byte. With a high part of 0 the same bits
    // mean 4294967295 forward, and with a high part of -1 they mean -1 again.
    std::int64_t distance = distanceToMove;
    if (distanceToMoveHigh)
        distance = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(static_cast<DWORD>(*distanceToMoveHigh)) << 32) |
            static_cast<DWORD>(distanceToMove));
    // Without the high part the result must fit the 32-bit form.
    std::uint64_t limit = distanceToMoveHigh ? std::numeric_limits<std::uint64_t>::max() : 0xFFFFFFFEu;
    // The 32-bit limit ends at 0xFFFFFFFE because 0xFFFFFFFF is the failure value.
    std::optional<std::uint64_t> position = file->Seek(distance, moveMethod, limit);
    if (!position)
        return INVALID_SET_FILE_POINTER;
    return LowAndHigh(*position, distanceToMoveHigh);
}

BOOL SetEndOfFile(HANDLE handle) {
    auto file = FileFromHandle(handle);
    return file ? file->SetEnd() : FALSE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD fileSizeHigh) {
    auto file = FileFromHandle(handle);
    // For a bad handle FileFromHandle has already set the last error.
    std::optional<std::uint64_t> size = file ? file->Size() : std::nullopt;
    if (!size)
        return INVALID_FILE_SIZE;
    return LowAndHigh(*size, fileSizeHigh);
}

BOOL FlushFileBuffers(HANDLE handle) {
    auto file = FileFromHandle(handle);
    return file ? file->Flush() : FALSE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creationTime, LPFILETIME lastAccessTime,
                 LPFILETIME lastWriteTime) {
    auto file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    // Asked through the descriptor, so it still works after the file is renamed or deleted.
    auto info = platform::fs::DescribeOpenFile(file->fd());
    if (!info)
        return platform::fs::FailWithErrno();
    if (creationTime)
        *creationTime = info->creation;
    if (lastAccessTime)
        *lastAccessTime = info->lastAccess;
    if (lastWriteTime)
        *lastWriteTime = info->lastWrite;
    return TRUE;
}
