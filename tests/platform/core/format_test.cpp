/*
 * Checks the type-aware printf-style formatter, row by row, against Windows conventions for
 * integer sizes, exponents and narrow strings. Each argument is matched against its conversion,
 * and a mismatch yields a fixed marker text instead of undefined behaviour. The last test covers
 * the check that decides whether a reworded format can take the same arguments as the built-in
 * one.
 */
#include "platform/core/format.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/cstring.h"

using platform::Format;
using platform::FormatsAreCompatible;

namespace {

// The result is owned, while the expected text is a view. Some rows view a temporary such as m +
// u" 2", which lasts until the ExpectAll call ends, so cases must not be stored beyond it.
struct Case {
    std::u16string got;
    std::u16string_view want;
};

void ExpectAll(std::initializer_list<Case> cases) {
    int row = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << "row " << row;
        ++row;
    }
}

} // namespace

TEST(Format, IntegersWithTheDeviceSizes) {
    // The conversion sets the width, not the argument. %d keeps the low 32 bits, so 0x100000005
    // prints 5, and %hd keeps 16, so 70000 prints 70000 - 65536 = 4464. A narrower argument is
    // widened by its own signedness: -3 stays -3 under %I64d.
    ExpectAll({
        {Format(u"%i|%d", 42, -7), u"42|-7"},
        {Format(u"%u", -1), u"4294967295"},
        {Format(u"%d", std::uint32_t{0xFFFFFFFF}), u"-1"},
        {Format(u"%lu", std::uint32_t{3000000000u}), u"3000000000"},
        {Format(u"%d", std::int64_t{0x100000005}), u"5"}, // a 32-bit conversion reads 32 bits
        {Format(u"%I64i", std::int64_t{-9000000000}), u"-9000000000"},
        {Format(u"%I64u", std::uint64_t{18446744073709551615u}), u"18446744073709551615"},
        {Format(u"%lld", std::int64_t{INT64_MIN}), u"-9223372036854775808"},
        {Format(u"%I64d", -3), u"-3"}, // a narrower argument keeps its sign
        {Format(u"%I64u", 4000000000u), u"4000000000"},
        {Format(u"%hd|%hu", 70000, -1), u"4464|65535"},
        {Format(u"%x|%X|%o", 255, 255, 8), u"ff|FF|10"},
        {Format(u"%x", -1), u"ffffffff"},
        {Format(u"%I64x", std::uint64_t{0x123456789A}), u"123456789a"},
        {Format(u"%i", true), u"1"},
        {Format(u"%d", u'A'), u"65"},
    });
}

TEST(Format, FlagsWidthsAndPrecisions) {
    // The sign counts towards the width, so -12 in %04d has one zero. Zero with precision 0 prints
    // nothing, and the '#' prefix is dropped for hex zero. A '*' takes its width or precision from
    // the argument before the value; a negative precision counts as none given.
    ExpectAll({
        {Format(u"%02d:%02d", 7, 45), u"07:45"},
        {Format(u"%04d", -12), u"-012"},
        {Format(u"%.2i|%.2u", 5, 123u), u"05|123"},
        {Format(u"[%5d][%-5d]", 42, 42), u"[   42][42   ]"},
        {Format(u"[%+d][% d][%+d]", 3, 3, -3), u"[+3][ 3][-3]"},
        {Format(u"[%.0d][%.0d]", 0, 1), u"[][1]"},
        {Format(u"[%05.3d]", 7), u"[  007]"}, // a precision turns zero padding off
        {Format(u"[%-05d]", 7), u"[7    ]"},
        {Format(u"%#x|%#X|%#x|%#o", 255, 255, 0, 8), u"0xff|0XFF|0|010"},
        {Format(u"[%#06x]", 255), u"[0x00ff]"},
        {Format(u"[%*d][%-*d]", 4, 1, 3, 2), u"[   1][2  ]"},
        {Format(u"[%*d]", -4, 1), u"[1   ]"}, // a negative '*' width left-justifies
        {Format(u"[%.*s]", 2, u"abcdef"), u"[ab]"},
        {Format(u"[%.*s]", -1, u"abc"), u"[abc]"},
        {Format(u"[%6s][%-6s]", u"ab", u"ab"), u"[    ab][ab    ]"},
        {Format(u"100%%"), u"100%"},
    });
}

TEST(Format, FloatingPoint) {
    // Ties that are exact in binary round to even: 2.25 gives 2.2 and 2.5 gives 2. The double
    // nearest to 1.005 lies slightly below it, hence 1.00. Exponents have at least three digits.
    // %.3g turns to exponent form because the exponent 3 is not below the precision.
    ExpectAll({
        {Format(u"%.2f|%.1f", 3.14159, 2.25), u"3.14|2.2"},
        {Format(u"%.2lf|%.3lf|%.0lf", 1.005, 2.0, 2.5), u"1.00|2.000|2"},
        {Format(u"%lf", 1.5), u"1.500000"},
        {Format(u"%f", 1.5f), u"1.500000"},
        {Format(u"[%8.2f][%-8.2f][%08.2f]", -1.5, 1.5, -1.5), u"[   -1.50][1.50    ][-0001.50]"},
        {Format(u"%+.1f", 2.0), u"+2.0"},
        {Format(u"%e|%E", 1500.0, 0.00015), u"1.500000e+003|1.500000E-004"},
        {Format(u"%g|%g|%G", 0.5, 1e20, 1e-10), u"0.5|1e+020|1E-010"},
        {Format(u"%.3g", 1234.5), u"1.23e+003"},
    });
}

TEST(Format, StringsAndCharacters) {
    // Typed null pointers let the formatter see a wide or a narrow string, and both print as
    // "(null)".
    const char16_t* none = nullptr;
    const char* noneNarrow = nullptr;
    std::u16string owned = u"owned";
    CString cs(u"cstring");
    // Has no terminating null on purpose: with %.3s the formatter must stop after three units and
    // not look for an end.
    const char16_t unterminated[] = {u'a', u'b', u'c'};
    ExpectAll({
        {Format(u"%s=%s", u"name", owned), u"name=owned"},
        {Format(u"%s", cs), u"cstring"},
        {Format(u"%S|%hs|%ls|%ws", "narrow", "h", u"l", u"w"), u"narrow|h|l|w"},
        {Format(u"[%s][%S]", none, noneNarrow), u"[(null)][(null)]"},
        {Format(u"%.3s", unterminated), u"abc"}, // the precision bounds the read
        {Format(u"%c%c", u'O', u'K'), u"OK"},
        {Format(u"(%c%c)", 'A', '\xE9'), u"(A\u00E9)"},
        {Format(u"%c", u'\u00E9'), u"\u00E9"},
        {Format(u"%C|%hc", 'x', 'y'), u"x|y"},
        {Format(u"%S|%C", "caf\xE9", '\x80'), u"caf\u00E9|\u20AC"}, // 8-bit text is in the ANSI code page
        {Format(u"[%3c]", u'z'), u"[  z]"},
        {Format(u"%s", u"\u65E5\u672C"), u"\u65E5\u672C"},
    });
    // A null pointer prints as zeros at full width, two hex digits per byte and no prefix: 16 on a
    // 64-bit build.
    EXPECT_EQ(Format(u"%p", static_cast<const void*>(nullptr)), std::u16string(2 * sizeof(void*), u'0'));
}

TEST(Format, MismatchedMissingAndHostileConversions) {
    std::u16string m(platform::kFormatMismatch);
    // Passed to %n below; the check after the table shows that nothing was written to it.
    int target = 1234;
    // Integers are not converted for %f nor doubles for %d, and %s and %S do not accept each
    // other's character type. A missing argument gives the same marker as a wrong one. A
    // mismatched argument is still used up, so in "%s %d" the 2 goes to %d.
    ExpectAll({
        {Format(u"%s", 5), m},
        {Format(u"%d", u"text"), m},
        {Format(u"%S", u"wide"), m},
        {Format(u"%s", "narrow"), m},
        {Format(u"%f", 3), m},
        {Format(u"%d", 2.5), m},
        {Format(u"%d and %s", 1), u"1 and " + m},
        {Format(u"%*d", u"w", 3), m},
        {Format(u"%s %d", 1, 2), m + u" 2"}, // later arguments stay in place
        {Format(u"a%nb", &target), u"a" + m + u"b"},
        {Format(u"%d", &target), m},
        {Format(u"%y%"), u"%y%"}, // not a conversion: shown as written
        {Format(u"%d", 1, 2, 3), u"1"},
    });
    EXPECT_EQ(target, 1234);
    // Widths are clamped, so a hostile text cannot demand gigabytes.
    EXPECT_LE(Format(u"%999999999999d", 1).size(), size_t{1} << 17);
    // Precision is clamped like width, keeping the result within 131072 characters.
    EXPECT_LE(Format(u"%.999999999999f", 1.0).size(), size_t{1} << 17);
}

TEST(Format, CompatibilityOfReworded) {
    struct Row {
        std::u16string_view builtIn, candidate;
        bool compatible;
    };
    // Two formats are compatible when they take the same kinds of arguments in the same order and
    // number. Signedness, number base, width and precision may differ, but a 64-bit and a 32-bit
    // integer may not be exchanged. A '*' counts as an integer argument, so "%*d" matches "%d %d",
    // and "%%" counts as none. Swapped order fails because the arguments are passed by position.
    const Row rows[] = {
        {u"Got %i of %s", u"%s: %d erhalten", false},
        {u"Got %i of %s", u"Erhalten: %d von %s", true},
        {u"%i%%", u"%u %% done", true},
        {u"%lu bytes", u"%x bytes", true},
        {u"%I64i bytes", u"%i bytes", false},
        {u"%.2lf", u"%5.1f", true},
        {u"%s", u"%S", false},
        {u"%s", u"%s %s", false},
        {u"%s %s", u"%s", false},
        {u"%*d", u"%d %d", true},
        {u"%d", u"%d%n", false},
        {u"%d", u"%p", false},
        {u"plain", u"schlicht %%", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FormatsAreCompatible(r.builtIn, r.candidate), r.compatible)
            << std::string(r.builtIn.begin(), r.builtIn.end()) << " vs "
            << std::string(r.candidate.begin(), r.candidate.end());
}
