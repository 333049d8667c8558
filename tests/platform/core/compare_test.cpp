/*
 * Checks locale string comparison under its case, width and kana-type flags, and the simpler
 * lstrcmp pair. CompareString answers with 1, 2 or 3 for less, equal or greater and keeps 0 for
 * failure, whereas the lstrcmp functions answer with a sign. The main table is run in both
 * directions so that the ordering stays symmetric.
 */
#include "platform/core/compare.h"

#include <gtest/gtest.h>

namespace {

// Combines the three foldings, so that text differing just in case, in full or half width, or in
// hiragana against katakana compares equal.
constexpr DWORD kLoose = NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;

} // namespace

TEST(CompareString, FoldingTable) {
    struct Row {
        const TCHAR* a;
        const TCHAR* b;
        DWORD flags;
        int result;
    };
    // Each flag folds one kind of difference and leaves the others, so several pairs appear both
    // with and without the needed flag. Under width folding a half-width kana and its voiced mark
    // count as one character: FF76 FF9E equals 30AC. Without flags letters are ordered first and
    // case just breaks ties, which puts "apple" before "Banana" and "a" before "A".
    const Row rows[] = {
        {u"Main Memory", u"main memory", kLoose, CSTR_EQUAL},
        {u"Main Memory", u"main memory", 0, CSTR_GREATER_THAN},
        {u"Storage Card", u"Storage Card2", kLoose, CSTR_LESS_THAN},
        {u"\u00C9T\u00C9", u"\u00E9t\u00E9", NORM_IGNORECASE, CSTR_EQUAL},
        {u"\u039A\u03B1\u03BB\u03CC\u03C2", u"\u039A\u0391\u039B\u038C\u03A3", NORM_IGNORECASE,
         CSTR_EQUAL}, // final sigma
        {u"\u0416\u0443\u043A", u"\u0436\u0423\u041A", NORM_IGNORECASE, CSTR_EQUAL},
        {u"\uFF32\uFF33\uFF33", u"RSS", NORM_IGNOREWIDTH, CSTR_EQUAL},     // full-width letters
        {u"\uFF52\uFF53\uFF53", u"RSS", NORM_IGNOREWIDTH, CSTR_LESS_THAN}, // width alone keeps case
        {u"\uFF52\uFF53\uFF53", u"RSS", kLoose, CSTR_EQUAL},
        {u"\uFF11\uFF10\uFF05\u3000\uFFE5", u"10% \u00A5", NORM_IGNOREWIDTH, CSTR_EQUAL},
        {u"\uFF32\uFF33\uFF33", u"RSS", NORM_IGNORECASE, CSTR_GREATER_THAN}, // not without the width flag
        {u"\uFF76\uFF80\uFF76\uFF85", u"\u30AB\u30BF\u30AB\u30CA", NORM_IGNOREWIDTH, CSTR_EQUAL},
        {u"\uFF76\uFF9E\uFF72\uFF84\uFF9E", u"\u30AC\u30A4\u30C9", NORM_IGNOREWIDTH,
         CSTR_EQUAL}, // voiced marks
        {u"\uFF8A\uFF9F\uFF8A\uFF9E\uFF8A", u"\u30D1\u30D0\u30CF", NORM_IGNOREWIDTH,
         CSTR_EQUAL}, // semi-voiced
        {u"\uFF73\uFF9E", u"\u30F4", NORM_IGNOREWIDTH, CSTR_EQUAL},
        {u"\uFF71\uFF9E", u"\u30A2\u309B", NORM_IGNOREWIDTH, CSTR_EQUAL}, // a mark that cannot combine
        {u"\uFF76\uFF9E", u"\u30AC", NORM_IGNORECASE, CSTR_GREATER_THAN},
        {u"\u304B\u305F\u304B\u306A", u"\u30AB\u30BF\u30AB\u30CA", NORM_IGNOREKANATYPE,
         CSTR_EQUAL}, // hiragana
        {u"\u304C\u3094", u"\u30AC\u30F4", NORM_IGNOREKANATYPE, CSTR_EQUAL},
        {u"\u304B", u"\u30AB", NORM_IGNOREWIDTH, CSTR_LESS_THAN},
        {u"\u304B\u3099", u"\uFF76\uFF9E", kLoose, CSTR_LESS_THAN}, // combining marks are not composed
        {u"apple", u"Banana", 0, CSTR_LESS_THAN},
        {u"a", u"A", 0, CSTR_LESS_THAN}, // lower case first when only case differs
        {u"aB", u"Ab", 0, CSTR_LESS_THAN},
        {u"", u"", 0, CSTR_EQUAL},
        {u"", u"a", kLoose, CSTR_LESS_THAN},
    };
    int row = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(CompareString(LOCALE_SYSTEM_DEFAULT, r.flags, r.a, -1, r.b, -1), r.result) << "row " << row;
        // With the arguments swapped, less (1) and greater (3) trade places and equal (2) stays,
        // hence 4 minus the result.
        EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, r.flags, r.b, -1, r.a, -1), 4 - r.result)
            << "row " << row;
        ++row;
    }
}

TEST(CompareString, LengthsAndErrors) {
    // A length of 7 cuts off "XYZ", while -1 reads up to the null.
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, kLoose, u"torrentXYZ", 7, u"TORRENT", -1), CSTR_EQUAL);
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, u"ab", 0, u"", -1), CSTR_EQUAL);
    TCHAR embedded[] = {u'a', u'\0', u'b'};
    // An explicit length compares past an embedded null, so the longer text is greater.
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, embedded, 3, u"a", -1), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // An unsupported flag is refused even though the strings are equal; 0 means failure here, not
    // equality.
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, NORM_IGNORESYMBOLS, u"a", -1, u"a", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(CompareString, TheLstrcmpFamily) {
    EXPECT_EQ(lstrcmpi(u"Atom", u"aTOM"), 0);
    EXPECT_LT(lstrcmpi(u"atom", u"RSS"), 0);
    EXPECT_GT(lstrcmpi(u"2.0", u"1.0"), 0);
    // Lower case sorts before upper case, the reverse of code unit order.
    EXPECT_LT(lstrcmp(u"a", u"A"), 0);
    EXPECT_LT(lstrcmp(u"A", u"b"), 0);
    // A null pointer compares as an empty string.
    EXPECT_EQ(lstrcmp(nullptr, u""), 0);
}
