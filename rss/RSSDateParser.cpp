/*
 * Turns the date texts of feeds into dates that can be compared and shown as local time. Parse
 * picks one of two readers by counting hyphens; each collects numbers and words into eight slots
 * in text order, gives the slots their meaning afterwards and hands them to SetFields, which takes
 * the zone off and stores universal time. GetDate moves the stored date by the clock's offset, so
 * SetText and Parse have to come before it. The free functions at the end run that chain on a
 * fresh parser per text, or write the present time in a form the first reader understands.
 */
#include "rss/RSSDateParser.h"

#include "app/DateTimeFormat.h"
#include "platform/core/locale.h"
#include "platform/core/time.h"
#include "platform/registry/clock.h"
#include "platform/registry/registry.h"

namespace {

// A run of digits longer than this stops growing: no field of a date is near
// it, so it fails the range checks instead of overflowing.
constexpr int kNumberCeiling = 99999999;

// The letters are an upper-case prefix, and a word matches when it starts with them, so "Sep",
// "SEPT" and "September" all give 9.
struct Token {
    const char16_t* letters;
    int value;
};

// Disjoint first letters: a word matches at most one entry.
constexpr Token kTokens[] = {
    {u"AP", 4},  {u"AU", 8},
    {u"CD", -5}, {u"CS", -6},
    {u"D", 12},  {u"ED", -4},
    {u"ES", -5}, {u"FE", 2},
    {u"FR", 5},  {u"G", CRSSDateParser::NoZoneShift},
    {u"JA", 1},  {u"JUL", 7},
    {u"JUN", 6}, {u"MAR", 3},
    {u"MAY", 5}, {u"MD", -6},
    {u"MO", 1},  {u"MS", -7},
    {u"N", 11},  {u"O", 10},
    {u"PD", -7}, {u"PS", -8},
    {u"SA", 6},  {u"SE", 9},
    {u"SU", 0},  {u"TH", 4},
    {u"TU", 2},  {u"U", CRSSDateParser::NoZoneShift},
    {u"W", 3},
};

bool IsDigit(TCHAR c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(TCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
TCHAR Upper(TCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<TCHAR>(c - u'a' + u'A') : c; }

// Reads the run of digits at the cursor and moves past it.
int ReadNumber(LPCTSTR& cursor) {
    int value = 0;
    for (; IsDigit(*cursor); ++cursor)
        if (value < kNumberCeiling)
            value = value * 10 + (*cursor - u'0');
    return value;
}

// Two-digit years split at 80: 79 becomes 2079 and 80 becomes 1980. Callers run InRange first, so
// a negative year does not get here.
int FullYear(int year) {
    if (year < 100)
        return year < 80 ? 2000 + year : 1900 + year;
    return year;
}

// Day, time and year as the readers' range checks want them. A word read
// where a number belongs (a negative token value) fails here too.
bool InRange(int year, int day, int hour, int minute, int second) {
    // The month is left out and the year has no upper bound here; SetDateTime judges those in
    // SetFields.
    return year >= 0 && day >= 0 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
           second >= 0 && second <= 59;
}

} // namespace

int CRSSDateParser::TokenValue(LPCTSTR word, int length) {
    for (const Token& token : kTokens) {
        int i = 0;
        while (token.letters[i] && i < length && Upper(word[i]) == token.letters[i])
            ++i;
        if (!token.letters[i])
            return token.value;
    }
    return NotAToken;
}

void CRSSDateParser::Parse() {
    if (IsRfc822())
        ParseRfc822();
    else
        ParseIso8601();
}

BOOL CRSSDateParser::IsRfc822() const {
    int hyphens = 0;
    for (LPCTSTR p = m_sText; *p; ++p)
        if (*p == u'-')
            ++hyphens;
    return hyphens < 2;
}

// Slots fill in reading order, so "Sat, 07 Sep 2002 10:00:00 -0500" gives 6, 7, 9, 2002, 10, 0, 0,
// 500. Slots the text does not reach stay 0, which makes a date without a time midnight.
BOOL CRSSDateParser::ParseRfc822() {
    int field[8] = {};
    int filled = 0;
    int sign = 0;
    bool monthSecond = false;
    int lastWord = -1;

    for (LPCTSTR p = m_sText; *p && filled < 8;) {
        if (IsDigit(*p)) {
            field[filled++] = ReadNumber(p);
        } else if (IsLetter(*p)) {
            LPCTSTR word = p;
            while (IsLetter(*p))
                ++p;
            const int value = TokenValue(word, static_cast<int>(p - word));
            // The ctime-like form may carry a zone name of its own there.
            if (value == NotAToken && !(monthSecond && filled == 6))
                return FALSE;
            // A word in the second slot is taken as the month, which marks the ctime-like order
            // and its different layout of slots.
            if (filled == 1)
                monthSecond = true;
            lastWord = filled;
            field[filled++] = value;
        } else {
            if (!monthSecond && *p == u'-')
                sign = 0;
            else if (!monthSecond && *p == u'+')
                sign = 1;
            ++p;
        }
    }

    int year, month, day, hour, minute, second;
    bool yearLast = false;
    if (!monthSecond) { // "Sat, 07 Sep 2002 10:00:00 -0500"
        day = field[1], month = field[2], year = field[3];
        hour = field[4], minute = field[5], second = field[6];
    } else { // "Sat Sep 07 10:00:00 2002", or "... 10:00:00 GMT 2002"
        month = field[1], day = field[2], hour = field[3], minute = field[4], second = field[5];
        // A word in slot 6 is the zone name, which pushes the year to slot 7.
        yearLast = lastWord == 6;
        year = yearLast ? field[7] : field[6];
    }
    if (filled < 4 || !InRange(year, day, hour, minute, second))
        return FALSE;

    int zoneMinutes = 0;
    // A text without an eighth field is taken as universal time.
    if (filled == 8 && field[7] != NoZoneShift && !yearLast) {
        if (lastWord == 7) {
            // A US zone name stands for whole hours behind universal time; a
            // month or weekday name there moves nothing.
            if (field[7] < 0)
                zoneMinutes = field[7] * 60;
        } else {
            // "+0530" was read as 530, which splits into 5 hours and 30 minutes, 330 minutes in
            // all.
            const int hours = field[7] / 100, minutes = field[7] % 100;
            if (hours > 23 || minutes > 59)
                return FALSE;
            zoneMinutes = (sign ? 1 : -1) * (hours * 60 + minutes);
        }
    }
    return SetFields(FullYear(year), month, day, hour, minute, second, zoneMinutes);
}

// "2002-09-07T10:00:00+02:00" fills 2002, 9, 7, 10, 0, 0, 2, 0; letters other than Z just
// separate. The hyphens of the date also set the sign, but the zone's own sign comes later and
// overrides them.
BOOL CRSSDateParser::ParseIso8601() {
    int field[8] = {};
    int filled = 0;
    int sign = 0;

    for (LPCTSTR p = m_sText; *p && filled < 8;) {
        if (IsDigit(*p)) {
            // Fractional seconds ("10:00:00.5Z") are dropped.
            const bool fraction = filled == 6 && p > m_sText.GetString() && (p[-1] == u'.' || p[-1] == u',');
            // The digits of a fraction are still read, so that the cursor passes them; stored,
            // they would land in the zone's slot.
            const int value = ReadNumber(p);
            if (!fraction)
                field[filled++] = value;
        } else {
            if (*p == u'Z')
                field[filled++] = NoZoneShift;
            else if (*p == u'-')
                sign = 0;
            else if (*p == u'+')
                sign = 1;
            ++p;
        }
    }

    const int year = field[0], month = field[1], day = field[2];
    const int hour = field[3], minute = field[4], second = field[5];
    if (filled < 3 || !InRange(year, day, hour, minute, second))
        return FALSE;

    int zoneMinutes = 0;
    if (filled >= 7 && field[6] != NoZoneShift) {
        int hours = field[6], minutes = field[7];
        // The minutes are taken before the hours are cut down: 200 gives 0 and then 2. A bare
        // "+02" stays below 100 and keeps the minutes at 0.
        if (filled == 7 && hours >= 100) // the basic form "+0200"
            minutes = hours % 100, hours /= 100;
        if (hours > 23 || minutes < 0 || minutes > 59)
            return FALSE;
        zoneMinutes = (sign ? 1 : -1) * (hours * 60 + minutes);
    }
    return SetFields(FullYear(year), month, day, hour, minute, second, zoneMinutes);
}

BOOL CRSSDateParser::SetFields(int year, int month, int day, int hour, int minute, int second,
                               int zoneMinutes) {
    // Works on a local date, so a failure leaves m_dtDate as it was.
    COleDateTime date;
    if (date.SetDateTime(year, month, day, hour, minute, second) != 0)
        return FALSE;
    // A zone ahead of universal time is subtracted: 10:00 at +120 minutes is stored as 08:00, and
    // at -300 as 15:00.
    date -= COleDateTimeSpan(0, 0, zoneMinutes, 0);
    if (date.GetStatus() != COleDateTime::valid)
        return FALSE;
    m_dtDate = date;
    return TRUE;
}

LONG CRSSDateParser::GetGmtOffset() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, platform::registry::kClockKeyPath, 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, size = sizeof(value);
    const LONG result = RegQueryValueEx(key, platform::registry::kGmtOffsetName, nullptr, &type,
                                        reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return 0;
    // The cast brings back negative offsets, as for a zone ahead of universal time: 0xFFFFFF88
    // becomes -120.
    return static_cast<LONG>(value);
}

COleDateTime CRSSDateParser::GetDate(BOOL bReadOffset) {
    if (bReadOffset)
        m_nGmtOffset = GetGmtOffset();
    COleDateTime date = m_dtDate - COleDateTimeSpan(0, 0, m_nGmtOffset, 0);
    // The result is marked valid even when no text was read, so its status does not tell whether
    // Parse succeeded.
    date.SetStatus(COleDateTime::valid);
    return date;
}

namespace {

COleDateTime LocalFeedDate(LPCTSTR text) {
    CRSSDateParser parser;
    parser.SetText(text);
    parser.Parse();
    return parser.GetDate(TRUE);
}

CString LocalePicture(LCTYPE type) {
    TCHAR text[64] = {};
    if (!GetLocaleInfo(LOCALE_USER_DEFAULT, type, text, 64))
        return CString();
    return CString(text);
}

} // namespace

// Strictly later, so equal dates give FALSE.
BOOL CompareFeedDates(LPCTSTR first, LPCTSTR second) { return LocalFeedDate(first) > LocalFeedDate(second); }

CString FormatFeedDate(LPCTSTR text) {
    CDateTimeFormat format;
    format.SetDateTime(LocalFeedDate(text));
    format.FormatPicture(LocalePicture(LOCALE_SSHORTDATE) + u" " + LocalePicture(LOCALE_STIMEFORMAT));
    return format.GetOutput();
}

CString FormatCurrentDate() {
    // English names whatever the device's language, because TokenValue has to recognise them when
    // the text is read back.
    static constexpr const char16_t* kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                u"Thursday", u"Friday", u"Saturday"};
    static constexpr const char16_t* kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    CString text;
    // Month 9 picks index 20 % 12 = 8, "Sep"; the remainders keep both indexes inside their
    // tables.
    text.Format(u"%s, %i %s %i %i:%.2i:%.2i", kDays[now.wDayOfWeek % 7], now.wDay,
                kMonths[(now.wMonth + 11) % 12], now.wYear, now.wHour, now.wMinute, now.wSecond);
    return text;
}
