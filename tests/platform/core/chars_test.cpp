/*
 * Checks the wide character classification functions and the case mappings against small tables of
 * UTF-16 code units from several scripts. Class results are compared with zero first, since a true
 * answer may be some other non-zero value. A failing class check prints the code unit in hex,
 * which identifies the row.
 */
#include "platform/core/chars.h"

#include <gtest/gtest.h>

TEST(Chars, ClassesForAnyScript) {
    struct Row {
        char16_t c;
        bool alpha, digit, space;
    };
    // The full-width digits are tested at both ends, U+FF10 and U+FF19, and U+FF1A just past them
    // must not count. Superscript two is not a digit, and half of a surrogate pair belongs to no
    // class.
    const Row rows[] = {
        {u'a', true, false, false},
        {u'Z', true, false, false},
        {u'5', false, true, false},
        {u'_', false, false, false},
        {u' ', false, false, true},
        {u'\t', false, false, true},
        {u'\u00E9', true, false, false},
        {u'\u03A9', true, false, false},
        {u'\u0416', true, false, false},
        {u'\u65E5', true, false, false},
        {u'\u30AB', true, false, false},
        {u'\u0663', false, true, false},
        {u'\u0969', false, true, false},
        {u'\uFF15', false, true, false},
        {u'\uFF10', false, true, false},
        {u'\uFF19', false, true, false},
        {u'\uFF1A', false, false, false},
        {u'\u00B2', false, false, false},
        {u'\u3000', false, false, true},
        {u'\u2003', false, false, true},
        {char16_t(0xD83D), false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(_istalpha(r.c) != 0, r.alpha) << std::hex << int(r.c);
        EXPECT_EQ(_istdigit(r.c) != 0, r.digit) << std::hex << int(r.c);
        EXPECT_EQ(_istspace(r.c) != 0, r.space) << std::hex << int(r.c);
        // Expected value is built from the other two columns, so alnum must stay the union of
        // alpha and digit.
        EXPECT_EQ(_istalnum(r.c) != 0, r.alpha || r.digit) << std::hex << int(r.c);
    }
}

TEST(Chars, CaseMapping) {
    struct Row {
        char16_t upper, lower;
    };
    const Row rows[] = {{u'A', u'a'},
                        {u'\u00C9', u'\u00E9'},
                        {u'\u0394', u'\u03B4'},
                        {u'\u0416', u'\u0436'},
                        {u'\uFF21', u'\uFF41'}};
    for (const Row& r : rows) {
        EXPECT_EQ(towlower(r.upper), r.lower);
        EXPECT_EQ(towupper(r.lower), r.upper);
    }
    // Characters without a case partner, a lone surrogate included, come back unchanged.
    EXPECT_EQ(towlower(u'5'), u'5');
    EXPECT_EQ(towupper(u'\u65E5'), u'\u65E5');
    EXPECT_EQ(towupper(char16_t(0xDC00)), char16_t(0xDC00));
}
