// The device's clock: the tick count, the system and local time as SYSTEMTIME
// and FILETIME, and the time zone, all from the host's clocks and zone.
#pragma once

#include "platform/core/types.h"

// Milliseconds of the monotonic clock in 32 bits: it wraps after about 49.7
// days, so callers compare ticks by unsigned difference.
DWORD GetTickCount();

void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(LPFILETIME time);

// Fails with ERROR_INVALID_PARAMETER on an impossible date or time (month 13,
// 30 February, hour 24, ...) or a year outside 1601..30827; wDayOfWeek is not
// read.
BOOL SystemTimeToFileTime(const SYSTEMTIME* in, LPFILETIME out);
// Fails on a FILETIME past the signed 64-bit range.
BOOL FileTimeToSystemTime(const FILETIME* in, LPSYSTEMTIME out);

// Each instant moves by the host zone's offset in force at that instant
// (daylight saving included).
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);

// -1, 0 or 1 as a is earlier than, equal to or later than b.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

struct TIME_ZONE_INFORMATION {
    LONG Bias = 0; // minutes: UTC = local time + bias
    WCHAR StandardName[32] = {};
    SYSTEMTIME StandardDate;
    LONG StandardBias = 0;
    WCHAR DaylightName[32] = {};
    SYSTEMTIME DaylightDate;
    LONG DaylightBias = 0;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

// The host zone for the current year. Without daylight saving the answer is
// TIME_ZONE_ID_UNKNOWN and both dates are zero; otherwise the dates are this
// year's changes as absolute local times (wYear set), and the answer says
// which half of the year is now.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);

namespace platform {

// Makes the tick count read `now` at this moment; it runs on from there, so a
// test can start it just before the wrap.
void SetTickCountForTesting(DWORD now);

} // namespace platform
