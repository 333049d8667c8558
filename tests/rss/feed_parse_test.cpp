// Feed documents of every format read into a site: compared with a
// reference reader where both read the same, and the reader's own rules
// where they are its own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/XMLElement.h"
#include "platform/core/utf8.h"
#include "rss/FeedFormat.h"
#include "rss/RSSDateParser.h"
#include "rss/RSSItem.h"
#include "rss/RSSSite.h"
#include "tests/rss/feed_device.h"
#include "tests/support/run_tool.h"

namespace {

std::string Utf8(const CString& text) { return platform::ToUtf8(text.view()); }

// A missing date stays an empty text, which keeps it apart from a date that is present but does
// not read: that one shows as 1899-12-30 00:00:00. The layout has to match the reference script's
// output, because Dump's text is compared with it whole.
std::string UniversalDate(const CString& text) {
    if (text.IsEmpty())
        return "";
    CRSSDateParser parser;
    parser.SetText(text);
    parser.Parse();
    const COleDateTime date = parser.GetDate(FALSE);
    char out[32];
    std::snprintf(out, sizeof(out), "%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(),
                  date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond());
    return out;
}

// Copies the list's pointers into a vector so that tests can index them. The site keeps the items;
// gather them again after another Load, which refills the same site.
std::vector<CRSSItem*> Items(const CRSSSite& site) {
    std::vector<CRSSItem*> items;
    // GetNext returns the item at pos and moves pos on; it becomes null after the last one, which
    // ends the loop. An empty list starts with null.
    for (POSITION pos = site.m_pItems.GetHeadPosition(); pos;)
        items.push_back(site.m_pItems.GetNext(pos));
    return items;
}

// The site's reading in the lines that feedparser_dump.py prints.
std::string Dump(const CRSSSite& site) {
    // One line for the feed, then one for each item in list order. Enclosures are url;type;length
    // joined by commas, so an item without them ends in a bare bar. A change to this layout needs
    // the same change in the script.
    std::string out = "feed|" + Utf8(site.m_sTitle) + "|" + Utf8(site.m_sHomePage) + "\n";
    for (const CRSSItem* item : Items(site)) {
        out += "item|" + Utf8(item->m_sTitle) + "|" + Utf8(item->m_sLink) + "|" +
               UniversalDate(item->m_sDate) + "|";
        // Empty before the first enclosure and a comma afterwards, so that no comma leads or
        // trails.
        const char* separator = "";
        for (POSITION pos = item->m_pEnclosures.GetHeadPosition(); pos;) {
            const CRSSEnclosure* enclosure = item->m_pEnclosures.GetNext(pos);
            out += separator + Utf8(enclosure->m_sURL) + ";" + Utf8(enclosure->m_sType) + ";" +
                   Utf8(enclosure->m_sLength);
            separator = ",";
        }
        out += "\n";
    }
    return out;
}

// Each test gets its own site, but every Load within a test reads into that same site and returns
// a reference to it. Two references from two Loads are therefore one object: check the first
// document before loading the second.
class FeedParse : public FeedDevice {
protected:
    // Reads the document as a site's news file.
    CRSSSite& Load(const std::string& bytes) {
        WriteDeviceFile(u"\\feed.xml", bytes);
        // Only an EXPECT can stand here, as the ASSERT macros return nothing and this function
        // returns a reference. A document that is meant to fail must call LoadNews directly
        // instead of going through Load.
        EXPECT_TRUE(site.LoadNews(u"\\feed.xml"));
        return site;
    }

    CRSSSite site{nullptr};
};

struct FormatCase {
    const char* file;
    int format;
    const char16_t* text;
};

const FormatCase kFormats[] = {
    {"rss091.xml", feedRss091, u"RSS 0.91"}, {"rss092.xml", feedRss092, u"RSS 0.92"},
    {"rss20.xml", feedRss20, u"RSS 2.0"},    {"rdf.xml", feedRdf, u"RDF 1.0"},
    {"atom03.xml", feedAtom03, u"ATOM 0.3"}, {"atom10.xml", feedAtom10, u"ATOM 1.0"},
};

// The six files go one after another through one site, so the dump would also show anything left
// over from the format before. The reference is the script's standard output, compared byte for
// byte with Dump.
TEST_F(FeedParse, EveryFormatReadsAsTheReferenceReaderReadsIt) {
    for (const FormatCase& c : kFormats) {
        CRSSSite& read = Load(Fixture(c.file));
        EXPECT_EQ(read.m_nFormat, c.format) << c.file;
        EXPECT_EQ(read.m_sFormat, CString(c.text)) << c.file;
        const testsupport::ToolResult reference = testsupport::RunTool(
            "/usr/bin/python3 " + testsupport::ShellQuote(FixturePath("feedparser_dump.py")) + " " +
            testsupport::ShellQuote(FixturePath(c.file)));
        // Stops the test here, because the output of a script that failed is no reference to
        // compare with.
        ASSERT_EQ(reference.exitCode, 0) << c.file;
        EXPECT_EQ(Dump(read), reference.output) << c.file;
    }
}

// The root's name and the Atom namespace are matched without regard to case, and a feed with no
// namespace counts as Atom 0.3. Version 1.0 of rss takes the RDF format while its text still says
// RSS. A missing version leaves "RSS " with its trailing space. An unknown root returns FALSE, yet
// the format is expected to be feedRssOther.
TEST_F(FeedParse, DetectsTheFormatFromTheRoot) {
    struct {
        const char16_t* document;
        BOOL known;
        int format;
        const char16_t* text;
    } const cases[] = {
        {u"<opml version=\"1.0\"><body/></opml>", TRUE, feedOpml, u"OPML 1.0"},
        {u"<rdf:RDF><channel/></rdf:RDF>", TRUE, feedRdf, u"RDF 1.0"},
        {u"<feed xmlns=\"http://www.w3.org/2005/Atom\"/>", TRUE, feedAtom10, u"ATOM 1.0"},
        {u"<feed xmlns=\"HTTP://WWW.W3.ORG/2005/ATOM\"/>", TRUE, feedAtom10, u"ATOM 1.0"},
        {u"<feed xmlns=\"http://purl.org/atom/ns#\"/>", TRUE, feedAtom03, u"ATOM 0.3"},
        {u"<feed/>", TRUE, feedAtom03, u"ATOM 0.3"},
        {u"<rss version=\"0.91\"/>", TRUE, feedRss091, u"RSS 0.91"},
        {u"<RSS version=\"0.92\"/>", TRUE, feedRss092, u"RSS 0.92"},
        {u"<rss version=\"2.0\"/>", TRUE, feedRss20, u"RSS 2.0"},
        {u"<rss version=\"1.0\"/>", TRUE, feedRdf, u"RSS 1.0"},
        {u"<rss version=\"0.93\"/>", TRUE, feedRssOther, u"RSS 0.93"},
        {u"<rss/>", TRUE, feedRssOther, u"RSS "},
        {u"<html><body/></html>", FALSE, feedRssOther, u""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CXMLElement> root(CXMLElement::FromString(c.document));
        ASSERT_TRUE(root) << platform::ToUtf8(c.document);
        // Both outputs start afresh for each row, so a value that the function failed to set could
        // not pass as the result of the row before.
        int format = -1;
        CString text;
        EXPECT_EQ(DetectFeedFormat(root.get(), format, text), c.known) << platform::ToUtf8(c.document);
        EXPECT_EQ(format, c.format) << platform::ToUtf8(c.document);
        EXPECT_EQ(text, CString(c.text)) << platform::ToUtf8(c.document);
    }
}

TEST_F(FeedParse, RssChannelAndItemFields) {
    CRSSSite& read = Load(Fixture("rss20.xml"));
    EXPECT_EQ(read.m_sName, CString(u"Harbour Notes")); // the name follows the feed's title
    EXPECT_EQ(read.m_sDescription, CString(u"Tides and boats"));
    EXPECT_EQ(read.m_sLanguage, CString(u"en-gb"));
    EXPECT_EQ(read.m_sCopyright, CString(u"Harbour 2004"));
    // Dates are kept as the feed wrote them, offset included; turning them into a moment is left
    // to CRSSDateParser. Sizes and the time to live are kept as texts too.
    EXPECT_EQ(read.m_sPublished, CString(u"Thu, 01 Jan 2004 12:00:00 GMT"));
    EXPECT_EQ(read.m_sLastBuildDate, CString(u"Fri, 02 Jan 2004 08:30:00 +0100"));
    EXPECT_EQ(read.m_sGenerator, CString(u"Quill 1.0"));
    EXPECT_EQ(read.m_sTTL, CString(u"60"));
    EXPECT_EQ(read.m_sCategory, CString(u"Sea"));
    EXPECT_EQ(read.m_sDocs, CString(u"https://notes.example.org/docs"));
    EXPECT_EQ(read.m_sManagingEditor, CString(u"editor@notes.example.org"));
    EXPECT_EQ(read.m_sWebMaster, CString(u"web@notes.example.org"));
    EXPECT_TRUE(read.HasImage());
    EXPECT_EQ(read.m_pImage->GetURL(), CString(u"https://notes.example.org/logo.png"));
    EXPECT_EQ(read.m_pImage->GetLink(), CString(u"https://notes.example.org/"));
    EXPECT_EQ(read.m_pImage->GetWidth(), CString(u"88"));
    EXPECT_EQ(read.m_pImage->GetHeight(), CString(u"31"));
    EXPECT_EQ(read.m_pImage->GetTitle(), CString(u"Harbour Notes"));

    const std::vector<CRSSItem*> items = Items(read);
    // An ASSERT, since the indexing below would run past the vector's end if items were missing.
    ASSERT_EQ(items.size(), 3u);
    const CRSSItem& spring = *items[0];
    // content:encoded is read only in RDF: the description stays.
    EXPECT_EQ(spring.m_sDescription, CString(u"The highest water of the year."));
    EXPECT_EQ(spring.m_sAuthor, CString(u"quill@notes.example.org (M. Quill)"));
    EXPECT_EQ(spring.m_sCategory, CString(u"Tides"));
    EXPECT_EQ(spring.m_sGuid, CString(u"note-17"));
    // The attribute's own text, not a flag, so a caller has to compare it with a word.
    EXPECT_EQ(spring.m_sPermaLink, CString(u"false"));
    EXPECT_EQ(spring.m_sSource, CString(u"Other Notes"));
    EXPECT_EQ(spring.m_sSourceURL, CString(u"https://other.example.com/rss"));
    ASSERT_EQ(spring.m_pComments.GetSize(), 1);
    EXPECT_EQ(spring.m_pComments[0], CString(u"https://notes.example.org/spring#comments"));
    EXPECT_EQ(spring.m_pEnclosures.GetTail()->m_sType, CString(u"")); // no type: empty, not "?"
    // Addresses are matched whole but without regard to case, path included.
    EXPECT_TRUE(spring.HasEnclosure(u"HTTPS://NOTES.EXAMPLE.ORG/TIDE.MP3"));
    EXPECT_FALSE(spring.HasEnclosure(u"https://notes.example.org/other.mp3"));
    EXPECT_TRUE(items[1]->m_pEnclosures.IsEmpty());
    EXPECT_EQ(items[1]->m_sPermaLink, CString(u""));
    // Items are numbered from 0 in reading order, so the third is 2. Untitled items take this
    // number as their title.
    EXPECT_EQ(items[2]->m_nNumber, 2);
}

TEST_F(FeedParse, RdfReadsDublinCoreAndItemsOnBothSidesOfTheChannel) {
    CRSSSite& read = Load(Fixture("rdf.xml"));
    EXPECT_EQ(read.m_sPublisher, CString(u"Quay Press"));
    EXPECT_EQ(read.m_sCopyright, CString(u"CC BY"));
    EXPECT_EQ(read.m_sPublished, CString(u"2004-01-01T12:00:00Z"));
    EXPECT_EQ(read.m_sAuthor, CString(u"Harbourmaster"));
    EXPECT_EQ(read.m_sCategory, CString(u"Shipping"));
    EXPECT_EQ(read.m_sLanguage, CString(u"en"));
    EXPECT_EQ(read.m_sUpdatePeriod, CString(u"hourly"));
    EXPECT_EQ(read.m_sUpdateFrequency, CString(u"2"));
    EXPECT_EQ(read.m_pImage->GetURL(), CString(u"https://quay.example.com/quay.png"));
    const std::vector<CRSSItem*> items = Items(read);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->m_sDescription, CString(u"<p>Long text</p>")); // content:encoded came last
    EXPECT_EQ(items[0]->m_sAuthor, CString(u"Pilot"));
    EXPECT_EQ(items[0]->m_sCategory, CString(u"Arrivals"));
    EXPECT_EQ(items[0]->m_sPublisher, CString(u"Quay Press"));
    EXPECT_EQ(items[0]->m_sSource, CString(u"Port log"));
    EXPECT_EQ(items[1]->m_sDescription, CString(u"Described in Dublin Core"));

    // An "rss" root of version 1.0 is read the same way, inside the channel and beside it.
    CRSSSite& rss10 = Load("<rss version=\"1.0\"><channel><title>C</title><item><title>In</title></item>"
                           "<dc:title>Dublin</dc:title></channel><item><dc:title>Beside</dc:title></item>"
                           "<item><title>Last</title></item></rss>");
    // The same site as above, so read and items must not be used from here on. The channel gives C
    // first and then the dc:title Dublin: the later element wins.
    EXPECT_EQ(rss10.m_sTitle, CString(u"Dublin"));
    std::vector<std::string> titles;
    for (const CRSSItem* item : Items(rss10))
        titles.push_back(Utf8(item->m_sTitle));
    // Document order holds across the channel's border: the item inside it comes first, then the
    // two beside it.
    EXPECT_EQ(titles, (std::vector<std::string>{"In", "Beside", "Last"}));
}

TEST_F(FeedParse, AtomFeedsAndEntries) {
    CRSSSite& old = Load(Fixture("atom03.xml"));
    EXPECT_EQ(old.m_sLanguage, CString(u"en-gb"));
    EXPECT_EQ(old.m_sDescription, CString(u"Life at the dock"));
    EXPECT_EQ(old.m_sLastBuildDate, CString(u"2004-01-02T09:00:00Z"));
    EXPECT_EQ(old.m_sCopyright, CString(u"Dock 2004"));
    EXPECT_EQ(old.m_sAuthor, CString(u"D. Ock"));
    EXPECT_EQ(old.m_sAuthorEmail, CString(u"dock@dock.example.org"));
    EXPECT_EQ(old.m_sGenerator, CString(u"Hand"));
    std::vector<CRSSItem*> entries = Items(old);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->m_sDescription, CString(u"<p>Fixed.</p>")); // escaped mode keeps its value
    EXPECT_EQ(entries[0]->m_sAuthor, CString(u"D. Ock"));             // the feed's author
    EXPECT_EQ(entries[1]->m_sAuthor, CString(u"Night Guard"));
    // Searches for a fragment, so the test does not depend on how the markup around it is written
    // out.
    EXPECT_NE(entries[1]->m_sDescription.Find(u"<b>night</b>"), -1); // xml mode: the div's markup

    // Reads into the same site as old, whose checks therefore all stand above. The entries are
    // gathered again below for the same reason.
    CRSSSite& atom = Load(Fixture("atom10.xml"));
    EXPECT_EQ(atom.m_sDescription, CString(u"Lamps and weather"));
    EXPECT_EQ(atom.m_sPublished, CString(u"2004-01-01T12:00:00Z"));
    EXPECT_EQ(atom.m_sCopyright, CString(u"Keeper 2004"));
    EXPECT_EQ(atom.m_sGenerator, CString(u"Lamp"));
    EXPECT_EQ(atom.m_pImage->GetURL(), CString(u"https://log.example.net/logo.png"));
    EXPECT_EQ(atom.m_pImage->GetLink(), CString(u"https://log.example.net/"));
    entries = Items(atom);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->m_sDate, CString(u"2004-01-01T12:00:00+01:00"));           // updated over published
    EXPECT_EQ(entries[0]->m_sDescription, CString(u"<p>Lit at <em>dusk</em>.</p>")); // content over summary
    EXPECT_EQ(entries[0]->m_sCategory, CString(u"Lamps"));
    // The source is held as the identifier of the feed that the entry came from.
    EXPECT_EQ(entries[0]->m_sSource, CString(u"urn:uuid:source-1"));
    EXPECT_EQ(entries[1]->m_sLink, CString(u"https://log.example.net/fog.html")); // the link over the id
    EXPECT_EQ(entries[1]->m_sDate, CString(u"2004-01-02T05:00:00-05:00"));
    EXPECT_EQ(entries[1]->m_sCategory, CString(u"weather"));
    EXPECT_NE(entries[1]->m_sDescription.Find(u"<p>Sounded all night.</p>"), -1);
}

TEST_F(FeedParse, AtomTextConstructsAndLinks) {
    CRSSSite& read = Load(
        "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title type=\"xhtml\"><div>Log <b>one</b></div></title>"
        "<entry><id>urn:a</id><link rel=\"alternate\" href=\"https://a.example/\"/></entry>"
        "<entry><id>https://b.example/</id><link rel=\"related\" href=\"https://c.example/\"/>"
        "<summary>Short</summary><blockquote>Quoted</blockquote></entry>"
        "<entry><summary "
        "type=\"xhtml\"><div><i>x</i></div></summary><published>2004-01-01</published></entry>"
        "</feed>");
    // For xhtml the wrapping div is dropped and the markup inside it is kept as text.
    EXPECT_EQ(read.m_sTitle, CString(u"Log <b>one</b>"));
    const std::vector<CRSSItem*> entries = Items(read);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->m_sLink, CString(u"https://a.example/")); // the id came first
    // The related link to c.example is passed over; only an alternate link may replace the id.
    EXPECT_EQ(entries[1]->m_sLink, CString(u"https://b.example/")); // no alternate link: the id
    // The blockquote is added straight after the summary with nothing between them: Short and
    // Quoted give ShortQuoted.
    EXPECT_EQ(entries[1]->m_sDescription, CString(u"ShortQuoted"));
    EXPECT_EQ(entries[2]->m_sDescription, CString(u"<i>x</i>"));
    // With no updated element, the published date is used.
    EXPECT_EQ(entries[2]->m_sDate, CString(u"2004-01-01"));
    EXPECT_EQ(entries[2]->m_sTitle, CString(u"2")); // untitled: its number
}

TEST_F(FeedParse, UntitledItemsOtherVersionsAndEmptyChannels) {
    CRSSSite& read = Load("<rss version=\"2.0\"><channel><title>T</title><item><title>a</title></item>"
                          "<item><title>b</title></item><item><title>c</title></item>"
                          "<item><link>https://d.example/</link></item></channel></rss>");
    // The fourth item has only a link, and counting from 0 gives it the title 3.
    EXPECT_EQ(read.m_pItems.GetTail()->m_sTitle, CString(u"3"));

    // An unread version: recognised, but nothing of it is read.
    CRSSSite& other = Load("<rss version=\"0.93\"><channel><title>T</title><item><title>a</title></item>"
                           "</channel></rss>");
    EXPECT_EQ(other.m_nFormat, feedRssOther);
    EXPECT_EQ(other.m_sFormat, CString(u"RSS 0.93"));
    // Loading succeeded, and the four items of the document before are gone although this one
    // added none.
    EXPECT_TRUE(other.m_pItems.IsEmpty());

    // A channel with no child elements fails the document; items read before it stay.
    WriteDeviceFile(u"\\empty.xml", "<rdf:RDF><item><title>kept</title></item><channel></channel>"
                                    "<item><title>not read</title></item></rdf:RDF>");
    // Called directly because failure is expected here. Reading stops at the empty channel, so the
    // item after it is never reached, while the one before it has already been added. A failed
    // load can thus leave a site partly filled.
    EXPECT_FALSE(site.LoadNews(u"\\empty.xml"));
    ASSERT_EQ(site.m_pItems.GetCount(), 1);
    EXPECT_EQ(site.m_pItems.GetHead()->m_sTitle, CString(u"kept"));
}

TEST_F(FeedParse, ChannelImageOfRdfFromItsAttributes) {
    CRSSSite& read = Load("<rdf:RDF><channel><title>T</title><image rdf:url=\"https://i.example/a.png\"/>"
                          "</channel></rdf:RDF>");
    // The address comes from the rdf:url attribute here, with no url child element present.
    EXPECT_EQ(read.m_pImage->GetURL(), CString(u"https://i.example/a.png"));
    std::unique_ptr<CXMLElement> notImage(CXMLElement::FromString(u"<picture/>"));
    // ParseImage checks the element's name and refuses one that is not an image.
    EXPECT_FALSE(read.ParseImage(notImage.get()));
}

} // namespace
