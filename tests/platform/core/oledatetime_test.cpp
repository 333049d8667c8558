/*
 * Checks dates stored as a number of days from 30 December 1899, their breakdown into calendar
 * fields, and the arithmetic between dates and spans. Helpers build a date from fields, compare a
 * breakdown, or confirm that there is none, and the tests use them to go from fields to number and
 * back. Numbers below zero need special care, because the whole part is negative while the
 * fraction still counts forward within the day. Invalid and null states are also followed from
 * operands into results.
 */
#include "platform/core/oledatetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "platform/core/filetime.h"
#include "platform/core/time.h"
#include "tests/support/time_zone.h"

namespace {

struct Fields {
    int year, month, day, hour, minute, second;
};

void ExpectFields(const COleDateTime& dt, const Fields& f) {
    EXPECT_EQ(dt.GetYear(), f.year);
    EXPECT_EQ(dt.GetMonth(), f.month);
    EXPECT_EQ(dt.GetDay(), f.day);
    EXPECT_EQ(dt.GetHour(), f.hour);
    EXPECT_EQ(dt.GetMinute(), f.minute);
    EXPECT_EQ(dt.GetSecond(), f.second);
}

// Confirms that the getters give -1 and that the system time call fails. It serves for invalid and
// null dates as well as for numbers outside the calendar range.
void ExpectNoBreakdown(const COleDateTime& dt) {
    EXPECT_EQ(dt.GetYear(), -1);
    EXPECT_EQ(dt.GetMonth(), -1);
    EXPECT_EQ(dt.GetDay(), -1);
    EXPECT_EQ(dt.GetHour(), -1);
    EXPECT_EQ(dt.GetMinute(), -1);
    EXPECT_EQ(dt.GetSecond(), -1);
    EXPECT_EQ(dt.GetDayOfWeek(), -1);
    EXPECT_EQ(dt.GetDayOfYear(), -1);
    SYSTEMTIME st;
    EXPECT_FALSE(dt.GetAsSystemTime(st));
}

COleDateTime Make(const Fields& f) {
    return COleDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

TEST(COleDateTime, DayCountsAndBreakdown) {
    // Each row is checked in both directions. For 29 December 1899, 06:00, the day is -1 and six
    // hours are 0.25 of a day, so the number is -1.25 and not -0.75.
    struct {
        Fields fields;
        DATE value;
        int dayOfWeek; // 1 = Sunday
        int dayOfYear;
    } const cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0, 7, 364},   {{1899, 12, 29, 6, 0, 0}, -1.25, 6, 363},
        {{1900, 1, 1, 0, 0, 0}, 2.0, 2, 1},       {{2000, 1, 1, 12, 0, 0}, 36526.5, 7, 1},
        {{2004, 2, 29, 0, 0, 0}, 38046.0, 1, 60}, {{2006, 3, 5, 14, 7, 9}, 38781.58829861111, 1, 64},
        {{100, 1, 1, 0, 0, 0}, -657434.0, 6, 1},  {{9999, 12, 31, 0, 0, 0}, 2958465.0, 6, 365},
    };
    for (const auto& c : cases) {
        COleDateTime dt = Make(c.fields);
        EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
        // Many times of day have no exact binary fraction, so the comparison allows 1e-9 of a day,
        // which is less than a tenth of a millisecond.
        EXPECT_NEAR(dt.m_dt, c.value, 1e-9) << c.fields.year;
        COleDateTime fromValue(c.value);
        ExpectFields(fromValue, c.fields);
        EXPECT_EQ(fromValue.GetDayOfWeek(), c.dayOfWeek) << c.fields.year;
        EXPECT_EQ(fromValue.GetDayOfYear(), c.dayOfYear) << c.fields.year;
    }
    EXPECT_EQ(COleDateTime().m_dt, 0.0); // 30 December 1899, valid
    EXPECT_EQ(COleDateTime().GetStatus(), COleDateTime::valid);
}

TEST(COleDateTime, ImpossibleFieldsGiveAnInvalidDate) {
    const Fields impossible[] = {
        {2006, 2, 30, 0, 0, 0}, {2006, 13, 1, 0, 0, 0}, {2006, 0, 1, 0, 0, 0},  {2006, 1, 1, 24, 0, 0},
        {2006, 1, 1, 0, 60, 0}, {2006, 1, 1, 0, 0, 60}, {2006, 1, 1, -1, 0, 0}, {99, 12, 31, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2006, 4, 31, 0, 0, 0},
    };
    for (const auto& f : impossible) {
        // Starts from a valid date, so the invalid status can only come from the failed
        // SetDateTime.
        COleDateTime dt(2006, 3, 5, 0, 0, 0);
        EXPECT_EQ(dt.SetDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second), 1)
            << f.year << "-" << f.month;
        EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
        ExpectNoBreakdown(dt);
    }
    COleDateTime dt;
    EXPECT_EQ(dt.SetDate(2000, 2, 29), 0);
    EXPECT_EQ(dt.GetDay(), 29);
}

TEST(COleDateTime, ValuesThatCannotBeBrokenDown) {
    ExpectNoBreakdown(COleDateTime(2958466.0)); // 1 January 10000
    ExpectNoBreakdown(COleDateTime(-657435.0)); // 31 December 99
    ExpectNoBreakdown(COleDateTime(std::numeric_limits<double>::quiet_NaN()));
    // Far beyond any integer day number. The range has to be checked before a conversion to an
    // integer type, which C++ leaves undefined for such values.
    ExpectNoBreakdown(COleDateTime(1e300));
    // The number itself is in range here; the status alone blocks the breakdown.
    COleDateTime null(38781.0);
    null.SetStatus(COleDateTime::null);
    ExpectNoBreakdown(null);
}

TEST(COleDateTime, BreakdownRoundsToTheNearestSecond) {
    ExpectFields(COleDateTime(36526.0 + 0.4 / 86400), {2000, 1, 1, 0, 0, 0});
    ExpectFields(COleDateTime(36526.0 + 0.6 / 86400), {2000, 1, 1, 0, 0, 1});
    ExpectFields(COleDateTime(36526.0 - 0.4 / 86400), {2000, 1, 1, 0, 0, 0}); // 23:59:59.6 the day before
    // The day part is -1, 29 December, and the fraction is 23:59:59.7 of that day, which rounds up
    // across midnight into day 0.
    ExpectFields(COleDateTime(-1.0 - (86399.7 / 86400)), {1899, 12, 30, 0, 0, 0});
}

TEST(COleDateTime, ArithmeticAcrossTheNegativeRange) {
    // Before 30 December 1899 the fraction still counts forward from midnight.
    COleDateTime early(1899, 12, 29, 6, 0, 0);
    // Adding the raw numbers would give -1.25 + 0.75 = -0.5, which reads as noon on 30 December
    // instead of midnight.
    ExpectFields(early + COleDateTimeSpan(0, 18, 0, 0), {1899, 12, 30, 0, 0, 0});
    ExpectFields(early + COleDateTimeSpan(0, 30, 0, 0), {1899, 12, 30, 12, 0, 0});
    ExpectFields(early - COleDateTimeSpan(1, 12, 0, 0), {1899, 12, 27, 18, 0, 0});
    // The raw numbers would differ by 2.0 - (-1.25) = 3.25. On a continuous time line early lies
    // at -0.75, so the true distance is 2.75 days, or 2 days and 18 hours.
    COleDateTimeSpan apart = COleDateTime(1900, 1, 1, 0, 0, 0) - early;
    EXPECT_EQ(apart.GetDays(), 2);
    EXPECT_EQ(apart.GetHours(), 18);

    EXPECT_LT(COleDateTime(1899, 12, 29, 6, 0, 0),
              COleDateTime(1899, 12, 29, 18, 0, 0)); // -1.25 before -1.75
    EXPECT_LT(COleDateTime(1899, 12, 29, 18, 0, 0), COleDateTime(1899, 12, 30, 0, 0, 0));
    EXPECT_EQ(COleDateTime(-0.25), COleDateTime(0.25)); // both 30 December, 06:00

    // Stepping by 7 hours 13 minutes from 1899 into 1901 and back lands on the
    // same second every time.
    COleDateTime walk(1899, 12, 1, 0, 0, 0);
    const COleDateTimeSpan step(0, 7, 13, 0);
    for (int i = 0; i < 3000; ++i) {
        COleDateTime next = walk + step;
        ASSERT_EQ(next.GetStatus(), COleDateTime::valid);
        SYSTEMTIME a, b;
        ASSERT_TRUE(walk.GetAsSystemTime(a));
        // Takes the step back and compares whole fields, because the doubles may differ in their
        // last bits.
        ASSERT_TRUE((next - step).GetAsSystemTime(b));
        ASSERT_EQ(std::tie(a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond),
                  std::tie(b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond))
            << i;
        walk = next;
    }
    // 3000 steps of 433 minutes make 1,299,000 minutes, which is 902 days and 2 hours after 1
    // December 1899.
    ExpectFields(walk, {1902, 5, 22, 2, 0, 0});
}

TEST(COleDateTime, CalendarSteps) {
    ExpectFields(COleDateTime(2004, 2, 28, 23, 0, 0) + COleDateTimeSpan(0, 1, 0, 0), {2004, 2, 29, 0, 0, 0});
    ExpectFields(COleDateTime(2004, 2, 28, 0, 0, 0) + COleDateTimeSpan(2.0), {2004, 3, 1, 0, 0, 0});
    ExpectFields(COleDateTime(2005, 1, 1, 0, 0, 0) - COleDateTimeSpan(0, 0, 0, 1),
                 {2004, 12, 31, 23, 59, 59});
    COleDateTime moved(2004, 1, 1, 12, 0, 0);
    moved -= COleDateTimeSpan(0, 0, -60, 0); // a GMT offset of -60 minutes
    ExpectFields(moved, {2004, 1, 1, 13, 0, 0});
}

TEST(COleDateTime, StatusOfResults) {
    COleDateTime last(9999, 12, 31, 23, 0, 0);
    COleDateTime past = last + COleDateTimeSpan(1.0);
    EXPECT_EQ(past.GetStatus(), COleDateTime::invalid);
    ExpectNoBreakdown(past);

    COleDateTime bad(2006, 2, 30, 0, 0, 0);
    EXPECT_EQ((bad + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((COleDateTime(2006, 1, 1, 0, 0, 0) - bad).GetStatus(), COleDateTimeSpan::invalid);

    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    // Null survives the addition and does not turn into invalid.
    EXPECT_EQ((null + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
}

TEST(COleDateTimeSpan, PartsCarryTheSign) {
    // Each part that is not zero has the sign of the whole span. Minus 25 hours and 1 second
    // splits into -1 day, -1 hour, 0 minutes and -1 second, and 90 minutes carry over into 1 hour
    // and 30 minutes.
    struct {
        COleDateTimeSpan span;
        LONG days, hours, minutes, seconds;
    } const cases[] = {
        {COleDateTimeSpan(1, 2, 3, 4), 1, 2, 3, 4},
        {COleDateTimeSpan(-1.25), -1, -6, 0, 0},
        {COleDateTimeSpan(0, 0, 90, 0), 0, 1, 30, 0},
        {COleDateTimeSpan(0, 0, 0, 59) + COleDateTimeSpan(0, 0, 0, 1), 0, 0, 1, 0},
        {-COleDateTimeSpan(0, 25, 0, 1), -1, -1, 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.span.GetDays(), c.days);
        EXPECT_EQ(c.span.GetHours(), c.hours);
        EXPECT_EQ(c.span.GetMinutes(), c.minutes);
        EXPECT_EQ(c.span.GetSeconds(), c.seconds);
    }
    EXPECT_DOUBLE_EQ(COleDateTimeSpan(0, 12, 0, 0).GetTotalHours(), 12.0);
    EXPECT_DOUBLE_EQ(COleDateTimeSpan(0, 0, 1, 30).GetTotalSeconds(), 90.0);
}

TEST(COleDateTime, FromSystemTimeFileTimeAndTimeT) {
    SYSTEMTIME st{};
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = 12;
    st.wMilliseconds = 999; // dropped
    // Noon is exactly half a day, so an exact comparison works, and it would fail if the 999
    // milliseconds were added.
    EXPECT_EQ(COleDateTime(st).m_dt, 36526.5);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(COleDateTime(ft).m_dt, 36526.5); // no zone change

    SYSTEMTIME back;
    ASSERT_TRUE(COleDateTime(ft).GetAsSystemTime(back));
    EXPECT_EQ(back.wDayOfWeek, 6); // Saturday
    EXPECT_EQ(back.wMilliseconds, 0);

    st.wMonth = 13;
    EXPECT_EQ(COleDateTime(st).GetStatus(), COleDateTime::invalid);
    // With all bits set the time lies tens of thousands of years ahead, past year 9999.
    EXPECT_EQ(COleDateTime(platform::QuadToFileTime(~0ull)).GetStatus(), COleDateTime::invalid);

    // Fixes the zone so that the time_t results do not depend on the machine: one hour ahead of
    // UTC in winter, two in summer.
    testsupport::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    ExpectFields(COleDateTime(std::time_t{0}), {1970, 1, 1, 1, 0, 0});
    ExpectFields(COleDateTime(std::time_t{1720000000}), {2024, 7, 3, 11, 46, 40}); // 09:46:40 UTC, summer
}

TEST(COleDateTime, CurrentTimeIsTheLocalTime) {
    COleDateTime now = COleDateTime::GetCurrentTime();
    SYSTEMTIME local;
    GetLocalTime(&local);
    ASSERT_EQ(now.GetStatus(), COleDateTime::valid);
    // The clock is read twice, so the values may differ a little. Days times 86400 give seconds,
    // and anything under five is accepted.
    EXPECT_LT(std::fabs(double(COleDateTime(local) - now)) * 86400, 5.0);
    EXPECT_GE(now.GetYear(), 2024);
}

} // namespace
