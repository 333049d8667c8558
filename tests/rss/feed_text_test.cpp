// Plain titles from HTML texts.
#include <string>

#include <gtest/gtest.h>

#include "platform/core/utf8.h"
#include "rss/FeedText.h"

namespace {

// Tags, entities and line breaks are removed with nothing put in their place, and an unclosed tag
// or entity takes the rest of the text with it. A long text is cut to two below the limit, never
// under zero: 5 leaves abc. Limit 0 means the default, which leaves 253 characters. "No Title"
// answers an empty text, not a title cut to nothing.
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

// The number in a cache name is the length of the path and query before decoding:
// /img/logo.png?s=1 gives 17, and a bare host counts as 1. Names are split off before decoding, so
// %2F becomes an underscore and not a new folder.
TEST(FeedText, FileNamesFromUrls) {
    struct {
        const char16_t* url;
        const char16_t* file;
        const char16_t* cache;
    } const cases[] = {
        {u"http://host/img/logo.png?s=1", u"logo.png", u"host_17_logo.png"},
        {u"https://feeds.example.org/a%20b.mp3", u"a b.mp3", u"feeds.example.org_10_a b.mp3"},
        {u"http://host/caf%C3%A9.txt", u"caf\x00E9.txt", u"host_14_caf\x00E9.txt"},
        {u"http://host", u"default", u"host_1_default"},
        {u"http://host/dir/", u"default", u"host_5_default"},
        {u"http://host/dl?file=a/b.zip", u"b.zip", u"host_16_b.zip"},
        {u"www.host.example/feed.xml", u"feed.xml", u"www.host.example_9_feed.xml"},
        // Decoded names never leave their folder.
        {u"http://host/x%2Fy", u"x_y", u"host_6_x_y"},
        {u"http://host/a%5C..%5C..%5Cwin.ini", u"a_.._.._win.ini", u"host_22_a_.._.._win.ini"},
        {u"http://host/%2E%2E", u"_", u"host_7__"},
        {u"http://host/con%3Aname%00tail", u"con_name", u"host_18_con_name"},
        {u"not a url", u"", u""},
        {u"/relative/path.xml", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameFromUrl(c.url).str(), c.file) << platform::ToUtf8(c.url);
        EXPECT_EQ(CacheNameFromUrl(c.url).str(), c.cache) << platform::ToUtf8(c.url);
    }
}

} // namespace
