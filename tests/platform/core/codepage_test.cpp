/*
 * Exercises conversion between code page bytes and UTF-16 at three levels: the optional-returning
 * decode and encode functions, the ANSI helpers, and the Windows-style calls with their size and
 * error rules. The tables pair each input with its strict and lenient outcome or with the
 * default-character flag. The ANSI page comes from an environment variable, so tests that use
 * CP_ACP or the ANSI helpers without setting it count on 1252.
 */
#include "platform/core/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using platform::DecodeCodePage;
using platform::EncodeCodePage;

namespace {

// Sets BRISVANE_ACP for one test and restores the environment afterwards.
class AnsiCodePage {
public:
    // The last argument lets setenv replace a value that is already present.
    explicit AnsiCodePage(const char* value) { setenv("BRISVANE_ACP", value, 1); }
    ~AnsiCodePage() { unsetenv("BRISVANE_ACP"); }
};

} // namespace

// Strict decoding gives nullopt on a malformed or unassigned byte, while lenient decoding puts a
// substitute in its place and goes on.
TEST(CodePage, DecodingStrictAndLenient) {
    struct Row {
        UINT page;
        std::string bytes;
        std::optional<std::u16string> strict, lenient;
    };
    // Substitutes differ by page. UTF-8 yields U+FFFD, one for each of the three bytes ED A0 80
    // but one for the lone C3, while pages 932 and 1253 yield '?'. The five bytes 1252 leaves
    // undefined are no error even in strict mode: 81 becomes U+0081. The row with an embedded null
    // passes its length 3, since building from the bare literal would stop at the null.
    const Row rows[] = {
        {1252, "caf\xE9", u"caf\u00E9", u"caf\u00E9"},
        {1252, "\x80\x85\x9F", u"\u20AC\u2026\u0178", u"\u20AC\u2026\u0178"},
        {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D", u"\u0081\u008D\u008F\u0090\u009D"},
        {1252, std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3)},
        {CP_UTF8, "caf\xC3\xA9", u"caf\u00E9", u"caf\u00E9"},
        {CP_UTF8, "ab\xC3", std::nullopt, u"ab\uFFFD"},                 // truncated sequence
        {CP_UTF8, "\xED\xA0\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {CP_UTF8, "\xC0\xAF", std::nullopt, u"\uFFFD\uFFFD"},           // overlong
        {CP_UTF8, "\xF0\x9F\x98\x80", u"\U0001F600", u"\U0001F600"},
        {932, "\x93\xFA\x96\x7B", u"\u65E5\u672C", u"\u65E5\u672C"},
        {932, "\x93\xFA\x93", std::nullopt, u"\u65E5?"}, // a lead byte at the end
        {932, "\xB1", u"\uFF71", u"\uFF71"},             // half-width katakana
        {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587", u"\u4E2D\u6587"},
        {949, "\xC7\xD1", u"\uD55C", u"\uD55C"},
        {950, "\xA4\xA4", u"\u4E2D", u"\u4E2D"},
        {1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438", u"\u041F\u0440\u0438"},
        {1250, "\x8A\xB9", u"\u0160\u0105", u"\u0160\u0105"},
        {1253, "\xC1\xE1", u"\u0391\u03B1", u"\u0391\u03B1"},
        {1253, "x\xAAy", std::nullopt, u"x?y"}, // a byte the page does not assign
        {28591, "\xE9", u"\u00E9", u"\u00E9"},
    };
    int row = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(DecodeCodePage(r.page, r.bytes, true), r.strict) << "row " << row;
        EXPECT_EQ(DecodeCodePage(r.page, r.bytes, false), r.lenient) << "row " << row;
        ++row;
    }
    // Lenient mode forgives bad bytes, not an unsupported page: the result is still nullopt.
    EXPECT_EQ(DecodeCodePage(12345, "a", false), std::nullopt);
    EXPECT_EQ(DecodeCodePage(1200, "a", false), std::nullopt);
}

TEST(CodePage, EncodingWithTheDefaultChar) {
    struct Row {
        UINT page;
        std::u16string text;
        std::string bytes;
        bool usedDefault;
    };
    const Row rows[] = {
        {1252, u"caf\u00E9 \u20AC\u0178", "caf\xE9 \x80\x9F", false},
        {1252, u"\u0081", "\x81", false},
        {1252, u"\u65E5x", "?x", true},
        {1252, u"\U0001F600", "?", true}, // a surrogate pair is one character
        {1252, u"\xD800z", "?z", true},
        {932, u"\u65E5\u672C", "\x93\xFA\x96\x7B", false},
        {932, u"\u0160", "?", true},
        {936, u"\xDC00", "?", true},
        {CP_UTF8, u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80", false},
        {CP_UTF8, u"a\xD800", "a\xEF\xBF\xBD", true},
    };
    int row = 0;
    for (const Row& r : rows) {
        auto got = EncodeCodePage(r.page, r.text, false);
        // Stops the test here on nullopt, since the next lines dereference the result.
        ASSERT_TRUE(got) << "row " << row;
        EXPECT_EQ(got->bytes, r.bytes) << "row " << row;
        EXPECT_EQ(got->usedDefaultChar, r.usedDefault) << "row " << row;
        ++row;
    }
    // In strict mode the same kind of lone surrogate fails the whole call instead of being
    // replaced.
    EXPECT_EQ(EncodeCodePage(CP_UTF8, u"a\xDC00", true), std::nullopt);
    EXPECT_EQ(EncodeCodePage(1252, u"\u65E5", false, "*")->bytes, "*");
}

// Round trip over the 256 byte values, among them zero and the five that 1252 leaves undefined.
// The length check shows one code unit per byte, and passing a view keeps the text after the
// embedded null.
TEST(CodePage, EveryByteSurvivesTheAnsiPage) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    CString text = platform::FromAnsi(all);
    EXPECT_EQ(text.GetLength(), 256);
    EXPECT_EQ(platform::ToAnsi(text.view()), all);
}

TEST(CodePage, TheWindowsCallsSizesAndErrors) {
    WCHAR wide[8];
    // A length of -1 means the input is null-terminated, so four characters plus the null give 5.
    // An output size of 0 asks for the needed size without writing.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "caf\xE9", -1, nullptr, 0), 5); // the null counts
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "caf\xE9", -1, wide, 8), 5);
    EXPECT_EQ(std::u16string_view(wide), u"caf\u00E9");
    // With an explicit length the count covers just those bytes and no terminator is added: 2 in,
    // 2 out.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "caf\xE9", 2, wide, 8), 2);

    struct Failure {
        int result;
        DWORD error;
    };
    // The conversion runs while the argument is evaluated, so GetLastError is read straight after
    // it, before another call can change the value.
    auto fails = [](int result) { return Failure{result, GetLastError()}; };
    auto expectFailure = [](Failure f, DWORD error) {
        EXPECT_EQ(f.result, 0);
        EXPECT_EQ(f.error, error);
    };
    // Needs seven units with the null but has room for three. The calls after it cover a zero
    // length, a null source, an unknown page, an unknown flag and a malformed byte under the
    // strict flag.
    expectFailure(fails(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, wide, 3)), ERROR_INSUFFICIENT_BUFFER);
    expectFailure(fails(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 8)), ERROR_INVALID_PARAMETER);
    expectFailure(fails(MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 8)), ERROR_INVALID_PARAMETER);
    expectFailure(fails(MultiByteToWideChar(4242, 0, "abc", 3, wide, 8)), ERROR_INVALID_PARAMETER);
    expectFailure(fails(MultiByteToWideChar(CP_ACP, 0x1000, "abc", 3, wide, 8)), ERROR_INVALID_FLAGS);
    expectFailure(fails(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, wide, 8)),
                  ERROR_NO_UNICODE_TRANSLATION);
    // Without the strict flag the same byte succeeds and becomes one replacement character.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xFF", 1, wide, 8), 1);
    EXPECT_EQ(wide[0], u'\uFFFD');

    char bytes[8];
    // Starts as TRUE so that the later FALSE check proves the call wrote the flag.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9t\u00E9", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9t\u00E9", -1, bytes, 8, nullptr, &usedDefault), 4);
    EXPECT_STREQ(bytes, "\xE9t\xE9");
    EXPECT_EQ(usedDefault, FALSE);
    // The caller's '#' takes the place of the usual '?', and the flag reports the substitution.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u4E2D", 1, bytes, 8, "#", &usedDefault), 1);
    EXPECT_EQ(bytes[0], '#');
    EXPECT_EQ(usedDefault, TRUE);
    expectFailure(fails(WideCharToMultiByte(CP_ACP, 0, u"abcdef", -1, bytes, 3, nullptr, nullptr)),
                  ERROR_INSUFFICIENT_BUFFER);
    expectFailure(
        fails(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, bytes, 8, nullptr, nullptr)),
        ERROR_NO_UNICODE_TRANSLATION);
    expectFailure(fails(WideCharToMultiByte(99999, 0, u"a", 1, bytes, 8, nullptr, nullptr)),
                  ERROR_INVALID_PARAMETER);
}

// Each setting lives in its own block, so its destructor clears the variable before the next one
// is tried. GetACP must therefore read the environment again after a change instead of keeping its
// first answer.
TEST(CodePage, TheAnsiPageFollowsTheEnvironment) {
    EXPECT_EQ(GetACP(), 1252u);
    {
        AnsiCodePage utf8("65001");
        EXPECT_EQ(GetACP(), CP_UTF8);
        EXPECT_EQ(platform::FromAnsi("caf\xC3\xA9"), u"caf\u00E9");
        EXPECT_EQ(platform::ToAnsi(u"\u65E5"), "\xE6\x97\xA5");
    }
    {
        AnsiCodePage japanese("932");
        EXPECT_EQ(GetACP(), 932u);
        EXPECT_EQ(platform::FromAnsi("\x93\xFA"), u"\u65E5");
    }
    // An unsupported page number, a name instead of a number and an unsupported small number each
    // fall back to 1252.
    for (const char* unusable : {"12345", "utf-8", "1"}) {
        AnsiCodePage setting(unusable);
        EXPECT_EQ(GetACP(), 1252u) << unusable;
    }
    EXPECT_TRUE(IsValidCodePage(CP_ACP));
    EXPECT_TRUE(IsValidCodePage(1258));
    EXPECT_FALSE(IsValidCodePage(12345));
    EXPECT_EQ(platform::FromCodePage("\xA4\xA4", 950), u"\u4E2D");
    // FromCodePage is strict: a lead byte without its trail byte gives nullopt, not a substitute.
    EXPECT_EQ(platform::FromCodePage("\xA4", 950), std::nullopt);
}
