/*
 * Checks the TCHAR text functions on UTF-16 literals: number parsing, comparison, searching, and
 * copying or formatting into bounded buffers. The table of parsing rows fixes the value together
 * with the place where parsing stopped and the errno result, because a value of 0 alone cannot
 * tell a real zero from text without a number. Other checks pin down limits, such as clamping at
 * 32 and 64 bits.
 */
#include "platform/core/tchar.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>

TEST(TChar, IntegerConversions) {
    struct Row {
        const TCHAR* text;
        int base;
        long long value;
        int consumed;
        bool range;
    };
    // consumed counts code units from the start of the text, leading blanks and sign included: two
    // blanks plus 42 give 4. It is 0 when no number was found.
    const Row rows[] = {
        {u"  42abc", 10, 42, 4, false},
        {u"\t-17", 10, -17, 4, false},
        {u"+5", 10, 5, 2, false},
        {u"abc", 10, 0, 0, false},
        {u"-", 10, 0, 0, false},
        {u"", 10, 0, 0, false},
        {u"0x1F", 16, 31, 4, false},
        {u"0x1F", 0, 31, 4, false},
        {u"010", 0, 8, 3, false},
        {u"0xg", 16, 0, 1, false}, // "0x" without a digit reads the 0 only
        {u"zZ", 36, 1295, 2, false},
        {u"12", 1, 0, 0, false}, // no such base
        {u"2147483647", 10, INT32_MAX, 10, false},
        {u"2147483648", 10, INT32_MAX, 10, true},
        {u"-2147483648", 10, INT32_MIN, 11, false},
        {u"-99999999999999999999999", 10, INT32_MIN, 24, true},
    };
    for (const Row& r : rows) {
        TCHAR* end = nullptr;
        // A successful conversion leaves errno as it was, so an ERANGE from an earlier row would
        // otherwise be seen again here.
        errno = 0;
        EXPECT_EQ(_tcstol(r.text, &end, r.base), r.value) << r.consumed;
        EXPECT_EQ(end - r.text, r.consumed) << r.value;
        EXPECT_EQ(errno == ERANGE, r.range) << r.value;
    }
    EXPECT_EQ(_ttoi(u" 7 days"), 7);
    EXPECT_EQ(_ttoi(u"99999999999"), INT_MAX);
    // The minus sign negates within 32 bits, which gives 4294967295; the next line reaches the
    // same number by clamping an overflow.
    EXPECT_EQ(_tcstoul(u"-1", nullptr, 10), 4294967295u);
    EXPECT_EQ(_tcstoul(u"4294967296", nullptr, 10), 4294967295u);
    EXPECT_EQ(_ttoi64(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(_ttoi64(u"9223372036854775808"), INT64_MAX);
    EXPECT_EQ(_tcstoui64(u"18446744073709551615", nullptr, 10), UINT64_MAX);
    EXPECT_EQ(_tcstoui64(u"18446744073709551616", nullptr, 10), UINT64_MAX);
    EXPECT_EQ(_ttoi(nullptr), 0);
}

TEST(TChar, FloatingConversion) {
    const TCHAR* text = u"  -1.5e3x";
    TCHAR* end = nullptr;
    EXPECT_EQ(_tcstod(text, &end), -1500.0);
    EXPECT_EQ(*end, u'x');
    EXPECT_EQ(_tcstod(u"x1", &end), 0.0);
    EXPECT_EQ(_tstof(u"2.5"), 2.5);
}

TEST(TChar, ComparisonsAndSearches) {
    EXPECT_LT(_tcscmp(u"abc", u"abd"), 0);
    EXPECT_GT(_tcscmp(u"abc", u"ab"), 0);
    EXPECT_EQ(_tcsncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(_tcsicmp(u"\u00C9COLE", u"\u00E9cole"), 0);
    EXPECT_LT(_tcsicmp(u"ABC", u"abd"), 0);
    EXPECT_EQ(_tcsnicmp(u"HTTP/1.1", u"http/1.0", 7), 0);
    const TCHAR* path = u"\\Data\\file.torrent";
    EXPECT_EQ(_tcschr(path, u'\\'), path);
    EXPECT_EQ(_tcsrchr(path, u'\\'), path + 5);
    EXPECT_EQ(_tcschr(path, u'\0'), path + 18);
    EXPECT_EQ(_tcsstr(path, u".torrent"), path + 10);
    EXPECT_EQ(_tcsstr(path, u"missing"), nullptr);
    EXPECT_EQ(lstrlen(path), 18);
    EXPECT_EQ(lstrlen(nullptr), 0);
}

TEST(TChar, BoundedCopiesAndFormatting) {
    TCHAR small[5];
    // The size includes the terminating null, so 5 leaves room for 4 characters.
    EXPECT_EQ(lstrcpyn(small, u"abcdefgh", 5), small);
    EXPECT_EQ(std::u16string_view(small), u"abcd");
    EXPECT_EQ(_sntprintf(small, 5, u"%d", 123456), -1); // cut, still ended with a null
    EXPECT_EQ(std::u16string_view(small), u"1234");
    EXPECT_EQ(_sntprintf(small, 5, u"%d", 1234), 4);
    TCHAR line[32];
    // size= takes 5 characters and 2 to the power of 40 has 13 digits, which makes 18 without the
    // null.
    EXPECT_EQ(_stprintf(line, u"%s=%I64i", u"size", std::int64_t{1} << 40), 18);
    EXPECT_EQ(std::u16string_view(line), u"size=1099511627776");
}
