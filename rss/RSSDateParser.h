// Feed dates: the RFC 822 texts of RSS ("Sat, 07 Sep 2002 10:00:00 GMT") and
// the ISO 8601 texts of RDF and Atom ("2002-09-07T10:00:00+02:00") read into
// OLE dates in universal time, then moved by the device's own zone offset so
// that dates of different feeds compare and show as local dates. A parser is
// made per text and shares nothing; any thread may use one.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/oledatetime.h"
#include "platform/core/types.h"

class CRSSDateParser {
public:
    CRSSDateParser() = default;
    virtual ~CRSSDateParser() = default;

    // A word's value: month names 1 to 12, weekday names 0 (Sunday) to 6, the
    // US zone names their hours from universal time (EST -5), GMT, UT and UTC
    // NoZoneShift, anything else NotAToken. Only the first letters count.
    static constexpr int NoZoneShift = -1000;
    static constexpr int NotAToken = -999;
    static int TokenValue(LPCTSTR word, int length);

    void SetText(LPCTSTR text) { m_sText = text; }
    // Reads the text by its form; a text that does not read leaves the date.
    void Parse();
    // Fewer than two hyphens: the RFC 822 form.
    BOOL IsRfc822() const;
    // Each sets the date and gives TRUE, or leaves it and gives FALSE.
    BOOL ParseRfc822();
    BOOL ParseIso8601();

    // The clock's "GMT_OFFSET": minutes to add to local time for universal
    // time; 0 when it is missing or not a 4-byte number.
    static LONG GetGmtOffset();
    // The date moved from universal to local time. With bReadOffset the offset
    // is read from the clock (and kept), else the kept one is used.
    COleDateTime GetDate(BOOL bReadOffset);

private:
    // Sets the date of the fields written in a zone zoneMinutes ahead of
    // universal time; FALSE for a date the calendar does not hold.
    BOOL SetFields(int year, int month, int day, int hour, int minute, int second, int zoneMinutes);

    COleDateTime m_dtDate;
    CString m_sText;
    LONG m_nGmtOffset = 0;
};

// TRUE when the first date text is later than the second, both read as
// CRSSDateParser reads them.
BOOL CompareFeedDates(LPCTSTR first, LPCTSTR second);
// A feed date text in the device's short date and time pictures.
CString FormatFeedDate(LPCTSTR text);
// The local time now as the feed reader stores its own dates:
// "Saturday, 7 Sep 2002 10:00:00", read back by the RFC 822 reader.
CString FormatCurrentDate();
