/*
 * Turns a picture into text in one pass. FormatPicture splits it into literal text and runs of one
 * token letter, and FormatToken makes each run a number or a locale name, chosen by the letter and
 * the run's length. The value comes from m_dt, so SetDateTime has to be called first; the result
 * stays in m_sOutput until the next FormatPicture.
 */
#include "app/DateTimeFormat.h"

#include <string_view>

#include "platform/core/locale.h"

namespace {

constexpr std::u16string_view kTokenLetters = u"dMywqghHmst";

// A number in at least the given count of digits (1, 2 or 4).
CString Number(int value, int digits) {
    CString text;
    text.Format(digits == 4 ? u"%04d" : digits == 2 ? u"%02d" : u"%d", value);
    return text;
}

CString LocaleText(LCTYPE type) {
    TCHAR text[80] = {};
    if (!GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, type, text, 80))
        return CString();
    return CString(text);
}

// The locale numbers its day names from Monday; dayOfWeek counts from Sunday (1).
LCTYPE DayName(int dayOfWeek, bool abbreviated) {
    // Sunday (1) gives (1 + 5) % 7 = 6, the seventh name, and Monday (2) gives 0, the first. This
    // relies on the seven name constants being consecutive.
    return (abbreviated ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) +
           static_cast<LCTYPE>((dayOfWeek + 5) % 7);
}

} // namespace

void CDateTimeFormat::SetDateTime(const COleDateTime& value) {
    if (value.GetStatus() == COleDateTime::valid)
        m_dt = value;
}

CString CDateTimeFormat::FormatToken(TCHAR letter, int length) const {
    // Every getter gives -1 when the value cannot be broken down.
    const int year = m_dt.GetYear(), month = m_dt.GetMonth(), day = m_dt.GetDay();
    const int hour = m_dt.GetHour(), dayOfWeek = m_dt.GetDayOfWeek(), dayOfYear = m_dt.GetDayOfYear();
    // Guards the name lookups: a month or weekday of -1 would move the constant to some other
    // locale item.
    const bool known = year >= 0;
    const bool pm = hour >= 12;
    switch (letter) {
    case u'g':
        return CString();
    case u'd':
        if (length <= 2)
            return Number(day, length);
        if (length <= 4)
            return known ? LocaleText(DayName(dayOfWeek, length == 3)) : CString();
        break;
    case u'M':
        if (length <= 2)
            return Number(month, length);
        if (length <= 4)
            return known
                       ? LocaleText((length == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + month - 1)
                       : CString();
        break;
    case u'y':
        if (length == 2)
            return Number(year % 100, 2);
        if (length == 1 || length == 4)
            return Number(year, length);
        break;
    case u'q':
        // August gives (8 - 1) / 3 + 1 = 3.
        if (length == 1)
            return Number((month - 1) / 3 + 1, 1);
        break;
    case u'w':
        if (length <= 2) {
            // Weeks start on Sunday; the week of 1 January is week 1.
            const int firstWeekday = known ? ((dayOfWeek - 1 - (dayOfYear - 1)) % 7 + 7) % 7 : 0;
            // firstWeekday is the weekday of 1 January, Sunday being 0; the added 7 undoes a
            // negative remainder. On Sunday 5 January 2020 it is (0 - 4) % 7 + 7 = 3, a Wednesday,
            // and the week is (4 + 3) / 7 + 1 = 2.
            return Number(known ? (dayOfYear - 1 + firstWeekday) / 7 + 1 : 1, length);
        }
        break;
    case u'h':
        // Hours 0 and 12 both show as 12, and 15 shows as 3.
        if (length <= 2)
            return Number(hour > 12 ? hour - 12 : hour == 0 ? 12 : hour, length);
        break;
    case u'H':
        if (length <= 2)
            return Number(hour, length);
        break;
    case u'm':
        if (length <= 2)
            return Number(m_dt.GetMinute(), length);
        break;
    case u's':
        if (length <= 2)
            return Number(m_dt.GetSecond(), length);
        break;
    case u't':
        if (length <= 2) {
            const CString designator = LocaleText(pm ? LOCALE_S2359 : LOCALE_S1159);
            return length == 1 ? designator.Left(1) : designator;
        }
        break;
    }
    // A run length without a meaning ends here, such as "yyy".
    return u"???";
}

void CDateTimeFormat::FormatPicture(LPCTSTR picture) {
    m_sOutput.Empty();
    CString literal;
    TCHAR runLetter = 0;
    int runLength = 0;
    auto closeRun = [&] {
        m_sOutput += literal;
        literal.Empty();
        m_sOutput += FormatToken(runLetter, runLength);
        runLength = 0;
    };

    for (LPCTSTR p = picture; p && *p; ++p) {
        // Closing the run before the new character is handled keeps the order: while a run is
        // open, literal holds only text from before it. In "dd.MM" the point waits in literal
        // until the month's run closes.
        if (runLength > 0 && *p != runLetter)
            closeRun();
        if (kTokenLetters.find(*p) != std::u16string_view::npos) {
            runLetter = *p;
            ++runLength;
        } else if (*p == u'\'' && p[1] == u'\'') {
            literal += u'\'';
            ++p;
        } else if (*p == u'\'') {
            // A quoted part, in which two apostrophes stand for one; an
            // unclosed one runs to the end as literal text.
            for (++p; *p && !(*p == u'\'' && p[1] != u'\''); ++p) {
                literal += *p;
                if (*p == u'\'')
                    ++p;
            }
            // Leaving the outer loop here keeps its ++p from stepping past the terminating null;
            // the text collected so far is added after the loop.
            if (!*p)
                break;
            m_sOutput += literal;
            literal.Empty();
        } else {
            literal += *p;
        }
    }
    if (runLength > 0)
        closeRun(); // the literal text first, then the token
    else
        m_sOutput += literal;
}
