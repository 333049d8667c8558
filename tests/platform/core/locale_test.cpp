/*
 * Reads locale strings through GetLocaleInfo and checks the English names and the date and time
 * pictures, then the rules for buffer sizes and the last error. The table test goes through a
 * helper that turns a failed call into a marker text, while the buffer test calls the function
 * directly.
 */
#include "platform/core/locale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Text(LCTYPE type) {
    TCHAR buffer[64];
    int n = GetLocaleInfo(LOCALE_USER_DEFAULT, type, buffer, 64);
    // The returned count includes the terminator, so "Monday" gives 7 and the string takes 6
    // units.
    return n > 0 ? std::u16string(buffer, static_cast<size_t>(n - 1)) : u"<failed>";
}

TEST(GetLocaleInfo, EnglishNamesAndPictures) {
    struct {
        LCTYPE type;
        std::u16string_view text;
    } const cases[] = {
        {LOCALE_SDAYNAME1, u"Monday"},
        {LOCALE_SDAYNAME6, u"Saturday"},
        {LOCALE_SDAYNAME7, u"Sunday"},
        {LOCALE_SABBREVDAYNAME1, u"Mon"},
        {LOCALE_SABBREVDAYNAME3, u"Wed"},
        {LOCALE_SABBREVDAYNAME7, u"Sun"},
        {LOCALE_SMONTHNAME1, u"January"},
        {LOCALE_SMONTHNAME9, u"September"},
        {LOCALE_SMONTHNAME12, u"December"},
        {LOCALE_SABBREVMONTHNAME1, u"Jan"},
        {LOCALE_SABBREVMONTHNAME6, u"Jun"},
        {LOCALE_SABBREVMONTHNAME12, u"Dec"},
        {LOCALE_S1159, u"AM"},
        {LOCALE_S2359, u"PM"},
        {LOCALE_SSHORTDATE, u"M/d/yyyy"},
        {LOCALE_SLONGDATE, u"dddd, MMMM dd, yyyy"},
        {LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
        {LOCALE_STIMEFORMAT | LOCALE_NOUSEROVERRIDE, u"h:mm:ss tt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.type), c.text) << std::hex << c.type;

    TCHAR buffer[16];
    EXPECT_EQ(GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_SMONTHNAME5, buffer, 16), 4);
    EXPECT_EQ(std::u16string(buffer), u"May");
}

TEST(GetLocaleInfo, BufferSizes) {
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, nullptr, 0), 9); // the count only

    TCHAR exact[9];
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, exact, 9), 9);
    EXPECT_EQ(std::u16string(exact), u"M/d/yyyy");

    TCHAR small[8] = {u'x'};
    // Cleared first, so the code read below must come from the next call.
    SetLastError(0);
    // The picture has 8 characters and needs 9 units, so a buffer one unit short makes the call
    // fail.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, small, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    SetLastError(0);
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, 0x7777, exact, 9), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

} // namespace
