// OPML import and export: nested groups and sites, names made unique, the
// selection that an export writes, a round trip, files refused whole, and a
// file opened as the command line opens it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/BrisvaneApp.h"
#include "platform/core/utf8.h"
#include "rss/OpmlOutline.h"
#include "rss/RSSManager.h"
#include "tests/rss/feed_device.h"

namespace {

class Opml : public FeedDevice {
protected:
    // The group's names as a text: "Name{site|site;Group{...}}".
    static std::string Tree(const CRSSGroup* group) {
        std::string text = platform::ToUtf8(group->m_sName.view()) + "{";
        for (POSITION pos = group->m_pSites.GetHeadPosition(); pos;) {
            text += platform::ToUtf8(group->m_pSites.GetNext(pos)->m_sName.view());
            if (pos)
                text += "|";
        }
        text += ";";
        for (POSITION pos = group->m_pGroups.GetHeadPosition(); pos;)
            text += Tree(group->m_pGroups.GetNext(pos));
        return text + "}";
    }
    static const CRSSSite* SiteNamed(const CRSSGroup* group, LPCTSTR name) {
        for (POSITION pos = group->m_pSites.GetHeadPosition(); pos;)
            if (const CRSSSite* site = group->m_pSites.GetNext(pos); site->m_sName == name)
                return site;
        return nullptr;
    }
    static CRSSGroup* GroupNamed(const CRSSGroup* group, LPCTSTR name) {
        for (POSITION pos = group->m_pGroups.GetHeadPosition(); pos;)
            if (CRSSGroup* child = group->m_pGroups.GetNext(pos); child->m_sName == name)
                return child;
        return nullptr;
    }
    // Writes the bytes to a device file and opens it as a feed or OPML file.
    static BOOL Open(const std::string& bytes, BOOL searchResult = FALSE) {
        WriteDeviceFile(u"\\feeds.opml", bytes);
        return RSSManager.OpenXmlFile(u"\\feeds.opml", searchResult);
    }
    static std::string Body(const std::string& outlines) {
        return "<?xml version=\"1.0\"?><opml version=\"1.0\"><body>" + outlines + "</body></opml>";
    }
    static std::string Exported() { return ReadDeviceFile(u"\\export.opml"); }
    // A site with every text an outline carries, each needing escapes.
    static CRSSSite* AddRadar(CRSSGroup* group) {
        CRSSSite* radar = AddSite(group, u"Rain & \"Radar\"");
        radar->m_sTitle = u"Radar <live>";
        radar->m_sDescription = u"Showers & sun\tand tides";
        radar->m_sHomePage = u"http://example.org/radar/";
        radar->m_sLastDownload = u"Thursday, 1 Jan 2004 12:00:00";
        radar->m_sFileName = u"radar.xml";
        radar->m_sFeedURL = u"http://feeds.example.org/radar.xml?a=1&b=2";
        radar->m_sETag = u"W/\"7f3a\"";
        return radar;
    }
};

TEST_F(Opml, NestedGroupsAndSitesJoinTheCurrentGroup) {
    CRSSGroup* reading = AddGroup(Root(), u"Reading");
    AddSite(reading, u"Harbour Notes"); // already there: the imported ones are renamed
    RSSManager.m_pCurrentGroup = reading;
    const DWORD modified = RSSManager.m_nModified;
    ASSERT_TRUE(Open(Fixture("nested.opml")));
    EXPECT_GT(RSSManager.m_nModified, modified);

    // Sites before groups; a feed inside a feed, and elements that are no
    // outline, are left out; groups without a name are "Unknown Group"; an
    // untitled feed is known by its address.
    EXPECT_EQ(Tree(reading),
              "Reading{Harbour Notes|Harbour Notes1|Harbour Notes12;"
              "Weather{Coast Forecast|Rain Radar;Tides{http://feeds.example.org/untitled.xml;}}"
              "Unknown Group{;}Unknown Group1{;}}");
    EXPECT_EQ(Tree(Root()), "Brisvane{;" + Tree(reading) + "}");

    const CRSSSite* harbour = SiteNamed(reading, u"Harbour Notes1");
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(harbour->m_sTitle, CString(u"Harbour Notes"));
    EXPECT_EQ(harbour->m_sFeedURL, CString(u"http://feeds.example.org/harbour.xml")); // camel case read too
    EXPECT_EQ(harbour->m_sHomePage, CString(u"http://example.org/harbour/"));
    EXPECT_EQ(harbour->m_sDescription, CString(u"Tides & moorings"));
    EXPECT_EQ(harbour->m_pParent, reading);

    const CRSSGroup* weather = GroupNamed(reading, u"Weather");
    ASSERT_NE(weather, nullptr);
    EXPECT_EQ(weather->m_pParent, reading);
    const CRSSSite* coast = SiteNamed(weather, u"Coast Forecast");
    ASSERT_NE(coast, nullptr);
    EXPECT_EQ(coast->m_sTitle, CString(u"Coast Forecast")); // no title: name and title are the text
    EXPECT_TRUE(coast->m_sETag.IsEmpty());
    const CRSSSite* radar = SiteNamed(weather, u"Rain Radar"); // the title wins over the text
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->m_sETag, CString(u"\"7f3a\""));
    EXPECT_EQ(radar->m_sFileName, CString(u"radar.xml"));
    EXPECT_EQ(radar->m_sLastDownload, CString(u"Thursday, 1 Jan 2004 12:00:00"));
    // New sites otherwise: reloaded by hand, no news file until fetched.
    EXPECT_EQ(radar->m_nInterval, 0u);
    EXPECT_EQ(radar->m_nStatus, CRSSSite::statusIdle);
    EXPECT_EQ(GetFileAttributes(radar->m_sNewsFile), INVALID_FILE_ATTRIBUTES);
    const CRSSSite* untitled = GroupNamed(weather, u"Tides")->m_pSites.GetHead();
    EXPECT_TRUE(untitled->m_sTitle.IsEmpty()); // the feed's own title names it when it is fetched
    EXPECT_TRUE(untitled->m_bNameFromFeed);

    // The same file again: every name gets a counter.
    ASSERT_TRUE(Open(Fixture("nested.opml")));
    EXPECT_NE(SiteNamed(reading, u"Harbour Notes123"), nullptr);
    EXPECT_NE(GroupNamed(reading, u"Weather1"), nullptr);
    EXPECT_NE(GroupNamed(reading, u"Unknown Group12"), nullptr);
    EXPECT_NE(GroupNamed(reading, u"Unknown Group123"), nullptr);
}

TEST_F(Opml, SearchResultsGoToNewGroupsOfTheRoot) {
    CRSSGroup* elsewhere = AddGroup(Root(), u"Elsewhere");
    RSSManager.m_pCurrentGroup = elsewhere;
    ASSERT_TRUE(Open(Fixture("search-result.opml"), TRUE));
    ASSERT_TRUE(Open(Fixture("search-result.opml"), TRUE));
    EXPECT_EQ(Tree(Root()), "Brisvane{;Elsewhere{;}Search Result{Torrent News|Seed Report;}"
                            "Search Result1{Torrent News|Seed Report;}}");
    EXPECT_EQ(GroupNamed(Root(), u"Search Result1")->m_pParent, Root());
    EXPECT_EQ(RSSManager.m_pCurrentGroup, elsewhere);
    // A search result that is no OPML changes nothing.
    EXPECT_FALSE(Open(Fixture("rss20.xml"), TRUE));
    EXPECT_EQ(Root()->m_pGroups.GetCount(), 3);
}

TEST_F(Opml, ExportWritesTheSelectionOfTheCurrentGroup) {
    EXPECT_FALSE(RSSManager.ExportOpml(u""));
    // Nothing checked: one empty outline named after the group.
    ASSERT_TRUE(RSSManager.ExportOpml(u"\\export.opml"));
    EXPECT_EQ(Exported(), "<?xml version=\"1.0\"?>\r\n"
                          "<!--OPML generated by Brisvane; http://www.brisvane.example/-->\r\n"
                          "<opml><body><outline text=\"Brisvane\"/></body></opml>\r\n");

    // One checked subgroup: it and everything below it, checked or not; the
    // unchecked site of the current group stays out.
    AddSite(Root(), u"Left Out");
    CRSSGroup* weather = AddGroup(Root(), u"Weather");
    weather->m_bChecked = TRUE;
    AddRadar(weather);
    AddSite(AddGroup(weather, u"Tides"), u"Tide Tables");
    AddGroup(Root(), u"Unchecked");
    ASSERT_TRUE(RSSManager.ExportOpml(u"\\export.opml"));
    EXPECT_EQ(
        Exported(),
        "<?xml version=\"1.0\"?>\r\n"
        "<!--OPML generated by Brisvane; http://www.brisvane.example/-->\r\n"
        "<opml><body><outline text=\"Brisvane\"><outline text=\"Weather\">"
        "<outline text=\"Rain &amp; &quot;Radar&quot;\" title=\"Radar &lt;live&gt;\" "
        "description=\"Showers &amp; sun&#9;and tides\" htmlurl=\"http://example.org/radar/\" "
        "date_downloaded=\"Thursday, 1 Jan 2004 12:00:00\" filename=\"radar.xml\" "
        "xmlurl=\"http://feeds.example.org/radar.xml?a=1&amp;b=2\" etag=\"W/&quot;7f3a&quot;\"/>"
        "<outline text=\"Tides\"><outline text=\"Tide Tables\" title=\"\" description=\"\" htmlurl=\"\" "
        "date_downloaded=\"\" filename=\"\" xmlurl=\"\" etag=\"\"/></outline>"
        "</outline></outline></body></opml>\r\n");

    // A file that cannot be written gives FALSE.
    EXPECT_FALSE(RSSManager.ExportOpml(u"\\No Such Folder\\export.opml"));
}

TEST_F(Opml, ExportedFilesImportAsTheyWere) {
    CRSSGroup* weather = AddGroup(Root(), u"Weather");
    weather->m_bChecked = TRUE;
    const CRSSSite* radar = AddRadar(weather);
    CRSSGroup* tides = AddGroup(weather, u"Tides");
    CRSSSite* tables = AddSite(tides, u"Tide Tables");
    tables->m_sTitle = u"Tide Tables";
    tables->m_sFeedURL = u"http://feeds.example.org/tides.xml";
    AddGroup(tides, u"Empty");
    CRSSSite* news = AddSite(Root(), u"Harbour News");
    news->m_sTitle = u"Harbour News";
    news->m_sFeedURL = u"http://feeds.example.org/news.xml";
    news->m_bChecked = TRUE;
    AddSite(Root(), u"Not Exported")->m_sFeedURL = u"http://feeds.example.org/not.xml";
    const std::string before = Tree(Root());
    ASSERT_TRUE(RSSManager.ExportOpml(u"\\export.opml"));

    // Imported into an empty group: the current group's outline comes back as
    // a group holding the exported part.
    CRSSGroup* target = AddGroup(Root(), u"Imported");
    RSSManager.m_pCurrentGroup = target;
    ASSERT_TRUE(RSSManager.OpenXmlFile(u"\\export.opml", FALSE));
    EXPECT_EQ(Tree(target),
              "Imported{;Brisvane{Harbour News;Weather{Radar <live>;Tides{Tide Tables;Empty{;}}}}}");
    const CRSSGroup* copy = GroupNamed(GroupNamed(target, u"Brisvane"), u"Weather");
    const CRSSSite* back = copy->m_pSites.GetHead();
    // A new site takes the feed's title as its name, so the title names it.
    EXPECT_EQ(back->m_sName, radar->m_sTitle);
    for (const OpmlAttribute& attribute : kOpmlSiteAttributes) {
        if (attribute.field == &CRSSSite::m_sName)
            continue;
        EXPECT_EQ(back->*attribute.field, radar->*attribute.field) << platform::ToUtf8(attribute.name);
    }
    EXPECT_EQ(GroupNamed(copy, u"Tides")->m_pSites.GetHead()->m_sFeedURL, tables->m_sFeedURL);
    EXPECT_NE(back->m_sFileKey, radar->m_sFileKey); // a new site with files of its own
    // Nothing of the exported part itself changed.
    EXPECT_EQ(Tree(Root()).rfind(before.substr(0, before.size() - 1), 0), 0u);
}

// Files refused whole: a log line tells why, and the tree is as it was.
TEST_F(Opml, MalformedOrHostileFilesChangeNothing) {
    const auto repeat = [](const std::string& outline, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += outline;
        return text;
    };
    const auto distinct = [](int count, const std::string& name = "Feed ") {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "<outline text=\"" + name + std::to_string(i) + "\" xmlUrl=\"http://feeds.example.org/" +
                    std::to_string(i) + ".xml\"/>";
        return text;
    };
    const struct {
        const char* what;
        std::string file;
        const char* logged;
    } cases[] = {
        {"no body", Fixture("no-body.opml"), "was not imported: it has no body."},
        {"a title beyond its limit",
         Body("<outline text=\"Fine\" xmlUrl=\"http://a.example/\"/><outline title=\"" +
              std::string(kOpmlMaxText + 1, 'x') + "\" xmlUrl=\"http://b.example/\"/>"),
         "an outline's \"title\" is longer than 1024 characters"},
        {"a huge feed address",
         Body("<outline text=\"Big\" xmlUrl=\"http://a.example/" + std::string(1 << 20, 'a') + "\"/>"),
         "an outline's \"xmlurl\" is longer than 2048 characters"},
        {"a huge group name", Body("<outline text=\"" + std::string(1 << 16, 'g') + "\"/>"),
         "an outline's \"text\" is longer than 1024 characters"},
        {"more outlines than an import takes", Body(distinct(kOpmlMaxOutlines + 1)),
         "it holds more than 4096 feeds and groups"},
        {"names beyond the text an import takes", Body(distinct(66, std::string(kOpmlMaxText - 8, 'n'))),
         "the names of its feeds and groups take more than 65536 characters"},
        {"clashing names without end", Body(repeat("<outline/>", 400)),
         "the names of its feeds and groups take more than 65536 characters"},
        {"a long name that clashes",
         Body(repeat(
             "<outline text=\"" + std::string(kOpmlMaxText, 'n') + "\" xmlUrl=\"http://n.example/\"/>", 2)),
         "too many of its feeds and groups are named \"nnnn"},
    };
    CRSSGroup* reading = AddGroup(Root(), u"Reading");
    AddSite(reading, u"News");
    RSSManager.m_pCurrentGroup = reading;
    const std::string before = Tree(Root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ClearLog();
        const DWORD modified = RSSManager.m_nModified;
        EXPECT_FALSE(Open(c.file));
        EXPECT_EQ(Tree(Root()), before);
        EXPECT_EQ(RSSManager.m_nModified, modified);
        const std::string log = testsupport::LogTextUtf8();
        EXPECT_NE(log.find("The OPML file \\feeds.opml was not imported: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log.substr(0, 300);
    }
    // Within the limits the same kinds of file import.
    EXPECT_TRUE(
        Open(Body(distinct(50) + repeat("<outline title=\"News\" xmlUrl=\"http://n.example/\"/>", 100))));
    EXPECT_EQ(reading->m_pSites.GetCount(), 151);
}

TEST_F(Opml, GroupsNestNoDeeperThanTheStateFileKeeps) {
    // A current group just above the deepest level the tree keeps.
    CRSSGroup* deep = Root();
    for (int depth = 1; depth <= CRSSGroup::MaxDepth - 3; ++depth)
        deep = AddGroup(deep, u"Level");
    RSSManager.m_pCurrentGroup = deep;
    const auto nested = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<outline text=\"Nested\">";
            close += "</outline>";
        }
        return Body(open + "<outline text=\"Deepest\" xmlUrl=\"http://feeds.example.org/deep.xml\"/>" +
                    close);
    };
    EXPECT_FALSE(Open(nested(4)));
    EXPECT_TRUE(testsupport::Logged(u"its groups nest deeper than 255 levels"));
    EXPECT_TRUE(deep->m_pGroups.IsEmpty());
    ASSERT_TRUE(Open(nested(3)));

    // The deepest tree an import makes is saved and read back whole.
    RSSManager.m_sStateFile = Options.RSS.strDataPath + u"\\Sorrelin.vrs";
    ASSERT_TRUE(RSSManager.SaveState());
    const std::string saved = Tree(Root());
    ResetManager();
    ASSERT_TRUE(RSSManager.LoadState());
    EXPECT_EQ(Tree(Root()), saved);

    // Nesting the reader cannot take at all fails as a file that does not parse.
    RSSManager.m_pCurrentGroup = Root();
    EXPECT_FALSE(Open(nested(300)));
    EXPECT_TRUE(testsupport::Logged(u"Attempting to open XML file: \\feeds.opml  has failed."));
}

TEST_F(Opml, TheCommandLineOpensAnOpmlFile) {
    CreateDirectory(u"\\My Documents", nullptr);
    WriteDeviceFile(u"\\My Documents\\harbour reading.opml", Fixture("search-result.opml"));
    theApp.OpenCommandLineFile(u"\"\\My Documents\\harbour reading.opml\"");
    EXPECT_EQ(Tree(Root()), "Brisvane{Torrent News|Seed Report;}");
}

} // namespace
