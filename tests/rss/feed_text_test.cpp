// Plain titles from HTML texts.
#include <string>

#include <gtest/gtest.h>

#include "platform/core/utf8.h"
#include "rss/FeedText.h"

namespace {

TEST(FeedText, TitleFromHtml) {
    const std::u16string plain300(300, u'x');
    struct {
        std::u16string text;
        int limit;
        std::u16string title;
    } const cases[] = {
        {u"", 0, u"No Title"},
        {u"<b>Hi</b> &amp; bye", 0, u"Hi  bye"},
        {u"Line\r\none", 0, u"Lineone"},
        {u"<a><b>x", 0, u"x"}, // a tag right after a tag
        {u"a<unclosed", 0, u"a"},
        {u"a&unended", 0, u"a"},
        {u"a > b", 0, u"a > b"},
        {plain300, 0, plain300.substr(0, 253)},
        {u"abcdef", 5, u"abc"},
        {u"abcdef", 2, u""},
        {u"abcdef", 1, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TitleFromHtml(c.text.c_str(), c.limit).str(), c.title) << platform::ToUtf8(c.text);
}

} // namespace
