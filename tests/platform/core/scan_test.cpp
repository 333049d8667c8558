/*
 * Checks a scanf-like reader for UTF-16 text that holds each conversion against the type and size
 * of its target before storing. Tables cover integer and floating-point input, and single calls
 * cover lists, literals, texts and mismatches. The return value counts the assigned targets; it is
 * EOF when the input ends before the first conversion and 0 when that conversion does not match.
 * Targets that were not assigned keep their old values, which several tests show by filling them
 * beforehand.
 */
#include "platform/core/scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

TEST(Scan, IntegersWithTheDeviceLeniency) {
    // The value is what a long long holds afterwards. Signed conversions extend the sign, so -17
    // stays -17, while %u widens its 32 bits with zeros, so -1 becomes 4294967295. With %hd only
    // 16 bits count: 70000 - 65536 = 4464.
    struct Row {
        const char16_t* input;
        const char16_t* format;
        int count;
        long long value;
    };
    const Row rows[] = {
        {u"  42", u"%d", 1, 42},
        {u"\t-17x", u"%i", 1, -17},
        {u"+8", u"%u", 1, 8},
        {u"-1", u"%u", 1, 4294967295LL},
        {u"4294967297", u"%d", 1, 1}, // wraps at 32 bits
        {u"0x1F", u"%x", 1, 31},
        {u"1f", u"%X", 1, 31},
        {u"4g", u"%x", 1, 4}, // stops at the first non-hexadecimal unit
        {u"-0x10", u"%x", 1, 0xFFFFFFF0},
        {u"0x", u"%x", 1, 0},
        {u"0x1A", u"%i", 1, 26},
        {u"017", u"%i", 1, 15}, // a leading 0 is octal
        {u"09", u"%i", 1, 0},
        {u"17", u"%o", 1, 15},
        {u"123456", u"%3d", 1, 123},
        {u"3000000000", u"%lu", 1, 3000000000LL},
        {u"-9000000000", u"%I64d", 1, -9000000000LL},
        {u"70000", u"%hd", 1, 4464},
        {u"abc", u"%d", 0, -99},
        {u"-", u"%d", 0, -99},
        {u"", u"%d", EOF, -99},
        {u"   ", u"%i", EOF, -99},
    };
    int row = 0;
    for (const Row& r : rows) {
        // A marker that no successful row produces; it must survive when the count is 0 or EOF.
        long long value = -99;
        EXPECT_EQ(platform::Scan(r.input, r.format, &value), r.count) << "row " << row;
        EXPECT_EQ(value, r.value) << "row " << row;
        ++row;
    }
}

TEST(Scan, TargetsOfEverySize) {
    std::uint8_t b = 0;
    short s = 0;
    DWORD dw = 0;
    int i = 0;
    std::uint64_t q = 0;
    // The variable decides how much is stored, not the format: 300 read with %d into one byte
    // leaves 300 - 256 = 44.
    EXPECT_EQ(_stscanf(u"300 -2 -1 7 18446744073709551615", u"%d %d %u %d %I64u", &b, &s, &dw, &i, &q), 5);
    EXPECT_EQ(b, 44); // stored at the target's size
    EXPECT_EQ(s, -2);
    EXPECT_EQ(dw, 0xFFFFFFFFu);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(q, UINT64_MAX);
}

TEST(Scan, ListsLiteralsAndSkippedFields) {
    int a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(swscanf(u"10,20,30,40", u"%i,%i,%i,%i", &a, &b, &c, &d), 4);
    EXPECT_EQ(a + b + c + d, 100);
    // Three conversions succeed before the input ends, so c is overwritten with 0 and d keeps its
    // earlier 40.
    EXPECT_EQ(swscanf(u"192.168.0", u"%i.%i.%i.%i", &a, &b, &c, &d), 3);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(_stscanf(u"1;x", u"%i;%i", &a, &b), 1); // a matching failure keeps what was assigned
    EXPECT_EQ(_stscanf(u"5", u"%d,%d", &a, &b), 1);   // the input ends after a conversion
    EXPECT_EQ(_stscanf(u"", u"x%d", &a), EOF);
    // A wrong literal gives 0, unlike the empty input above, which gives EOF.
    EXPECT_EQ(_stscanf(u"y", u"x%d", &a), 0);
    EXPECT_EQ(_stscanf(u"w = 3", u"w=%d", &a), 0); // only format blanks match blanks
    EXPECT_EQ(_stscanf(u"w = 3", u"w = %d", &a), 1);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(_stscanf(u"50% 6", u"%d%% %d", &a, &b), 2);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(_stscanf(u"skip 9", u"%*s %d", &a), 1);
    EXPECT_EQ(a, 9);
    EXPECT_EQ(_stscanf(u"1 2", u"%d %n", &a, &b), 1); // %n is never honoured
}

TEST(Scan, FloatingPoint) {
    struct Row {
        const char16_t* input;
        int count;
        double value;
    };
    // "7e" gives 7 because no digits follow the exponent letter, and 1e999 overflows to HUGE_VAL
    // yet still counts as assigned.
    const Row rows[] = {
        {u"1.5", 1, 1.5}, {u" -2.25e2K", 1, -225}, {u"3.", 1, 3},           {u".5", 1, 0.5},
        {u"7e", 1, 7},    {u"+1e-3", 1, 0.001},    {u"1e999", 1, HUGE_VAL}, {u"\u200E5", 0, -1},
        {u"e5", 0, -1},   {u".", 0, -1},           {u"", EOF, -1},
    };
    int row = 0;
    for (const Row& r : rows) {
        double d = -1;
        EXPECT_EQ(_stscanf(r.input, u"%lf", &d), r.count) << "row " << row;
        EXPECT_EQ(d, r.value) << "row " << row;
        ++row;
    }
    float f = 0;
    EXPECT_EQ(_stscanf(u"0.25", u"%f", &f), 1);
    EXPECT_EQ(f, 0.25f);
}

TEST(Scan, BoundedTexts) {
    char16_t word[4] = {};
    char16_t rest[16] = {};
    // The array of 4 units takes 3 characters and the terminator. The second %s then carries on at
    // "def", where the first one stopped.
    EXPECT_EQ(_stscanf(u"  abcdef ghi", u"%s%s", word, rest), 2);
    EXPECT_EQ(std::u16string_view(word), u"abc"); // the buffer's size bounds the field
    EXPECT_EQ(std::u16string_view(rest), u"def");
    CString whole;
    char16_t c = 0;
    EXPECT_EQ(_stscanf(u"name x", u"%s %c", &whole, &c), 2);
    EXPECT_EQ(whole, u"name");
    EXPECT_EQ(c, u'x');
    char16_t pair[2] = {};
    EXPECT_EQ(_stscanf(u" AB", u"%2c", pair), 1); // %c skips no blanks
    EXPECT_EQ(std::u16string_view(pair, 2), u" A");
    // Turning the array into a pointer loses the size that would otherwise limit the field.
    char16_t* bare = rest;
    EXPECT_EQ(_stscanf(u"unbounded", u"%s", bare), 0); // a bare pointer needs a width
    EXPECT_EQ(_stscanf(u"bounded", u"%5s", bare), 1);
    EXPECT_EQ(std::u16string_view(rest), u"bound");
}

TEST(Scan, MismatchedTargetsAssignNothingAndStop) {
    int n = 5;
    double d = 0;
    char16_t text[8] = {u'k', 0};
    EXPECT_EQ(_stscanf(u"1.5", u"%d", &d), 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(_stscanf(u"7", u"%lf", &n), 0);
    // The first mismatch ends the scan, so the matching %d target after it is not filled either
    // and n keeps 5.
    EXPECT_EQ(_stscanf(u"7 8", u"%s %d", &n, &n), 0);
    EXPECT_EQ(_stscanf(u"7 8", u"%d %d", text, &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(text[0], u'k');
    EXPECT_EQ(_stscanf(u"7 8", u"%d %d", &n), 1); // a missing target stops too
    EXPECT_EQ(_stscanf(nullptr, u"%d", &n), EOF);
}
