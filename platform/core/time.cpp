/*
 * Reads the host's clocks and time zone and converts between FILETIME tick counts, broken-down
 * SYSTEMTIME values and Unix seconds. Most conversions go through one signed 64-bit count of
 * 100-nanosecond ticks since 1601, while zone questions are put to the C library in Unix seconds.
 * The helpers in the unnamed namespace do the arithmetic, and the public functions check their
 * input and report through SetLastError. The only state kept here is the tick offset, which the
 * test hook sets and GetTickCount adds.
 */
#include "platform/core/time.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/core/calendar.h"
#include "platform/core/filetime.h"

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000; // FILETIME units
constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86'400;
// Added to or subtracted from day counts to move between the 1970 base of the calendar helpers and
// the 1601 base of FILETIME.
const std::int64_t kDaysBefore1601 = platform::DaysFromCivil(1601, 1, 1); // from 1970, negative

// Added modulo 2^32 to each tick reading. Relaxed order is enough because no other data is
// published through it.
std::atomic<DWORD> g_tickOffset{0};

DWORD MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Computed in 64 bits; the narrowing below then keeps the low 32 bits, which gives the wrap
    // callers rely on.
    auto ms =
        static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
    return static_cast<DWORD>(ms);
}

// Rounds towards minus infinity where plain division rounds towards zero: FloorDiv(-1, 10) is 0 -
// 1 = -1. Instants before 1970 need this to fall in the right second.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Seconds east of UTC of the host zone at that instant; 0 when the host
// cannot tell. tzset() first, so a changed TZ is followed.
std::int64_t UtcOffsetAt(std::int64_t unixSeconds) {
    tzset();
    time_t t = static_cast<time_t>(unixSeconds);
    tm parts{};
    return localtime_r(&t, &parts) ? parts.tm_gmtoff : 0;
}

std::int64_t UnixSecondsFromQuad(std::int64_t quad) {
    return FloorDiv(quad - platform::kFileTimeUnixEpoch, kTicksPerSecond);
}

// quad + deltaSeconds when the result is a valid FILETIME.
BOOL ShiftFileTime(const FILETIME* in, std::int64_t deltaSeconds, LPFILETIME out) {
    auto quad = static_cast<std::int64_t>(platform::FileTimeToQuad(*in));
    std::int64_t shifted = 0;
    // A negative quad is a FILETIME past the signed range, and a negative result lies before 1601.
    // On failure *out is left as it was.
    if (quad < 0 || __builtin_add_overflow(quad, deltaSeconds * kTicksPerSecond, &shifted) || shifted < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *out = platform::QuadToFileTime(static_cast<std::uint64_t>(shifted));
    return TRUE;
}

// Expects an instant from 1601 on, since the conversion's result is not checked; the caller here
// passes only changes of the current year.
SYSTEMTIME SystemTimeFromUnixSeconds(std::int64_t unixSeconds) {
    FILETIME ft = platform::QuadToFileTime(
        static_cast<std::uint64_t>(unixSeconds * kTicksPerSecond + platform::kFileTimeUnixEpoch));
    SYSTEMTIME st;
    FileTimeToSystemTime(&ft, &st);
    return st;
}

// Cuts the name to 31 characters so that the terminator always fits; a null name gives an empty
// string. Going through unsigned char keeps bytes from 0x80 up from being sign-extended.
void CopyZoneName(const char* name, WCHAR (&out)[32]) {
    size_t i = 0;
    for (; name && name[i] && i + 1 < std::size(out); ++i)
        out[i] = static_cast<unsigned char>(name[i]);
    out[i] = 0;
}

bool IsDaylightAt(std::int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    tm parts{};
    return localtime_r(&t, &parts) && parts.tm_isdst > 0;
}

// The first second in (from, to] whose daylight state differs from that at
// `from`; the states at the two ends must differ.
std::int64_t FindZoneChange(std::int64_t from, std::int64_t to) {
    const bool startState = IsDaylightAt(from);
    while (to - from > 1) {
        std::int64_t mid = from + (to - from) / 2;
        (IsDaylightAt(mid) == startState ? from : to) = mid;
    }
    return to;
}

} // namespace

DWORD GetTickCount() { return MonotonicMilliseconds() + g_tickOffset.load(std::memory_order_relaxed); }

// Unsigned subtraction makes any target reachable: with the clock at 1000 and now = 0xFFFFFFF0 the
// offset is 0xFFFFFC08, and 16 ms later the sum wraps to 0.
void platform::SetTickCountForTesting(DWORD now) {
    g_tickOffset.store(now - MonotonicMilliseconds(), std::memory_order_relaxed);
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    *time =
        platform::FileTimeFromUnixNanos(static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
}

void GetSystemTime(LPSYSTEMTIME time) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FileTimeToSystemTime(&now, time);
}

void GetLocalTime(LPSYSTEMTIME time) {
    FILETIME now, local;
    GetSystemTimeAsFileTime(&now);
    // If the shift fails, the UTC time is reported instead of an unset value.
    if (!FileTimeToLocalFileTime(&now, &local))
        local = now;
    FileTimeToSystemTime(&local, time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* in, LPFILETIME out) {
    // The null tests come first, so that the fields are read only through valid pointers.
    if (!in || !out || in->wYear < 1601 || in->wYear > 30827 ||
        !platform::IsValidCivilDate(in->wYear, in->wMonth, in->wDay) || in->wHour > 23 || in->wMinute > 59 ||
        in->wSecond > 59 || in->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::int64_t days = platform::DaysFromCivil(in->wYear, in->wMonth, in->wDay) - kDaysBefore1601;
    // For 2 January 1601, 00:00:01, days is 1 and seconds is 86,401, which becomes 864,010,000,000
    // ticks.
    std::int64_t seconds = ((days * 24 + in->wHour) * 60 + in->wMinute) * 60 + in->wSecond;
    *out = platform::QuadToFileTime(
        static_cast<std::uint64_t>(seconds * kTicksPerSecond + std::int64_t{in->wMilliseconds} * 10'000));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* in, LPSYSTEMTIME out) {
    if (!in || !out ||
        platform::FileTimeToQuad(*in) > std::uint64_t{std::numeric_limits<std::int64_t>::max()}) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto quad = static_cast<std::int64_t>(platform::FileTimeToQuad(*in));
    // The check above leaves quad non-negative, so plain division and remainder split it correctly
    // into days and time of day.
    std::int64_t days = quad / kTicksPerDay + kDaysBefore1601;
    std::int64_t ticksOfDay = quad % kTicksPerDay;
    platform::CivilDate date = platform::CivilFromDays(days);
    out->wYear = static_cast<WORD>(date.year);
    out->wMonth = static_cast<WORD>(date.month);
    out->wDay = static_cast<WORD>(date.day);
    out->wDayOfWeek = static_cast<WORD>(platform::DayOfWeekFromDays(days));
    // Each field divides by its unit and drops the larger ones: 54,000,000,000 ticks give hour 1
    // and minute 90 % 60 = 30. Ticks below a millisecond are discarded.
    out->wHour = static_cast<WORD>(ticksOfDay / (3600 * kTicksPerSecond));
    out->wMinute = static_cast<WORD>(ticksOfDay / (60 * kTicksPerSecond) % 60);
    out->wSecond = static_cast<WORD>(ticksOfDay / kTicksPerSecond % 60);
    out->wMilliseconds = static_cast<WORD>(ticksOfDay / 10'000 % 1000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
    if (!utc || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto quad = static_cast<std::int64_t>(platform::FileTimeToQuad(*utc));
    return ShiftFileTime(utc, UtcOffsetAt(UnixSecondsFromQuad(quad)), local);
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
    if (!local || !utc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset is that of the instant sought: guess it from the local
    // reading, then take the offset at the guess.
    std::int64_t wall = UnixSecondsFromQuad(static_cast<std::int64_t>(platform::FileTimeToQuad(*local)));
    // Say the zone goes from +1 h to +2 h at 01:00 UTC and the local reading is 01:30 that day.
    // Read as UTC it gives +2 h, so the guess is 23:30 the day before; the offset there is +1 h,
    // and the result is 00:30 UTC.
    std::int64_t offset = UtcOffsetAt(wall - UtcOffsetAt(wall));
    return ShiftFileTime(local, -offset, utc);
}

// Compares the joined 64-bit values as unsigned numbers. Both pointers must be valid, as they are
// not checked.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    std::uint64_t qa = platform::FileTimeToQuad(*a), qb = platform::FileTimeToQuad(*b);
    return qa < qb ? -1 : qa > qb ? 1 : 0;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    *info = TIME_ZONE_INFORMATION{};
    tzset();
    time_t now = time(nullptr);
    tm nowParts{};
    localtime_r(&now, &nowParts);
    const int year = nowParts.tm_year + 1900;
    // The year's bounds are taken at midnight UTC, not local midnight; they serve only as sampling
    // points and search limits.
    const std::int64_t yearStart = platform::DaysFromCivil(year, 1, 1) * 86'400;
    const std::int64_t midYear = platform::DaysFromCivil(year, 7, 1) * 86'400;
    const std::int64_t yearEnd = platform::DaysFromCivil(year + 1, 1, 1) * 86'400;
    CopyZoneName(tzname[0], info->StandardName);
    CopyZoneName(tzname[1], info->DaylightName);

    const bool daylightAtStart = IsDaylightAt(yearStart), daylightMidYear = IsDaylightAt(midYear);
    // The same state in January and July is taken as a year without changes. The names are already
    // filled in by then.
    if (daylightAtStart == daylightMidYear) {
        info->Bias = static_cast<LONG>(-nowParts.tm_gmtoff / 60);
        return TIME_ZONE_ID_UNKNOWN;
    }
    // South of the equator daylight time usually covers January, so the sampling point for each
    // offset depends on the state at the start of the year.
    const std::int64_t standardOffset = UtcOffsetAt(daylightAtStart ? midYear : yearStart);
    const std::int64_t daylightOffset = UtcOffsetAt(daylightAtStart ? yearStart : midYear);
    // Bias has the opposite sign to the offset: one hour east of UTC gives -60, and daylight time
    // one hour ahead of standard gives a DaylightBias of -60.
    info->Bias = static_cast<LONG>(-standardOffset / 60);
    info->DaylightBias = static_cast<LONG>(-(daylightOffset - standardOffset) / 60);
    // Each change is given as the wall-clock time just before it.
    for (auto [from, to] : {std::pair{yearStart, midYear}, std::pair{midYear, yearEnd}}) {
        std::int64_t change = FindZoneChange(from, to);
        bool toDaylight = IsDaylightAt(change);
        // The offset in force before the change applies: a change to daylight time at 01:00 UTC in
        // a zone at +1 h is given as 02:00.
        SYSTEMTIME wall = SystemTimeFromUnixSeconds(change + (toDaylight ? standardOffset : daylightOffset));
        (toDaylight ? info->DaylightDate : info->StandardDate) = wall;
    }
    return nowParts.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
