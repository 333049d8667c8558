/*
 * Converts between the DATE double and calendar fields, and does the arithmetic on dates and
 * spans. SetDateTime builds the stored form from fields and BreakDown takes it apart; the field
 * getters reach it through FieldOf and GetAsSystemTime, so each getter call repeats the whole
 * breakdown. Sums, differences and comparisons go through ToLinear first, because the stored form
 * does not rise steadily with time before day 0. The status travels beside the value and
 * CombineStatus merges it.
 */
#include "platform/core/oledatetime.h"

#include <cmath>
#include <cstdint>

#include "platform/core/calendar.h"
#include "platform/core/time.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// Day numbers (from 30 December 1899) of the first and one past the last day
// that breaks down.
constexpr std::int64_t kEpoch = platform::DaysFromCivil(1899, 12, 30);
constexpr std::int64_t kFirstDay = platform::DaysFromCivil(100, 1, 1) - kEpoch;
constexpr std::int64_t kEndDay = platform::DaysFromCivil(10000, 1, 1) - kEpoch;

// trunc keeps the day's sign and fabs makes the time run forward: -1.25 becomes -1 + 0.25 = -0.75.
double ToLinear(DATE dt) {
    double whole = std::trunc(dt);
    return whole + std::fabs(dt - whole);
}

// Inverse of ToLinear: for -0.75, floor gives day -1 and the fraction 0.25 is subtracted, giving
// -1.25.
DATE FromLinear(double linear) {
    double day = std::floor(linear);
    return day >= 0 ? linear : day - (linear - day);
}

bool BreakDown(DATE dt, SYSTEMTIME& out) {
    // Checked before the cast, which is undefined for NaN or huge values. The margin is two days
    // because a time on the first day lies below kFirstDay, and one just before midnight a day
    // earlier may still round up into it.
    if (!(dt > kFirstDay - 2 && dt < kEndDay + 2)) // also refuses NaN
        return false;
    double whole = std::trunc(dt);
    auto day = static_cast<std::int64_t>(whole);
    std::int64_t second = std::llround(std::fabs(dt - whole) * kSecondsPerDay);
    // A fraction of 0.999999 is 86399.9 seconds and rounds to 86400, which would otherwise show as
    // hour 24. Adding a day is right for negative days too, as time runs forward in them.
    if (second >= kSecondsPerDay) { // rounded up to the next midnight
        second -= kSecondsPerDay;
        ++day;
    }
    // The exact range test has to follow the carry: the last half second of 9999 rounds into year
    // 10000 and is refused.
    if (day < kFirstDay || day >= kEndDay)
        return false;
    platform::CivilDate date = platform::CivilFromDays(day + kEpoch);
    out.wYear = static_cast<WORD>(date.year);
    out.wMonth = static_cast<WORD>(date.month);
    out.wDay = static_cast<WORD>(date.day);
    out.wDayOfWeek = static_cast<WORD>(platform::DayOfWeekFromDays(day + kEpoch));
    out.wHour = static_cast<WORD>(second / 3600);
    out.wMinute = static_cast<WORD>(second / 60 % 60);
    out.wSecond = static_cast<WORD>(second % 60);
    out.wMilliseconds = 0;
    return true;
}

// A template because each class has its own status enum; invalid outranks null whichever side it
// is on.
template <class Status> Status CombineStatus(Status a, Status b) {
    if (a == Status::invalid || b == Status::invalid)
        return Status::invalid;
    if (a == Status::null || b == Status::null)
        return Status::null;
    return Status::valid;
}

// The span's parts, rounded to the second and carrying its sign.
std::int64_t SpanSeconds(double days) { return std::llround(days * kSecondsPerDay); }

// One field of the breakdown, or -1 where the value does not break down.
template <class Pick> int FieldOf(const COleDateTime& dt, Pick pick) {
    // Filled only when GetAsSystemTime succeeds, so pick must not run otherwise.
    SYSTEMTIME t;
    return dt.GetAsSystemTime(t) ? pick(t) : -1;
}

} // namespace

// ---- COleDateTimeSpan ----

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds) {
    // Fields are not range checked, they simply add up: 36 hours give 1.5 days.
    m_span = days + hours / 24.0 + minutes / (24.0 * 60) + seconds / double(kSecondsPerDay);
    m_status = valid;
}

// The span is rounded once as a whole before it is split, so the parts agree. Division truncates
// toward zero and % keeps the sign: -1.25 days is -108000 seconds, giving day -1 and hour -30 % 24
// = -6.
LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(SpanSeconds(m_span) / kSecondsPerDay); }
LONG COleDateTimeSpan::GetHours() const { return static_cast<LONG>(SpanSeconds(m_span) / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return static_cast<LONG>(SpanSeconds(m_span) / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(SpanSeconds(m_span) % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& o) const {
    COleDateTimeSpan sum(m_span + o.m_span);
    sum.m_status = CombineStatus(m_status, o.m_status);
    return sum;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& o) const { return *this + -o; }

COleDateTimeSpan COleDateTimeSpan::operator-() const {
    COleDateTimeSpan negated(-m_span);
    // The constructor leaves the status valid, so it is copied here; subtraction relies on this to
    // pass on an invalid operand.
    negated.m_status = m_status;
    return negated;
}

// ---- COleDateTime ----

COleDateTime::COleDateTime(const SYSTEMTIME& time) {
    SetDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

COleDateTime::COleDateTime(const FILETIME& time) {
    SYSTEMTIME fields;
    if (FileTimeToSystemTime(&time, &fields))
        *this = COleDateTime(fields);
    else
        m_status = invalid;
}

COleDateTime::COleDateTime(std::time_t time) {
    // localtime_r need not read the time-zone setting itself, as localtime does.
    tzset();
    tm local{};
    if (localtime_r(&time, &local))
        SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec);
    else
        m_status = invalid;
}

COleDateTime COleDateTime::GetCurrentTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return COleDateTime(now);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100 || year > 9999 || !platform::IsValidCivilDate(year, month, day) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0;
        m_status = invalid;
        return invalid;
    }
    auto days = static_cast<double>(platform::DaysFromCivil(year, month, day) - kEpoch);
    double time = (hour * 3600 + minute * 60 + second) / double(kSecondsPerDay);
    // Before day 0 the time is subtracted: 28 December 1899, 18:00 is day -2 and 0.75, stored as
    // -2.75.
    m_dt = days >= 0 ? days + time : days - time;
    m_status = valid;
    return valid;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& time) const {
    return m_status == valid && BreakDown(m_dt, time);
}

int COleDateTime::GetYear() const {
    return FieldOf(*this, [](const SYSTEMTIME& t) { return int{t.wYear}; });
}
int COleDateTime::GetMonth() const {
    return FieldOf(*this, [](const SYSTEMTIME& t) { return int{t.wMonth}; });
}
int COleDateTime::GetDay() const {
    return FieldOf(*this, [](const SYSTEMTIME& t) { return int{t.wDay}; });
}
int COleDateTime::GetHour() const {
    return FieldOf(*this, [](const SYSTEMTIME& t) { return int{t.wHour}; });
}
int COleDateTime::GetMinute() const {
    return FieldOf(*this, [](const SYSTEMTIME& t) { return int{t.wMinute}; });
}
int COleDateTime::GetSecond() const {
    return FieldOf(*this, [](const SYSTEMTIME& t) { return int{t.wSecond}; });
}
int COleDateTime::GetDayOfWeek() const {
    return FieldOf(*this, [](const SYSTEMTIME& t) { return t.wDayOfWeek + 1; });
}
int COleDateTime::GetDayOfYear() const {
    return FieldOf(*this, [](const SYSTEMTIME& t) { return platform::DayOfYear(t.wYear, t.wMonth, t.wDay); });
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
    // Adding on the linear scale lets a sum cross day 0: -1.25 plus one day is -0.75 + 1 = 0.25.
    COleDateTime sum(FromLinear(ToLinear(m_dt) + span.m_span));
    sum.m_status = CombineStatus(m_status, static_cast<DateTimeStatus>(span.m_status));
    SYSTEMTIME unused;
    // Run only as a range test; the fields are thrown away.
    if (sum.m_status == valid && !BreakDown(sum.m_dt, unused))
        sum.m_status = invalid;
    if (sum.m_status != valid)
        sum.m_dt = 0;
    return sum;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const { return *this + -span; }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
    // From -1.25 to 1.0 is 1 - (-0.75) = 1.75 days, where plain subtraction would give 2.25.
    COleDateTimeSpan difference(ToLinear(m_dt) - ToLinear(other.m_dt));
    difference.m_status =
        static_cast<COleDateTimeSpan::DateTimeSpanStatus>(CombineStatus(m_status, other.m_status));
    return difference;
}

// Compares values only, not statuses. -0.25 and 0.25 are equal, both being 06:00 on day 0.
bool COleDateTime::operator==(const COleDateTime& o) const { return ToLinear(m_dt) == ToLinear(o.m_dt); }

std::partial_ordering COleDateTime::operator<=>(const COleDateTime& o) const {
    return ToLinear(m_dt) <=> ToLinear(o.m_dt);
}
