// The wait before the next try after failures in a row, shared by the header
// probes of plain downloads and the announces of torrents: it grows with the
// failures, in three steps, up to half an hour.
#pragma once

#include "platform/core/types.h"

inline constexpr DWORD kLongRetryDelay = 1800000;

// The wait after n failures in a row (n from 1).
inline DWORD RetryDelay(DWORD n) {
    if (n <= 3)
        return n * 10000;
    if (n <= 6)
        return n * 60000;
    if (n <= 15)
        return n * 120000;
    return kLongRetryDelay;
}
