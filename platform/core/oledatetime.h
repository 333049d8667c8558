// COleDateTime and COleDateTimeSpan: dates as days since 30 December 1899,
// 00:00, in a double. The whole part counts days (negative before that day),
// the fraction is the time of day, always positive: -1.25 is 29 December 1899,
// 06:00. Arithmetic and comparisons work on the linear time behind that form.
// Breakdown rounds to the nearest second and covers the years 100 to 9999.
#pragma once

#include <compare>
#include <ctime>

#include "platform/core/types.h"

using DATE = double;

class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;
    COleDateTimeSpan(double days) : m_span(days) {}
    COleDateTimeSpan(LONG days, int hours, int minutes, int seconds) {
        SetDateTimeSpan(days, hours, minutes, seconds);
    }

    void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds);
    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24; }
    double GetTotalMinutes() const { return m_span * 24 * 60; }
    double GetTotalSeconds() const { return m_span * 24 * 60 * 60; }
    // The parts of the span, rounded to the second; each carries the span's
    // sign (-1 day 6 hours is -1 and -6).
    LONG GetDays() const;
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;

    operator double() const { return m_span; }
    COleDateTimeSpan operator+(const COleDateTimeSpan& o) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& o) const;
    COleDateTimeSpan operator-() const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& o) { return *this = *this + o; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& o) { return *this = *this - o; }
    bool operator==(const COleDateTimeSpan& o) const { return m_span == o.m_span; }
    std::partial_ordering operator<=>(const COleDateTimeSpan& o) const { return m_span <=> o.m_span; }

    double m_span = 0;
    DateTimeSpanStatus m_status = valid;
};

class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(DATE value) : m_dt(value) {}
    COleDateTime(int year, int month, int day, int hour, int minute, int second) {
        SetDateTime(year, month, day, hour, minute, second);
    }
    // Milliseconds are dropped; an impossible date gives an invalid value.
    COleDateTime(const SYSTEMTIME& time);
    // The FILETIME is taken as it stands: no time-zone conversion.
    COleDateTime(const FILETIME& time);
    // The local time of the host at that instant.
    explicit COleDateTime(std::time_t time);

    static COleDateTime GetCurrentTime(); // local time, whole seconds

    // 0 when the fields make a date of the years 100 to 9999; otherwise 1
    // and the value becomes 0 with an invalid status.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    operator DATE() const { return m_dt; }

    // -1 when the status is not valid or the value lies outside the years 100
    // to 9999.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday
    int GetDayOfYear() const; // 1 = 1 January
    // wDayOfWeek 0 = Sunday, wMilliseconds 0; false where the getters give -1.
    bool GetAsSystemTime(SYSTEMTIME& time) const;

    // An invalid operand, or a result outside the years 100 to 9999, gives
    // invalid; otherwise a null operand gives null. Spans combine alike.
    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTimeSpan operator-(const COleDateTime& other) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }

    bool operator==(const COleDateTime& o) const;
    std::partial_ordering operator<=>(const COleDateTime& o) const;

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;
};
