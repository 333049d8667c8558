// Failing a call of the device's interface: the error for GetLastError, and
// FALSE.
#pragma once

#include "platform/core/types.h"

namespace platform::net {

inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

} // namespace platform::net
