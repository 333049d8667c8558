/*
 * Translates errno values into device error codes, so that a failed host call can be reported
 * through the thread's last error.
 */
#include "platform/fs/host_error.h"

#include <cerrno>

namespace platform::fs {

DWORD ErrorFromErrno(int error, DWORD ioError) {
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    // EIO does not tell reading from writing, so the caller supplies the meaning.
    case EIO:
        return ioError;
    default: // EACCES, EPERM, EROFS, EISDIR, EBUSY, ...
        return ERROR_ACCESS_DENIED;
    }
}

// Call this directly after the failing host call, because anything run in between may change
// errno.
BOOL FailWithErrno(DWORD ioError) { return Fail(ErrorFromErrno(errno, ioError)); }

} // namespace platform::fs
