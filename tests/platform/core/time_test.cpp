/*
 * Checks the clock and calendar functions: the tick counter, conversion between calendar fields
 * and FILETIME, local time and zone information. Small helpers turn fields into one 64-bit tick
 * count and back, so expected values can be written as plain arithmetic and compared exactly. Zone
 * tests install a fixed zone for their scope, and the last one uses the host's own. Independent
 * answers come from the C library where the result depends on the current date.
 */
#include "platform/core/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/core/filetime.h"
#include "tests/support/time_zone.h"

namespace {

// FILETIME counts in steps of 100 nanoseconds, so a millisecond is 10,000 ticks.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// POSIX zone rules, where the sign is reversed: CET-1 lies one hour east of UTC. Week 5 means the
// last one, so summer time runs from the last Sunday of March at the default 2:00 to the last
// Sunday of October at 3:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Does not set wDayOfWeek, so a test that cares about the weekday has to check it separately.
SYSTEMTIME Fields(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

std::uint64_t ToQuad(const SYSTEMTIME& st) {
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return platform::FileTimeToQuad(ft);
}

SYSTEMTIME FromQuad(std::uint64_t quad) {
    FILETIME ft = platform::QuadToFileTime(quad);
    SYSTEMTIME st;
    EXPECT_TRUE(FileTimeToSystemTime(&ft, &st));
    return st;
}

// Leaves the weekday out, because values built by Fields do not carry a computed one.
bool SameFields(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// The day of the month of the last Sunday, by the C library.
int LastSunday(int year, int month) {
    tm day{};
    day.tm_year = year - 1900;
    day.tm_mon = month; // day 0 of the next month: the last of this one
    day.tm_mday = 0;
    day.tm_hour = 12;
    time_t t = timegm(&day);
    gmtime_r(&t, &day);
    // Going back from the month's last day by its weekday number lands on a Sunday. 31 October
    // 2024 is a Thursday, 4, which gives 27; 31 March 2024 is itself a Sunday, 0, which gives 31.
    return day.tm_mday - day.tm_wday;
}

TEST(TickCount, WrapsThroughZeroAndStaysOrderedByUnsignedDifference) {
    // Two milliseconds before the 32-bit counter returns to zero.
    const DWORD start = 0xFFFFFFFF - 1;
    platform::SetTickCountForTesting(start);
    DWORD first = GetTickCount();
    EXPECT_LT(static_cast<DWORD>(first - start), 1000u);

    // The count passes zero within a few milliseconds; the bound only stops a
    // broken clock from hanging the test.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    DWORD now = first;
    // Counts before the wrap are at least start and those just after it are small, so the
    // comparison turns false at the wrap.
    while (now >= start && std::chrono::steady_clock::now() < giveUp)
        now = GetTickCount();
    EXPECT_LT(now, start); // wrapped
    // Unsigned subtraction works modulo 2 to the power of 32: from 0xFFFFFFFE to 3 is 5, although
    // the later count is the smaller number.
    EXPECT_LT(static_cast<DWORD>(now - first), 1000u);
    EXPECT_GT(static_cast<DWORD>(now - first), 0u);

    platform::SetTickCountForTesting(12345);
    EXPECT_LT(GetTickCount() - 12345u, 1000u);
}

TEST(SystemTime, RoundTripsThroughFileTime) {
    // The rows cover tick zero, the Unix epoch, a leap day with milliseconds, and the first second
    // beyond a signed 32-bit time_t. In the third row the seconds become milliseconds before 789
    // is added, and 10,000 turns the sum into ticks.
    struct {
        SYSTEMTIME fields;
        std::uint64_t quad;
        WORD dayOfWeek; // 0 = Sunday
    } const cases[] = {
        {Fields(1601, 1, 1), 0, 1},
        {Fields(1970, 1, 1), static_cast<std::uint64_t>(platform::kFileTimeUnixEpoch), 4},
        {Fields(2000, 2, 29, 12, 34, 56, 789),
         static_cast<std::uint64_t>(platform::kFileTimeUnixEpoch) + (951827696ull * 1000 + 789) * 10'000, 2},
        {Fields(2038, 1, 19, 3, 14, 8),
         static_cast<std::uint64_t>(platform::kFileTimeUnixEpoch) + 2147483648ull * kTicksPerSecond, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToQuad(c.fields), c.quad) << c.fields.wYear;
        SYSTEMTIME back = FromQuad(c.quad);
        EXPECT_TRUE(SameFields(back, c.fields)) << c.fields.wYear;
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.fields.wYear;
    }
    // Every day boundary of a leap-year stretch survives the round trip.
    std::uint64_t day = ToQuad(Fields(1999, 12, 1));
    // 800 days from December 1999 reach into February 2002, past the leap day of 2000 and through
    // 2001, which has none.
    for (int i = 0; i < 800; ++i, day += 86'400 * kTicksPerSecond)
        EXPECT_EQ(ToQuad(FromQuad(day)), day);
    SYSTEMTIME last = FromQuad(ToQuad(Fields(30827, 12, 31, 23, 59, 59, 999)));
    EXPECT_EQ(last.wYear, 30827);
}

TEST(SystemTime, ImpossibleDatesFail) {
    // Each row breaks one limit. 1900 has no leap day because a century year needs to be divisible
    // by 400, which is why 2000 is accepted below. The last two rows lie just outside the years
    // 1601 to 30827.
    const SYSTEMTIME impossible[] = {
        Fields(2004, 2, 30),
        Fields(1900, 2, 29),
        Fields(2006, 13, 5),
        Fields(2006, 0, 5),
        Fields(2006, 4, 31),
        Fields(2006, 1, 0),
        Fields(2006, 1, 32),
        Fields(2006, 3, 5, 24),
        Fields(2006, 3, 5, 0, 60),
        Fields(2006, 3, 5, 0, 0, 60),
        Fields(2006, 3, 5, 0, 0, 0, 1000),
        Fields(1600, 12, 31),
        Fields(30828, 1, 1),
    };
    for (const auto& st : impossible) {
        FILETIME ft{123, 456};
        // Cleared so that the error code of the previous row cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(ft.dwLowDateTime, 123u); // untouched
    }
    FILETIME ft;
    SYSTEMTIME leap = Fields(2000, 2, 29);
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));

    // The lowest value with the top bit set, which would be negative as a signed 64-bit number, is
    // refused.
    FILETIME tooLate = platform::QuadToFileTime(0x8000000000000000ull);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
}

TEST(FileTime, CompareOrdersByTheWholeValue) {
    // Neighbouring values whose halves disagree: a has the larger low half but the smaller high
    // half, so comparing the low halves first would reverse the order.
    FILETIME a = platform::QuadToFileTime(0x00000001FFFFFFFFull);
    FILETIME b = platform::QuadToFileTime(0x0000000200000000ull);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(LocalTime, FollowsTheZoneAndItsDaylightSaving) {
    testsupport::ScopedTimeZone zone(kCentralEurope);
    // The rows keep clear of the autumn hour that occurs twice, because such a local time stands
    // for two UTC times and the way back would be ambiguous.
    struct {
        SYSTEMTIME utc, local;
    } const cases[] = {
        {Fields(2024, 1, 15, 12, 0, 0, 250), Fields(2024, 1, 15, 13, 0, 0, 250)},
        {Fields(2024, 7, 15, 12, 0, 0), Fields(2024, 7, 15, 14, 0, 0)},
        {Fields(2024, 3, 31, 0, 59, 59), Fields(2024, 3, 31, 1, 59, 59)}, // last second of winter time
        {Fields(2024, 3, 31, 1, 0, 0), Fields(2024, 3, 31, 3, 0, 0)},     // first of summer time
        {Fields(2024, 12, 31, 23, 30), Fields(2025, 1, 1, 0, 30)},
    };
    for (const auto& c : cases) {
        FILETIME utc = platform::QuadToFileTime(ToQuad(c.utc)), local, back;
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(platform::FileTimeToQuad(local), ToQuad(c.local)) << c.utc.wMonth << "/" << c.utc.wDay;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(platform::FileTimeToQuad(back), platform::FileTimeToQuad(utc));
    }

    // GetLocalTime is GetSystemTime moved by the zone (a few seconds apart at most).
    SYSTEMTIME system, local;
    GetSystemTime(&system);
    GetLocalTime(&local);
    FILETIME systemFt = platform::QuadToFileTime(ToQuad(system)), expected;
    ASSERT_TRUE(FileTimeToLocalFileTime(&systemFt, &expected));
    // The unsigned difference is read as signed, so a small step in either direction stays small
    // instead of becoming a huge number.
    std::int64_t apart = static_cast<std::int64_t>(ToQuad(local) - platform::FileTimeToQuad(expected));
    EXPECT_LT(std::llabs(apart), static_cast<std::int64_t>(5 * kTicksPerSecond));
}

TEST(TimeZone, DaylightSavingZone) {
    testsupport::ScopedTimeZone zone(kCentralEurope);
    TIME_ZONE_INFORMATION info;
    DWORD id = GetTimeZoneInformation(&info);
    // Bias is the number of minutes to add to local time to get UTC, so zones east of it are
    // negative. In summer both biases add up to -120, which is UTC+2.
    EXPECT_EQ(info.Bias, -60);
    EXPECT_EQ(info.StandardBias, 0);
    EXPECT_EQ(info.DaylightBias, -60);
    EXPECT_EQ(std::u16string(info.StandardName), u"CET");
    EXPECT_EQ(std::u16string(info.DaylightName), u"CEST");

    time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    const int year = parts.tm_year + 1900;
    // Which id is right depends on the day the test runs, so the C library decides.
    EXPECT_EQ(id, parts.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD);
    // Both hours are in the local time in force just before the change: 2:00 winter time in March,
    // 3:00 summer time in October.
    EXPECT_TRUE(SameFields(info.DaylightDate, Fields(year, 3, LastSunday(year, 3), 2)));
    EXPECT_TRUE(SameFields(info.StandardDate, Fields(year, 10, LastSunday(year, 10), 3)));
    EXPECT_EQ(info.DaylightDate.wDayOfWeek, 0);
}

TEST(TimeZone, ZoneWithoutDaylightSaving) {
    testsupport::ScopedTimeZone zone("IST-5:30");
    TIME_ZONE_INFORMATION info;
    EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(info.Bias, -330);
    EXPECT_EQ(info.DaylightBias, 0);
    // A month of 0 marks a zone that has no change to or from summer time.
    EXPECT_EQ(info.DaylightDate.wMonth, 0);
    EXPECT_EQ(info.StandardDate.wMonth, 0);
}

TEST(TimeZone, HostZoneAgreesWithTheHostsLocalTime) {
    TIME_ZONE_INFORMATION info;
    DWORD id = GetTimeZoneInformation(&info);
    time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    // DaylightBias counts only while summer time is in force. tm_gmtoff is in seconds east of UTC,
    // hence the reversed sign and the factor 60: a bias of -60 corresponds to 3600.
    LONG bias = info.Bias + (id == TIME_ZONE_ID_DAYLIGHT ? info.DaylightBias : 0);
    EXPECT_EQ(-bias * 60, parts.tm_gmtoff);
}

} // namespace
