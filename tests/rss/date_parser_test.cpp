// Feed date texts read into universal and local dates, and the reader's own
// date texts.
#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/core/utf8.h"
#include "rss/RSSDateParser.h"
#include "tests/support/temp_device.h"
#include "tests/support/time_zone.h"

namespace {

// Fixed-width fields let dates be compared as strings. The text takes 19 characters and a
// terminator of the 32 bytes.
std::string Show(const COleDateTime& date) {
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(),
                  date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond());
    return text;
}

// The date a text reads as, in universal time (no device offset applied).
std::string Universal(const char16_t* text) {
    // A new parser for each text, so that a failure shows the start date and not one read earlier.
    // Parse's result is ignored: the date alone tells whether the text read.
    CRSSDateParser parser;
    parser.SetText(text);
    parser.Parse();
    return Show(parser.GetDate(FALSE));
}

// The zero of COleDateTime, which a new parser holds until a text reads.
constexpr const char* kNoDate = "1899-12-30 00:00:00";

struct DateCase {
    const char16_t* text;
    const char* universal;
};

// An offset is subtracted from the written time: 12:00 at -0530 is 17:30, and 23:30 at -0100 runs
// into the next day. Two-digit years change century somewhere between 79, read as 2079, and 85,
// read as 1985. The weekday need not fit the date: 1 January 2079 is a Sunday, yet its row says
// Mon. Fractions of a second are dropped.
const DateCase kDates[] = {
    // RFC 822, weekday first, with numeric and named zones.
    {u"Thu, 01 Jan 2004 12:00:00 GMT", "2004-01-01 12:00:00"},
    {u"Thu, 01 Jan 2004 12:00:00 UT", "2004-01-01 12:00:00"},
    {u"Thu, 01 Jan 2004 12:00:00", "2004-01-01 12:00:00"},
    {u"Thu, 01 Jan 2004 12:00:00 +0100", "2004-01-01 11:00:00"},
    {u"Thu, 01 Jan 2004 12:00:00 -0530", "2004-01-01 17:30:00"},
    {u"Thu, 01 Jan 2004 23:30:00 -0100", "2004-01-02 00:30:00"},
    {u"Thu, 01 Jan 2004 12:00:00 EST", "2004-01-01 17:00:00"},
    {u"Thu, 01 Jan 2004 12:00:00 edt", "2004-01-01 16:00:00"},
    {u"Thu, 01 Jan 2004 12:00:00 PST", "2004-01-01 20:00:00"},
    {u"Thursday, 1 January 2004 12:00", "2004-01-01 12:00:00"},
    {u"Wed, 29 Feb 2012 08:05:09 GMT", "2012-02-29 08:05:09"},
    {u"Sun, 4 Sept 2005", "2005-09-04 00:00:00"},
    // Two-digit years.
    {u"Thu, 1 Jan 04 12:00:00 GMT", "2004-01-01 12:00:00"},
    {u"Tue, 1 Jan 85 12:00:00 GMT", "1985-01-01 12:00:00"},
    {u"Mon, 1 Jan 79 12:00:00 GMT", "2079-01-01 12:00:00"},
    // The ctime-like form, month second; an unknown zone name is tolerated there.
    {u"Sat Sep 07 10:00:00 2002", "2002-09-07 10:00:00"},
    {u"Sat Sep 07 10:00:00 GMT 2002", "2002-09-07 10:00:00"},
    {u"Sat Sep 07 10:00:00 XYZ 2002", "2002-09-07 10:00:00"},
    // ISO 8601.
    {u"2004-01-01T12:00:00Z", "2004-01-01 12:00:00"},
    {u"2002-09-07", "2002-09-07 00:00:00"},
    {u"04-01-01", "2004-01-01 00:00:00"},
    {u"2002-09-07T10:00:00+02:00", "2002-09-07 08:00:00"},
    {u"2002-09-07T10:00:00-05:00", "2002-09-07 15:00:00"},
    {u"2002-09-07T10:00:00+0200", "2002-09-07 08:00:00"},
    {u"2002-09-07T10:00:00.5Z", "2002-09-07 10:00:00"},
    {u"2002-09-07T10:00:00.123+01:00", "2002-09-07 09:00:00"},
    {u"2002-09-07T10:00", "2002-09-07 10:00:00"},
    // Texts that do not read leave the date at its start.
    {u"", kNoDate},
    {u"01 Jan 2004 12:00:00 GMT", kNoDate}, // no weekday: the year is read as the day
    {u"Foo, 01 Jan 2004 12:00:00 GMT", kNoDate},
    {u"Thu, 01 Foo 2004 12:00:00 GMT", kNoDate},
    {u"Thu, 32 Jan 2004 12:00:00 GMT", kNoDate},
    {u"Thu, 01 Jan 2004 24:00:00 GMT", kNoDate},
    {u"Thu, 01 Jan 2004 12:60:00 GMT", kNoDate},
    {u"Mon, 30 Feb 2004 12:00:00 GMT", kNoDate},
    {u"Thu, 01 Jan EST", kNoDate},
    {u"Thu, 01 Jan 2004 12:00:00 +9999", kNoDate},
    {u"Thu, 01 Jan 99999999999999999999 12:00:00", kNoDate},
    {u"Thu, 01 Jan", kNoDate},
    {u"2004-02-30", kNoDate},
    {u"2004-13-01", kNoDate},
    {u"2004-01-01T12:00:00+25:00", kNoDate},
    {u"2004-01-01T99999999999999999:00:00Z", kNoDate},
    {u"9999-12-31T23:00:00-05:00", kNoDate}, // moved past the calendar's end
    {u"2004-01", kNoDate},
};

TEST(RSSDateParser, ReadsBothFormsIntoUniversalTime) {
    testsupport::TempDevice device;
    for (const DateCase& c : kDates)
        EXPECT_EQ(Universal(c.text), c.universal) << platform::ToUtf8(c.text);
}

// One parser takes three texts. The first sets the date; hour 25 and month 13 then fail, one in
// each form, and neither SetText nor a failed parse may touch the date already held.
TEST(RSSDateParser, FailedParseKeepsTheEarlierDate) {
    CRSSDateParser parser;
    parser.SetText(u"Thu, 01 Jan 2004 12:00:00 GMT");
    EXPECT_TRUE(parser.ParseRfc822());
    parser.SetText(u"Thu, 01 Jan 2004 25:00:00 GMT");
    EXPECT_FALSE(parser.ParseRfc822());
    parser.SetText(u"2004-13-01");
    EXPECT_FALSE(parser.ParseIso8601());
    EXPECT_EQ(Show(parser.GetDate(FALSE)), "2004-01-01 12:00:00");
}

// Weekdays count from Sunday as 0, months from January as 1, and zones are hours from universal
// time. Values overlap (Sat and Jun are both 6), so a caller must know from the word's place which
// kind it reads. -1000 marks universal time, -999 an unknown word or one too short to decide, such
// as Ju.
TEST(RSSDateParser, TokensByTheirFirstLetters) {
    struct {
        const char16_t* word;
        int value;
    } const cases[] = {
        {u"Sept", 9},    {u"thursday", 4}, {u"Thu", 4},   {u"JULY", 7},  {u"Jun", 6},  {u"May", 5},
        {u"Mar", 3},     {u"Dec", 12},     {u"Sun", 0},   {u"Sat", 6},   {u"CDT", -5}, {u"MST", -7},
        {u"GMT", -1000}, {u"UTC", -1000},  {u"Ju", -999}, {u"Mx", -999}, {u"Z", -999}, {u"A", -999},
    };
    for (const auto& c : cases) {
        const int length = static_cast<int>(std::char_traits<char16_t>::length(c.word));
        EXPECT_EQ(CRSSDateParser::TokenValue(c.word, length), c.value) << platform::ToUtf8(c.word);
    }
}

TEST(RSSDateParser, DeviceOffsetMovesToLocalTime) {
    testsupport::TempDevice device;
    testsupport::ScopedTimeZone zone("CET-1"); // one hour ahead of universal time, no daylight saving
    // The offset is in minutes and is subtracted from universal time to give local time: 12:00
    // minus -60 minutes is 13:00.
    EXPECT_EQ(CRSSDateParser::GetGmtOffset(), -60);
    for (const char16_t* text : {u"Thu, 01 Jan 2004 12:00:00 GMT", u"2004-01-01T12:00:00Z"}) {
        CRSSDateParser parser;
        parser.SetText(text);
        parser.Parse();
        EXPECT_EQ(Show(parser.GetDate(TRUE)), "2004-01-01 13:00:00");
    }
    // A text that does not read shows the start date moved by the offset.
    CRSSDateParser failed;
    failed.SetText(u"nothing");
    failed.Parse();
    EXPECT_EQ(Show(failed.GetDate(TRUE)), "1899-12-30 01:00:00");
    EXPECT_EQ(FormatFeedDate(u"Thu, 01 Jan 2004 12:00:00 GMT"), CString(u"1/1/2004 1:00:00 PM"));
}

// True only when the first date is strictly later. Equal dates give FALSE in both orders, as a
// sort needs of its comparison.
TEST(RSSDateParser, ComparesLaterDates) {
    testsupport::TempDevice device;
    EXPECT_FALSE(CompareFeedDates(u"Thu, 01 Jan 2004 12:00:00 GMT", u"2004-01-01T12:00:00Z"));
    EXPECT_FALSE(CompareFeedDates(u"2004-01-01T12:00:00Z", u"Thu, 01 Jan 2004 12:00:00 GMT"));
    EXPECT_TRUE(CompareFeedDates(u"2004-01-01T12:00:01Z", u"Thu, 01 Jan 2004 12:00:00 GMT"));
    // Moments are compared, not written hours: 12:00 at +0100 is 11:00 universal, earlier than
    // 11:30.
    EXPECT_FALSE(CompareFeedDates(u"Thu, 01 Jan 2004 12:00:00 +0100", u"2004-01-01T11:30:00Z"));
    // An unreadable text counts as the 1899 start date, so a real date is later.
    EXPECT_TRUE(CompareFeedDates(u"2004-01-01T12:00:00Z", u"not a date"));
}

TEST(RSSDateParser, CurrentDateReadsBackAsNow) {
    testsupport::TempDevice device;
    SYSTEMTIME before = {}, after = {};
    GetLocalTime(&before);
    const CString text = FormatCurrentDate();
    GetLocalTime(&after);

    CRSSDateParser parser;
    parser.SetText(text);
    EXPECT_TRUE(parser.ParseRfc822()) << platform::ToUtf8(text.view());
    // The text carries the local clock, so it is read back without the device offset. It must lie
    // between the two clock readings, since an exact match could fail when a second ticks over.
    const COleDateTime read = parser.GetDate(FALSE);
    EXPECT_GE(read, COleDateTime(before)) << platform::ToUtf8(text.view());
    EXPECT_LE(read, COleDateTime(after)) << platform::ToUtf8(text.view());
    // In 10:05:09 the colons stand at 2 and 5; a one-digit minute would bring them closer.
    EXPECT_EQ(text.Find(u':'), text.ReverseFind(u':') - 3); // minutes and seconds in two digits
}

} // namespace
