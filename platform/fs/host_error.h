// Host errors (errno) as the device's error codes.
#pragma once

#include "platform/core/types.h"

namespace platform::fs {

// `ioError` is what a plain input/output failure (EIO) means for the caller:
// ERROR_READ_FAULT or ERROR_WRITE_FAULT.
DWORD ErrorFromErrno(int error, DWORD ioError = ERROR_ACCESS_DENIED);

// Sets the thread's last error from errno and returns FALSE.
BOOL FailWithErrno(DWORD ioError = ERROR_ACCESS_DENIED);

// Sets the thread's last error and returns FALSE.
inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

} // namespace platform::fs
