// FILETIME (100-nanosecond intervals since 1 January 1601, UTC) and host time.
#pragma once

#include <cstdint>

#include "platform/core/types.h"

namespace platform {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000LL;

inline std::uint64_t FileTimeToQuad(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME QuadToFileTime(std::uint64_t q) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(q & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(q >> 32);
    return ft;
}

// Host time (nanoseconds since the Unix epoch) to FILETIME and back; times
// before 1601 clamp to zero.
inline FILETIME FileTimeFromUnixNanos(std::int64_t ns) {
    std::int64_t q = ns / 100 + kFileTimeUnixEpoch;
    return QuadToFileTime(q < 0 ? 0 : static_cast<std::uint64_t>(q));
}

inline std::int64_t UnixNanosFromFileTime(const FILETIME& ft) {
    return (static_cast<std::int64_t>(FileTimeToQuad(ft)) - kFileTimeUnixEpoch) * 100;
}

} // namespace platform
