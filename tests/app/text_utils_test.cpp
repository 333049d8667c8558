/*
 * Pins down the text helpers for searching, replacing, URL decoding and file names, mostly through
 * tables of input and expected output. The searches return pointers into the text they are given,
 * so results are compared as addresses. The odder rows fix behaviour at the edges: null and empty
 * arguments, malformed escapes and names at the length limit.
 */
#include "app/TextUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/utf8.h"

namespace {

std::string Utf8(const CString& s) { return platform::ToUtf8(s); }

TEST(TextUtils, FindText) {
    const TCHAR* text = u"abcabd";
    EXPECT_EQ(FindText(text, u"abd"), text + 3);
    EXPECT_EQ(FindText(text, u""), text);
    EXPECT_EQ(FindText(text, nullptr), text);
    // A null text wins over the empty pattern: the result is null, although an empty pattern
    // otherwise matches at the start.
    EXPECT_EQ(FindText(nullptr, u""), nullptr);
    EXPECT_EQ(FindText(nullptr, u"a"), nullptr);
    EXPECT_EQ(FindText(text, u"abe"), nullptr);
    EXPECT_EQ(FindText(text, u"ABC"), nullptr);
}

TEST(TextUtils, FindNoCase) {
    const TCHAR* header = u"Content-Type: text/plain";
    EXPECT_EQ(FindNoCase(header, u"content-type"), header);
    // "Content-Type: " is 14 units long, so the match starts at offset 14.
    EXPECT_EQ(FindNoCase(header, u"TEXT/"), header + 14);
    EXPECT_EQ(FindNoCase(u"abc", u"abcd"), nullptr);
    const TCHAR* umlauts = u"ÄÖÜ straße";
    EXPECT_EQ(FindNoCase(umlauts, u"äöü STRAßE"), umlauts); // any script, unit by unit
    EXPECT_EQ(FindNoCase(header, u""), header);             // an empty pattern ends at once
    // Differs from FindText, where a null pattern acts like an empty one and returns the text.
    EXPECT_EQ(FindNoCase(header, nullptr), nullptr);
    EXPECT_EQ(FindNoCase(nullptr, u"a"), nullptr);
}

TEST(TextUtils, ReplaceAll) {
    struct Case {
        std::u16string text, find, replace, result;
    };
    const std::vector<Case> cases = {
        {u"/t/announce?x", u"/announce", u"/scrape", u"/t/scrape?x"},
        {u"aXa", u"a", u"b", u"bXb"},
        {u"aab", u"ab", u"b", u"b"}, // each replacement is searched again
        {u"none here", u"x", u"y", u"none here"},
        {u"aXa", u"a", u"", u"X"},
        {u"aXa", u"a", u"aa", u"aaXaa"}, // the replacement holds the pattern: one pass
        {u"abab", u"ab", u"xaby", u"xabyxaby"},
        {u"aXa", u"", u"b", u"aXa"},
    };
    // In "aab", replacing "ab" by "b" leaves "ab", which matches again and ends as "b". When the
    // replacement contains the pattern, such a repeated search would never finish, so "aXa" with
    // "a" to "aa" stops after one pass at "aaXaa".
    for (const Case& c : cases) {
        CString s(c.text);
        ReplaceAll(s, c.find.c_str(), c.replace.c_str());
        EXPECT_EQ(s, c.result.c_str()) << Utf8(CString(c.text)) << " " << Utf8(CString(c.find));
    }
    CString s(u"abc");
    ReplaceAll(s, nullptr, u"x");
    EXPECT_EQ(s, u"abc");
}

TEST(TextUtils, UrlDecode) {
    struct Case {
        std::u16string input, output;
    };
    // Escapes yield bytes that are then read together as UTF-8, so %C3%A9 becomes one letter. Both
    // characters after the percent sign are used up even if the number ends sooner: in "%4g!" the
    // g disappears.
    const std::vector<Case> cases = {
        {u"a%20b+c", u"a b c"},
        {u"%C3%A9", u"é"},
        {u"%E4%B8%AD%E6%96%87.txt", u"中文.txt"},
        {u"ab%2", u"ab"},    // fewer than two characters
        {u"ab%", u"ab"},     //
        {u"a%00b", u"a"},    // zero ends the text
        {u"a%zzb", u"a"},    // no number
        {u"a%-1b", u"a"},    // a negative number
        {u"%4g!", u"\x04!"}, // "%x" stops at the first non-hexadecimal character
        {u"%+1!", u"\x01!"}, // and takes a sign and leading blanks
        {u"% 1!", u"\x01!"},
        {u"%0x!", u""},
        {u"%2e%2E%2f%5C", u"../\\"},
        {u"\u4E2D", u"-"},     // a non-ASCII character gives its low byte
        {u"%FFa", u"\uFFFDa"}, // bytes that are no UTF-8
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlDecode(c.input.c_str()), c.output.c_str()) << Utf8(CString(c.input));
    EXPECT_EQ(UrlDecode(nullptr), u"");
}

TEST(TextUtils, SafeFileName) {
    struct Case {
        std::u16string input, output;
    };
    // 1 + 294 + 5 units make exactly 300.
    const std::u16string long300 = u"L" + std::u16string(294, u'm') + u"Z.txt";
    // Trailing dots and blanks go before the extension is looked at, so "report.vd." still ends up
    // as "report.vdx". Names of up to 210 units are kept; longer ones shrink to 204, which for
    // long300 means 200 units plus ".txt".
    const std::vector<Case> cases = {
        {u"report.vd", u"report.vdx"},
        {u"x.VD", u"x.VDx"},
        {u"x.vdx", u"x.vdx"},
        {u"a/b:c.txt", u"a_b_c.txt"},
        {u"a\\b*c?d\"e<f>g|h\ti", u"a_b_c_d_e_f_g_h_i"},
        {u"keep `~!@#$%^&()-_=+[]{}';.,x", u"keep `~!@#$%^&()-_=+[]{}';.,x"},
        {u"日本語 ünïcode", u"日本語 ünïcode"},
        {u"\u0080\u007F", u"__"},
        {u".", u"_"},
        {u"..", u"_"},
        {u"", u"_"},
        {u" . .", u"_"},
        {u"name. . ", u"name"},
        {u"report.vd.", u"report.vdx"},
        {u".hidden", u".hidden"},
        {long300, long300.substr(0, 200) + u".txt"},
        {std::u16string(210, u'a'), std::u16string(210, u'a')},
        {std::u16string(211, u'a'), std::u16string(204, u'a')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName(CString(c.input)), c.output.c_str()) << Utf8(CString(c.input));
}

} // namespace
