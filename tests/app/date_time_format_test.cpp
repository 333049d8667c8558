/*
 * Checks how CDateTimeFormat prints a date by a picture string, and how ParseUtcMinuteStamp()
 * reads a stamp of one fixed form. Most formatter tests are tables for one date, which ExpectAll()
 * runs through Formatted() with a new formatter for each picture. The tests of odd or invalid
 * dates drive a formatter directly, and one of them looks at what it keeps between calls.
 */
#include "app/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TextUtils.h"
#include "platform/core/time.h"
#include "platform/core/utf8.h"

namespace {

// The date has to be set before the picture is formatted. The output is returned as a string of
// its own, since the formatter ends with this function.
std::u16string Formatted(const COleDateTime& value, const std::u16string& picture) {
    CDateTimeFormat format;
    format.SetDateTime(value);
    format.FormatPicture(picture.c_str());
    return format.GetOutput();
}

struct Case {
    std::u16string picture, output;
};

void ExpectAll(const COleDateTime& value, const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(Formatted(value, c.picture), c.output) << platform::Utf16ToUtf8(c.picture);
}

TEST(DateTimeFormat, TokensOfAnAfternoon) {
    // Week 10: 5 March is day 64 of 2006, a year that began on a Sunday, so nine full weeks lie
    // before it. A single "y" prints the full year, "gg" prints nothing, and letters that are no
    // token are copied.
    ExpectAll(COleDateTime(2006, 3, 5, 14, 7, 9), {
                                                      {u"dd.MM.yyyy", u"05.03.2006"},
                                                      {u"d/M/yy", u"5/3/06"},
                                                      {u"h:mm tt", u"2:07 PM"},
                                                      {u"hh:mm t", u"02:07 P"},
                                                      {u"HH:mm:ss", u"14:07:09"},
                                                      {u"H:m:s", u"14:7:9"},
                                                      {u"'Week' w", u"Week 10"},
                                                      {u"ww q", u"10 1"},
                                                      {u"ddd dddd", u"Sun Sunday"},
                                                      {u"MMM MMMM", u"Mar March"},
                                                      {u"y", u"2006"},
                                                      {u"ggyyyy gg", u"2006 "},
                                                      {u"yyyy.", u"2006."},
                                                      {u"abc", u"abc"},
                                                      {u"", u""},
                                                  });
}

TEST(DateTimeFormat, OtherRunLengthsPrintQuestionMarks) {
    // A run of a token letter with an unsupported length is replaced as a whole by three question
    // marks, however long it is. What follows is still printed, such as the dot after "MMMMM".
    ExpectAll(COleDateTime(2006, 3, 5, 14, 7, 9), {
                                                      {u"yyy", u"???"},
                                                      {u"ddddd", u"???"},
                                                      {u"hhh", u"???"},
                                                      {u"qq", u"???"},
                                                      {u"ttt", u"???"},
                                                      {u"yyyyy", u"???"},
                                                      {u"MMMMM.", u"???."},
                                                  });
}

TEST(DateTimeFormat, TwelveHourClockAndWeeks) {
    // 1 January 2006 was a Sunday.
    ExpectAll(COleDateTime(2006, 1, 1, 0, 30, 0),
              {{u"h:mm tt", u"12:30 AM"}, {u"ddd", u"Sun"}, {u"w", u"1"}});
    // Hour 0 and hour 12 both print as 12, and the half of the day changes at noon: 11:59 is still
    // AM, 12:00 is PM.
    ExpectAll(COleDateTime(2006, 1, 1, 12, 0, 0), {{u"h:mm tt", u"12:00 PM"}, {u"t", u"P"}});
    ExpectAll(COleDateTime(2006, 1, 1, 11, 59, 0), {{u"h:mm tt", u"11:59 AM"}, {u"t", u"A"}});
    // Weeks turn on Sunday: Friday 6 and Saturday 7 January are still in week 1, and Sunday the
    // 8th opens week 2.
    ExpectAll(COleDateTime(2006, 1, 6, 0, 0, 0), {{u"w dddd", u"1 Friday"}});
    ExpectAll(COleDateTime(2006, 1, 7, 0, 0, 0), {{u"w", u"1"}});
    ExpectAll(COleDateTime(2006, 1, 8, 0, 0, 0), {{u"w", u"2"}});
    // 2009 began on a Thursday: Sunday 4 January opens week 2.
    ExpectAll(COleDateTime(2009, 1, 3, 0, 0, 0), {{u"w", u"1"}});
    ExpectAll(COleDateTime(2009, 1, 4, 0, 0, 0), {{u"w", u"2"}});
    // Day 365 of a year that began on a Thursday. With the four weekdays before it counted in, 364
    // + 4 = 368 days make 52 full weeks, so this is week 53.
    ExpectAll(COleDateTime(2009, 12, 31, 0, 0, 0), {{u"ww q", u"53 4"}});
}

TEST(DateTimeFormat, QuotesAndApostrophes) {
    // A doubled apostrophe prints one, inside quotes and outside. A quote left open runs to the
    // end of the picture, and a lone one at the end prints nothing.
    ExpectAll(COleDateTime(2006, 3, 5, 14, 7, 9), {
                                                      {u"'d' d", u"d 5"},
                                                      {u"''", u"'"},
                                                      {u"d''M", u"5'3"},
                                                      {u"'It''s' h", u"It's 2"},
                                                      {u"'open d", u"open d"},
                                                      {u"d'", u"5"},
                                                  });
}

TEST(DateTimeFormat, AValueThatCannotBeBrokenDown) {
    CDateTimeFormat format;
    format.SetDateTime(COleDateTime(5000000.0)); // past the year 9999
    // The numeric parts come out as -1, padded to "-001" for four digits. Week and quarter print
    // 1, the half of the day AM, and the day and month names are empty, which leaves two spaces
    // before the bar.
    format.FormatPicture(u"d/M/yyyy h:m:s q w tt ddd MMMM|");
    EXPECT_EQ(std::u16string(format.GetOutput()), u"-1/-1/-001 -1:-1:-1 1 1 AM  |");
}

TEST(DateTimeFormat, InvalidValuesAreNotTaken) {
    CDateTimeFormat format;
    EXPECT_EQ(std::u16string(format.GetOutput()), u"");
    format.FormatPicture(u"dd.MM.yyyy HH:mm");
    // Without a date set, the formatter prints the zero point of OLE dates, midnight of 30
    // December 1899.
    EXPECT_EQ(std::u16string(format.GetOutput()), u"30.12.1899 00:00");
    format.SetDateTime(COleDateTime(2006, 2, 30, 0, 0, 0)); // invalid
    // There is no 30 February, so the formatter must keep the value it had, here still the
    // default.
    format.FormatPicture(u"dd.MM.yyyy");
    EXPECT_EQ(std::u16string(format.GetOutput()), u"30.12.1899");
}

TEST(DateTimeFormat, LongPicturesGrowTheOutput) {
    std::u16string picture, expected;
    // Each round adds 38 characters to the output, 3800 in all, and the dots below bring it to
    // 4100.
    for (int i = 0; i < 100; ++i) {
        picture += u"yyyy-'literal text that is long enough'-";
        expected += u"2006-literal text that is long enough-";
    }
    // One long run of a single character that is no token, so growth is also tested within a run
    // and not just between pieces.
    picture += std::u16string(300, u'.');
    expected += std::u16string(300, u'.');
    EXPECT_EQ(Formatted(COleDateTime(2006, 3, 5, 14, 7, 9), picture), expected);
}

TEST(TextUtils, ParseUtcMinuteStamp) {
    struct Stamp {
        std::u16string text;
        bool accepted;
        // The defaults let a rejected row leave out the parts, which are not compared for it.
        WORD year = 0, month = 0, day = 0, hour = 0, minute = 0;
    };
    // The form is exact: two-digit parts, a "T" between date and time, and a closing "Z" with
    // nothing after it. The date must exist, and years before 1601 are refused because FILETIME
    // counts from there.
    const std::vector<Stamp> stamps = {
        {u"2006-03-05T00:00Z", true, 2006, 3, 5, 0, 0},
        {u"2006-03-05T10:30Z", true, 2006, 3, 5, 10, 30},
        {u"1601-01-01T00:00Z", true, 1601, 1, 1, 0, 0},
        {u"2006-03-05T10:30", false},
        {u"2006-3-05T10:30Z", false},
        {u"2006-13-05T10:30Z", false},
        {u"2006-02-30T10:00Z", false},
        {u"1600-12-31T23:59Z", false},
        {u"2006-03-05T24:00Z", false},
        {u"2006-03-05 10:30Z", false},
        {u"2006-03-05T10:30Z ", false},
        {u"2006-xx-05T10:30Z", false},
        {u"", false},
    };
    for (const Stamp& s : stamps) {
        // Recognisable values, so that a refused text can be shown to leave the caller's time
        // untouched.
        FILETIME time{1, 2};
        EXPECT_EQ(ParseUtcMinuteStamp(s.text.c_str(), &time), s.accepted ? TRUE : FALSE)
            << platform::Utf16ToUtf8(s.text);
        if (!s.accepted) {
            EXPECT_EQ(time.dwLowDateTime, 1u);
            EXPECT_EQ(time.dwHighDateTime, 2u);
            continue;
        }
        // Converted back to compare part by part. The stamp has no seconds, so they must be zero.
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&time, &back));
        EXPECT_EQ(back.wYear, s.year);
        EXPECT_EQ(back.wMonth, s.month);
        EXPECT_EQ(back.wDay, s.day);
        EXPECT_EQ(back.wHour, s.hour);
        EXPECT_EQ(back.wMinute, s.minute);
        EXPECT_EQ(back.wSecond, 0);
    }
    // A null text is refused, even with no place given for the result.
    EXPECT_FALSE(ParseUtcMinuteStamp(nullptr, nullptr));
}

} // namespace
