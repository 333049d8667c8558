// Small documents shaped like the feeds and OPML files met in the wild.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/xml_dump.h"

namespace {

// Reads a fixture as raw bytes: binary mode keeps line ends and encoding just as they are stored.
// A file that cannot be opened gives an empty string here without an error, so a missing fixture
// shows up only when the trees are compared.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(BRISVANE_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Pairs a fixture with its expected dump. There an element reads as its name, any attributes in
// square brackets, its quoted text and its children in parentheses, as in
// guid[ispermalink="false"]"note-17". Attribute names stand in lower case and in alphabetical
// order, while element names such as lastBuildDate keep their case.
struct FeedCase {
    const char* file;
    // Long trees are joined from raw literals. The dash in the RSS title is an ordinary literal
    // between them, because a raw one would keep \xe2 as four characters.
    const char* tree;
};

// RSS 2.0 with CDATA descriptions, Atom with namespaces and XHTML content,
// RDF, OPML 1.0 with nested outlines.
const FeedCase kFeeds[] = {
    {"rss2.xml",
     R"x(rss[version="2.0" xmlns:content="http://purl.org/rss/1.0/modules/content/" )x"
     R"x(xmlns:dc="http://purl.org/dc/elements/1.1/"]""(channel""(title"Harbour Notes" )x"
     R"x(link"https://notes.example.org/" description"Tides & boats" )x"
     R"x(lastBuildDate"Sat, 07 Sep 2002 10:00:00 GMT" item""(title"Spring tide )x"
     "\xe2\x80\x93"
     R"x( what to expect" link"https://notes.example.org/spring?a=1&b=2" guid[ispermalink="false"]"note-17" )x"
     R"x(dc:creator"M. Quill" description"<p>The <b>highest</b> water of the year.</p> " )x"
     R"x(content:encoded"<p>Full text & more</p>" )x"
     R"x(enclosure[length="12345" type="audio/mpeg" url="https://notes.example.org/tide.mp3"]""))))x"},
    {"atom.xml",
     R"x(feed[xml:lang="en" xmlns="http://www.w3.org/2005/Atom"]""(title[type="text"]"Lighthouse Log" )x"
     R"x(link[href="https://log.example.net/" rel="alternate"]"" )x"
     R"x(id"urn:uuid:60a76c80-d399-11d9-b93C-0003939e0af6" updated"2004-01-01T12:00:00Z" )x"
     R"x(entry""(title[type="html"]"Lamp <b>lit</b>" link[href="https://log.example.net/lamp"]"" )x"
     R"x(updated"2004-01-01T12:00:00+01:00" content[type="xhtml"]""()x"
     R"x(div[xmlns="http://www.w3.org/1999/xhtml"]"<p>Lit at <em>dusk</em>.</p>"))))x"},
    {"rdf.xml",
     R"x(rdf:RDF[xmlns="http://purl.org/rss/1.0/" xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"]""()x"
     R"x(channel[rdf:about="https://rdf.example.com/"]""(title"Quay Daily" items""(rdf:Seq""()x"
     R"x(rdf:li[rdf:resource="https://rdf.example.com/1"]""))) item[rdf:about="https://rdf.example.com/1"]""()x"
     R"x(title"First" description"Plain text, no markup.")))x"},
    {"opml.xml",
     R"x(opml[version="1.0"]""(head""(title"My feeds") body""(outline[text="News"]""()x"
     R"x(outline[text="Harbour Notes" type="rss" xmlurl="https://notes.example.org/rss"]"" )x"
     R"x(outline[text="Local"]""(outline[htmlurl="https://rdf.example.com/" text="Quay Daily" type="rss" )x"
     R"x(xmlurl="https://rdf.example.com/rss"]"")) )x"
     R"x(outline[text="Lighthouse Log" type="rss" xmlurl="https://log.example.net/atom"]"")))x"},
};

TEST(XMLFeeds, ReadIntoTheirTrees) {
    // A mismatch is recorded under the fixture's name and the loop goes on, so one run reports on
    // all four feeds.
    for (const FeedCase& c : kFeeds)
        EXPECT_EQ(ParseAndDump(Fixture(c.file)), c.tree) << c.file;
}

} // namespace
