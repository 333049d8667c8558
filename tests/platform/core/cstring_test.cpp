/*
 * Covers the CString operations whose edge cases callers depend on: out-of-range arguments that
 * are clamped, searching and replacing, case handling beyond ASCII, tokenizing with a caller-held
 * position, and direct buffer access.
 */
#include "platform/core/cstring.h"

#include <gtest/gtest.h>

TEST(CString, SubstringsClampTheirArguments) {
    CString s(u"abcdef");
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(s.Left(99), u"abcdef");
    EXPECT_EQ(s.Right(2), u"ef");
    EXPECT_EQ(s.Right(-3), u"");
    EXPECT_EQ(s.Mid(4), u"ef");
    // A negative start becomes 0 while the count stays 3, giving "abc" rather than a shortened
    // piece.
    EXPECT_EQ(s.Mid(-2, 3), u"abc");
    EXPECT_EQ(s.Mid(10), u"");
    EXPECT_EQ(s.Mid(2, 99), u"cdef");
}

TEST(CString, FindAndReplace) {
    CString s(u"a.torrent.torrent");
    EXPECT_EQ(s.Find(u".torrent"), 1);
    // Starting at 2 skips the match at index 1; the next one begins eight characters later, at 9.
    EXPECT_EQ(s.Find(u".torrent", 2), 9);
    EXPECT_EQ(s.Find(u'x'), -1);
    EXPECT_EQ(s.Find(u'a', 99), -1);
    EXPECT_EQ(s.ReverseFind(u'.'), 9);
    // Replacing continues after the inserted text. Scanning that text again would match forever.
    EXPECT_EQ(s.Replace(u".torrent", u".torrent.torrent"), 2); // replacement contains the pattern
    EXPECT_EQ(s, u"a.torrent.torrent.torrent.torrent");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    CString path(u"\\Program Files\\Brisvane");
    EXPECT_EQ(path.Replace(u'\\', u'/'), 2);
    EXPECT_EQ(path, u"/Program Files/Brisvane");
}

TEST(CString, TrimCaseAndCompare) {
    CString s(u"  \tMixed Ünïcode\r\n");
    s.Trim();
    EXPECT_EQ(s, u"Mixed Ünïcode");
    CString lower = s;
    lower.MakeLower();
    EXPECT_EQ(lower, u"mixed ünïcode");
    CString upper = s;
    upper.MakeUpper();
    EXPECT_EQ(upper, u"MIXED ÜNÏCODE");
    EXPECT_EQ(lower.CompareNoCase(u"MIXED ÜNÏCODE"), 0);
    EXPECT_LT(CString(u"abc").Compare(u"abd"), 0);
    EXPECT_GT(CString(u"abcd").CompareNoCase(u"ABC"), 0);
    EXPECT_LT(CString(u"ab").CompareNoCase(u"ABC"), 0);
}

TEST(CString, TokenizeSkipsEmptyFields) {
    CString s(u",,one,two,,three");
    int pos = 0;
    std::vector<CString> parts;
    // Tokenize moves pos forward and makes it negative once no field is left, so pos is tested
    // before the token is stored.
    for (CString t = s.Tokenize(u",", pos); pos >= 0; t = s.Tokenize(u",", pos))
        parts.push_back(t);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], u"one");
    EXPECT_EQ(parts[2], u"three");
}

TEST(CString, BufferRoundTrip) {
    CString s;
    TCHAR* buf = s.GetBuffer(10);
    buf[0] = u'h';
    buf[1] = u'i';
    // ReleaseBuffer without a length finds the end by this null, so it must be written first.
    buf[2] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(s, u"hi");
}
