// The feed state file: its layout, a round trip of the tree, the current
// places, damaged files refused whole, and the manager's sorting and local
// feed files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/utf8.h"
#include "rss/FeedFormat.h"
#include "rss/RSSItem.h"
#include "rss/RSSManager.h"
#include "tests/rss/feed_device.h"

namespace {

// The archive's encodings, for files written by hand.
struct Bytes {
    // A std::string rather than a C string, since most numbers and texts written here contain zero
    // bytes.
    std::string data;
    // Four bytes, low byte first, so 17 becomes 11 00 00 00 in hex. Like the other writers it
    // returns the object, so that a record can be written as one chain.
    Bytes& Dword(DWORD value) {
        for (int i = 0; i < 4; ++i)
            data += static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }
    // A three-byte marker, the length in characters, then UTF-16 with the low byte first. "Pick"
    // becomes FF FE FF 04 and then 50 00 69 00 63 00 6B 00.
    Bytes& Text(const CString& text) {
        data += "\xFF\xFE\xFF";
        data += static_cast<char>(text.GetLength()); // the short form: below 255 characters
        for (int i = 0; i < text.GetLength(); ++i) {
            data += static_cast<char>(text[i] & 0xFF);
            data += static_cast<char>(text[i] >> 8);
        }
        return *this;
    }
    // A site record with these name and file key; every other text empty.
    Bytes& Site(const CString& name, const CString& key, DWORD interval = 0) {
        // Eight texts, with the name first and the file key last, three numbers ending with the
        // interval, then six more texts. EmptyTreeLayout spells out the same sequence for the
        // built-in sites. One text too few would shift whatever follows the record.
        Text(name);
        for (int i = 0; i < 6; ++i)
            Text(u"");
        Text(key).Dword(0).Dword(0).Dword(interval).Text(u"");
        for (int i = 0; i < 4; ++i)
            Text(u"");
        return Text(u"");
    }
    // The fields before the What's New record.
    Bytes& Header(const CString& group, DWORD siteOpen, const CString& site, std::vector<DWORD> directions) {
        // The number of directions stands ahead of them, which lets a reader step over more than
        // it has room for. CurrentPlacesByName relies on this with seven.
        Dword(17).Dword(0).Text(group).Dword(siteOpen).Text(site).Dword(1).Dword(
            static_cast<DWORD>(directions.size()));
        for (DWORD direction : directions)
            Dword(direction);
        return Text(u"Thursday, 1 Jan 2004 12:00:00");
    }
};

// A key in the full form, 38 characters with its braces and hyphens, so loading keeps it as it is.
const CString kKey = u"{01234567-89AB-CDEF-0123-456789ABCDEF}";

// Works on the state file in the data folder, either saved by the manager or put together with
// Bytes, and loads it into an emptied manager.
class StateFile : public FeedDevice {
protected:
    CString StatePath() const { return Options.RSS.strDataPath + u"\\Sorrelin.vrs"; }

    // Loads the file as at start-up, with the tree emptied first.
    BOOL LoadFresh() {
        // Groups and sites fetched before this call must not be used after it. Tests take them
        // again from Root() or copy the values they still need.
        ResetManager();
        return RSSManager.LoadState();
    }
};

// Pins the file layout by comparing a saved default tree with bytes written by hand.
TEST_F(StateFile, EmptyTreeLayout) {
    // This returns FALSE and still matters: it sets up the default tree and allows the save below.
    // A manager that never tried to load refuses to save.
    EXPECT_FALSE(RSSManager.LoadState()); // no file yet: the default tree
    // A fixed text, the same as the one Header writes, so that the bytes do not depend on the
    // clock.
    RSSManager.m_sDateText = u"Thursday, 1 Jan 2004 12:00:00";
    ASSERT_TRUE(RSSManager.SaveState());
    Bytes expected;
    expected.Header(u"Brisvane", 0, u"*", {1, 1, 1, 1, 1});
    // The null entry marks the place of the root group, which is stored between the two built-in
    // sites. The cast gives the list a single element type.
    for (CRSSSite* site :
         {RSSManager.m_pNewsSite.get(), static_cast<CRSSSite*>(nullptr), RSSManager.m_pGuideSite.get()}) {
        if (!site) {
            expected.Text(u"Brisvane").Dword(0).Dword(0); // the root: no sites, no groups
            continue;
        }
        // The values come from the sites themselves, so this checks where each one is stored and
        // not what the defaults are.
        expected.Text(site->m_sName).Text(u"").Text(site->m_sHomePage).Text(site->m_sLastDownload);
        expected.Text(site->m_sFileName).Text(site->m_sFeedURL).Text(u"").Text(site->m_sFileKey);
        expected.Dword(0).Dword(0).Dword(site->m_nInterval).Text(u"");
        expected.Text(u"").Text(u"").Text(u"").Text(u"").Text(u"");
    }
    EXPECT_EQ(ReadDeviceFile(StatePath()), expected.data);
}

// Fills a nested tree with distinct values, saves it, loads it into an emptied manager and checks
// it field by field, including the fields the file leaves out.
TEST_F(StateFile, TreeRoundTrip) {
    EXPECT_FALSE(RSSManager.LoadState());
    CRSSGroup* news = AddGroup(Root(), u"News");
    CRSSGroup* local = AddGroup(news, u"Local");
    CRSSSite* site = AddSite(local, u"Quay Daily");
    site->m_sDescription = u"Daily news";
    site->m_sHomePage = u"https://quay.example.com/";
    site->m_sLastDownload = u"Monday, 5 Jan 2004 8:05:09";
    site->m_sFileName = u"quay.xml";
    site->m_sFeedURL = u"https://quay.example.com/rss";
    site->m_sETag = u"\"v1\"";
    site->m_nItemCount = 12;
    site->m_nReadCount = 3;
    site->m_nInterval = 5;
    site->m_sFormat = u"RDF 1.0";
    site->m_pImage->SetLink(u"https://quay.example.com/");
    site->m_pImage->SetURL(u"https://quay.example.com/quay.png");
    site->m_pImage->SetWidth(u"88");
    site->m_pImage->SetHeight(u"31");
    // This text, m_sTitle, m_sUserName and m_nStatus are set so that their return to empty or idle
    // after loading shows that they are not stored.
    site->m_pImage->SetTitle(u"not kept");
    site->m_sPublished = u"2004-01-01T12:00:00Z";
    site->m_sTitle = u"not kept";
    site->m_sUserName = u"not kept";
    site->m_nStatus = CRSSSite::statusFetched;
    AddSite(news, u"Harbour \x2014 Notes"); // a name beyond Latin-1
    RSSManager.m_pNewsSite->m_sDescription = u"What is new";
    RSSManager.m_pCurrentGroup = local;
    RSSManager.m_pCurrentSite = site;
    RSSManager.m_bSiteOpen = TRUE;
    RSSManager.m_nSortColumn = 3;
    // The default direction is 1, so a 0 must come from the file. Column 2 is checked later to see
    // that its neighbour was left alone.
    RSSManager.m_nDirection[3] = 0;
    RSSManager.m_bSitesFirst = FALSE;
    // Copied because the site it belongs to does not outlast the reset in LoadFresh.
    const CString key = site->m_sFileKey;
    ASSERT_TRUE(RSSManager.SaveState());

    ASSERT_TRUE(LoadFresh());
    EXPECT_EQ(RSSManager.m_nSortColumn, 3u);
    EXPECT_EQ(RSSManager.m_nDirection[3], 0u);
    EXPECT_EQ(RSSManager.m_nDirection[2], 1u);
    EXPECT_FALSE(RSSManager.m_bSitesFirst);
    EXPECT_TRUE(RSSManager.m_bSiteOpen);
    EXPECT_EQ(RSSManager.m_pNewsSite->m_sDescription, CString(u"What is new"));
    ASSERT_EQ(Root()->m_pGroups.GetCount(), 1);
    CRSSGroup* readNews = Root()->m_pGroups.GetHead();
    EXPECT_EQ(readNews->m_sName, CString(u"News"));
    ASSERT_EQ(readNews->m_pSites.GetCount(), 1);
    EXPECT_EQ(readNews->m_pSites.GetHead()->m_sName, CString(u"Harbour \x2014 Notes"));
    ASSERT_EQ(readNews->m_pGroups.GetCount(), 1);
    CRSSGroup* readLocal = readNews->m_pGroups.GetHead();
    // Parents, like the current group and site below, are pointers and have to be set up anew
    // while loading.
    EXPECT_EQ(readLocal->m_pParent, readNews);
    EXPECT_EQ(RSSManager.m_pCurrentGroup, readLocal);
    ASSERT_EQ(readLocal->m_pSites.GetCount(), 1);
    const CRSSSite* read = readLocal->m_pSites.GetHead();
    EXPECT_EQ(RSSManager.m_pCurrentSite, read);
    EXPECT_EQ(read->m_pParent, readLocal);
    EXPECT_EQ(read->m_sName, CString(u"Quay Daily"));
    EXPECT_EQ(read->m_sDescription, CString(u"Daily news"));
    EXPECT_EQ(read->m_sHomePage, CString(u"https://quay.example.com/"));
    EXPECT_EQ(read->m_sLastDownload, CString(u"Monday, 5 Jan 2004 8:05:09"));
    EXPECT_EQ(read->m_sFileName, CString(u"quay.xml"));
    EXPECT_EQ(read->m_sFeedURL, CString(u"https://quay.example.com/rss"));
    EXPECT_EQ(read->m_sETag, CString(u"\"v1\""));
    EXPECT_EQ(read->m_sFileKey, key);
    // The path is made again from the cache folder and the key.
    EXPECT_EQ(read->m_sNewsFile, Options.RSS.strCachePath + u"\\" + key + u".vrnf");
    EXPECT_EQ(read->m_nItemCount, 12u);
    EXPECT_EQ(read->m_nReadCount, 3u);
    EXPECT_EQ(read->m_nInterval, 5u);
    EXPECT_EQ(read->m_sFormat, CString(u"RDF 1.0"));
    EXPECT_EQ(read->m_pImage->GetLink(), CString(u"https://quay.example.com/"));
    EXPECT_EQ(read->m_pImage->GetURL(), CString(u"https://quay.example.com/quay.png"));
    EXPECT_EQ(read->m_pImage->GetWidth(), CString(u"88"));
    EXPECT_EQ(read->m_pImage->GetHeight(), CString(u"31"));
    EXPECT_EQ(read->m_pImage->GetTitle(), CString(u""));
    EXPECT_EQ(read->m_sPublished, CString(u"2004-01-01T12:00:00Z"));
    EXPECT_EQ(read->m_sTitle, CString(u""));
    EXPECT_EQ(read->m_sUserName, CString(u""));
    EXPECT_EQ(read->m_nStatus, CRSSSite::statusIdle);
    EXPECT_FALSE(RSSManager.m_sDateText.IsEmpty());
}

// The file stores the current group and site by name, and here both names occur more than once.
// The tree is the root with a site Pick, an empty group Same, and a group Other holding a second
// Same with two sites named Pick.
TEST_F(StateFile, CurrentPlacesByName) {
    // Two groups named as the current group, under different parents: the later one wins.
    Bytes file;
    // Seven directions, two more than are kept. The first and fifth are 0 where the default is 1,
    // so both ends of the kept range can be checked.
    file.Header(u"Same", 1, u"Pick", {0, 1, 0, 1, 0, 7, 9}).Site(u"What's New", kKey);
    file.Text(u"Brisvane").Dword(1).Site(u"Pick", kKey).Dword(2);
    file.Text(u"Same").Dword(0).Dword(0);
    file.Text(u"Other")
        .Dword(0)
        .Dword(1)
        .Text(u"Same")
        .Dword(2)
        .Site(u"Pick", kKey)
        .Site(u"Pick", kKey, 4)
        .Dword(0);
    file.Site(u"Guide", kKey);
    WriteDeviceFile(StatePath(), file.data);
    ASSERT_TRUE(LoadFresh());
    // The last group of the root is Other, and the head of its list is the second Same.
    CRSSGroup* later = Root()->m_pGroups.GetTail()->m_pGroups.GetHead();
    EXPECT_EQ(RSSManager.m_pCurrentGroup, later);
    // The last site read under that name, though it was renamed on its way in.
    EXPECT_EQ(RSSManager.m_pCurrentSite, later->m_pSites.GetTail());
    // Two sites of one group may not share a name, so the second gets a counter while loading. It
    // is still matched by the name it has in the file.
    EXPECT_EQ(later->m_pSites.GetTail()->m_sName, CString(u"Pick1"));
    EXPECT_EQ(later->m_pSites.GetTail()->m_nInterval, 4u);
    // Seven directions: five kept, the rest read past, the records after them in place.
    EXPECT_EQ(RSSManager.m_nDirection[0], 0u);
    EXPECT_EQ(RSSManager.m_nDirection[4], 0u);
    // This record is the last in the file. Its key reads correctly only if the two extra
    // directions and everything after them were stepped over exactly.
    EXPECT_EQ(RSSManager.m_pGuideSite->m_sFileKey, kKey);
    EXPECT_EQ(RSSManager.m_pNewsSite->m_sFileKey, kKey);

    // Site-open clear: the name is stored as "*" and nothing becomes the current site.
    RSSManager.m_bSiteOpen = FALSE;
    ASSERT_TRUE(RSSManager.SaveState());
    const std::string saved = ReadDeviceFile(StatePath());
    // The cleared flag and the "*" are looked for as one run of bytes, because the flag stands
    // directly before the site's name.
    EXPECT_NE(saved.find(Bytes().Dword(0).Text(u"*").data), std::string::npos);
    ASSERT_TRUE(LoadFresh());
    // The blank site stands for no current site, so the pointer is not null.
    EXPECT_EQ(RSSManager.m_pCurrentSite, RSSManager.m_pBlankSite.get());
}

// Feeds the loader files that end early, lie about a length or nest without end. Each must be
// refused as a whole, with the tree left as it was and the file set aside under another name.
TEST_F(StateFile, DamagedFilesAreRefusedWhole) {
    EXPECT_FALSE(RSSManager.LoadState());
    CRSSGroup* group = AddGroup(Root(), u"Kept");
    AddSite(group, u"Site");
    ASSERT_TRUE(RSSManager.SaveState());
    const std::string whole = ReadDeviceFile(StatePath());

    std::vector<std::string> damaged;
    // From an empty file through cuts in the first number and the header to a file short of its
    // last byte. The casts give the list one type, that of whole.size().
    for (size_t cut : {size_t(0), size_t(3), size_t(30), whole.size() / 2, whole.size() - 1})
        damaged.push_back(whole.substr(0, cut));
    // After the marker, FF and FF FF announce a length of four bytes, here 7FFFFFFF, or 2147483647
    // characters, with no text behind it.
    damaged.push_back(Bytes().Header(u"x", 0, u"*", {}).data +
                      "\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F");                      // a huge text
    damaged.push_back(Bytes().Header(u"x", 0, u"*", {}).data + std::string(8, '\xFF')); // no UTF-16 marker
    Bytes deep;
    deep.Header(u"x", 0, u"*", {}).Site(u"n", kKey);
    // Each group says that it has no sites and one group inside it, 300 levels deep, and then the
    // data ends.
    for (int i = 0; i < 300; ++i)
        deep.Text(u"g").Dword(0).Dword(1);
    damaged.push_back(deep.data);

    for (const std::string& bytes : damaged) {
        ResetManager();
        // A tree that differs from both the default and the file, so a load that emptied or filled
        // part of it would be seen.
        AddGroup(Root(), u"Before");
        WriteDeviceFile(StatePath(), bytes);
        EXPECT_FALSE(RSSManager.LoadState()) << bytes.size();
        ASSERT_EQ(Root()->m_pGroups.GetCount(), 1) << bytes.size();
        EXPECT_EQ(Root()->m_pGroups.GetHead()->m_sName, CString(u"Before"));
        EXPECT_EQ(RSSManager.m_pCurrentGroup, Root());
        // The bytes are kept unchanged under the new name, and the old name is free again for the
        // next save.
        EXPECT_EQ(ReadDeviceFile(StatePath() + u".damaged"), bytes);
        EXPECT_EQ(GetFileAttributes(StatePath()), INVALID_FILE_ATTRIBUTES);
        // The built-in sites are set up as for a missing file.
        EXPECT_EQ(RSSManager.m_pNewsSite->m_sFeedURL,
                  CString(u"http://www.brisvane.example/Brisvane/xml/Brisvane.xml"));
    }
    EXPECT_NE(testsupport::LogTextUtf8().find("damaged and was not loaded"), std::string::npos);
}

// A key becomes part of a file name, so one with path separators or with nothing in it is replaced
// by a new key.
TEST_F(StateFile, FileKeysFromTheFileStayInTheCacheFolder) {
    Bytes file;
    // With this key used as it stands, the joined path would lead out of the cache folder.
    file.Header(u"Brisvane", 0, u"*", {}).Site(u"n", u"..\\..\\Windows\\evil");
    file.Text(u"Brisvane").Dword(2).Site(u"a", u"").Site(u"b", u"{AB}").Dword(0).Site(u"g", u"x/y");
    WriteDeviceFile(StatePath(), file.data);
    ASSERT_TRUE(LoadFresh());
    for (const CRSSSite* site :
         {RSSManager.m_pNewsSite.get(), Root()->m_pSites.GetHead(), RSSManager.m_pGuideSite.get()}) {
        // 38 characters is the length of a full key. None of the three keys in the file had it, so
        // these are new ones.
        EXPECT_EQ(site->m_sFileKey.GetLength(), 38);
        EXPECT_EQ(site->m_sReadList, Options.RSS.strCachePath + u"\\" + site->m_sFileKey + u".dat");
    }
    // A short key without separators is kept, so being unlike the full form is not enough for a
    // replacement.
    EXPECT_EQ(Root()->m_pSites.GetTail()->m_sFileKey, CString(u"{AB}"));
}

// Starts with the state file in the device's root folder and none in the data folder. It is loaded
// from there and moved, and the test goes on with the moved file.
TEST_F(StateFile, FailedSaveKeepsTheOldFileAndARootCopyMovesIn) {
    Bytes file;
    file.Header(u"Brisvane", 0, u"*", {})
        .Site(u"n", kKey)
        .Text(u"Old root")
        .Dword(0)
        .Dword(0)
        .Site(u"g", kKey);
    WriteDeviceFile(u"\\Sorrelin.vrs", file.data);
    ASSERT_TRUE(LoadFresh());
    EXPECT_EQ(Root()->m_sName, CString(u"Old root"));
    EXPECT_EQ(GetFileAttributes(u"\\Sorrelin.vrs"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadDeviceFile(StatePath()), file.data);

    ASSERT_TRUE(CreateDirectory(StatePath() + u".tmp", nullptr)); // the twin cannot be written
    AddGroup(Root(), u"New");
    // The new state goes to a twin first, so a failure there leaves the stored file untouched, as
    // the next line checks.
    EXPECT_FALSE(RSSManager.SaveState());
    EXPECT_EQ(ReadDeviceFile(StatePath()), file.data);

    // After the reset the manager holds an empty tree that came from no file; saving it would
    // replace the user's feeds.
    ResetManager(); // never loaded: nothing is written over the file
    EXPECT_FALSE(RSSManager.SaveState());
}

// With no state file the two built-in sites are set up from fixed values. One has a starter file
// here and the other does not, which shows both outcomes.
TEST_F(StateFile, BuiltInSitesStartFromTheirStarterFiles) {
    WriteDeviceFile(Options.RSS.strDataPath + u"\\Brisvane.dat", Fixture("rss20.xml"));
    EXPECT_FALSE(RSSManager.LoadState());
    // Taken after LoadState, which sets these sites up.
    const CRSSSite& news = *RSSManager.m_pNewsSite;
    EXPECT_EQ(news.m_sFeedURL, CString(u"http://www.brisvane.example/Brisvane/xml/Brisvane.xml"));
    EXPECT_EQ(news.m_sName, CString(u"Harbour Notes")); // opened, it takes the feed's title
    EXPECT_EQ(news.m_sFileName, CString(u"Brisvane.xml"));
    EXPECT_EQ(news.m_nInterval, 3u);
    EXPECT_TRUE(news.m_bOpen);
    EXPECT_EQ(news.m_pItems.GetCount(), 3);
    const CRSSSite& guide = *RSSManager.m_pGuideSite;
    EXPECT_EQ(guide.m_sFeedURL, CString(u"http://www.brisvane.example/Brisvane/xml/BrisvaneGuide.xml"));
    EXPECT_EQ(guide.m_sName, CString(u"Online User Manual"));
    EXPECT_EQ(guide.m_nInterval, 0u);
    EXPECT_TRUE(guide.m_pItems.IsEmpty()); // no starter file: nothing until the first fetch
    // Set even though nothing has been fetched for this site.
    EXPECT_FALSE(guide.m_sLastDownload.IsEmpty());
}

// ToggleSort sorts with the stored direction and flips it afterwards. It also flips whether sites
// come first, and turns to the items when a site is open.
TEST_F(StateFile, SortCommandsFlipTheDirectionAfterUsingIt) {
    for (LPCTSTR name : {u"b", u"a", u"c"})
        AddSite(Root(), name);
    // Joins the names from head to tail, so the order can be compared as one short string.
    auto names = [] {
        std::string out;
        for (POSITION pos = Root()->m_pSites.GetHeadPosition(); pos;)
            out += platform::ToUtf8(Root()->m_pSites.GetNext(pos)->m_sName);
        return out;
    };
    // The direction of column 0 is still the default 1. The first call sorts Z to A and leaves 0;
    // the second sorts A to Z and leaves 1, which the sort of the items then uses.
    RSSManager.m_nSortColumn = 0;
    RSSManager.ToggleSort();
    EXPECT_EQ(names(), "cba"); // direction 1 first: Z to A
    EXPECT_FALSE(RSSManager.m_bSitesFirst);
    RSSManager.ToggleSort();
    EXPECT_EQ(names(), "abc");
    EXPECT_TRUE(RSSManager.m_bSitesFirst);
    EXPECT_EQ(RSSManager.GetSortCaption(), CString(u"Name"));

    // With a site open its items are sorted instead.
    CRSSSite* site = Root()->m_pSites.GetHead();
    // Added in rising order, so y at the head shows that direction 1 was used.
    for (LPCTSTR title : {u"x", u"y"}) {
        auto* item = new CRSSItem(site);
        item->m_sTitle = title;
        site->m_pItems.AddTail(item);
    }
    RSSManager.m_pCurrentSite = site;
    RSSManager.m_bSiteOpen = TRUE;
    RSSManager.ToggleSort();
    EXPECT_EQ(site->m_pItems.GetHead()->m_sTitle, CString(u"y"));
    // The sites keep their order, because this call sorted the open site's items.
    EXPECT_EQ(names(), "abc");

    const std::pair<DWORD, const char16_t*> captions[] = {
        {1, u"Date"}, {2, u"Update"}, {3, u"Author"}, {4, u"Read"}, {5, u""}};
    for (const auto& [column, caption] : captions) {
        RSSManager.m_nSortColumn = column;
        EXPECT_EQ(RSSManager.GetSortCaption(), CString(caption));
    }
    // The loop above left the column at 5, the one with an empty caption.
    RSSManager.ToggleSort(); // a column beyond the five changes no order
    EXPECT_EQ(names(), "abc");
}

// A feed file opened from the device becomes a site of the current group, with its items in
// memory. The three attempts after it must add nothing.
TEST_F(StateFile, LocalFeedFilesBecomeSitesOfTheCurrentGroup) {
    CRSSGroup* group = AddGroup(Root(), u"Imports");
    // Bears the title of the feed in the file, so the imported site has to take the counter.
    AddSite(group, u"Harbour Notes");
    RSSManager.m_pCurrentGroup = group;
    WriteDeviceFile(u"\\notes.xml", Fixture("rss20.xml"));
    ASSERT_TRUE(RSSManager.OpenXmlFile(u"\\notes.xml", FALSE));
    const CRSSSite* site = group->m_pSites.GetTail();
    EXPECT_EQ(site->m_sName, CString(u"Harbour Notes1"));
    EXPECT_EQ(site->m_nFormat, feedRss20);
    EXPECT_EQ(site->m_pItems.GetCount(), 3);
    // The site has no address to reload from, and no news file was written to the cache for it.
    EXPECT_TRUE(site->m_sFeedURL.IsEmpty());
    EXPECT_EQ(GetFileAttributes(site->m_sNewsFile), INVALID_FILE_ATTRIBUTES);

    EXPECT_FALSE(RSSManager.OpenXmlFile(u"\\notes.xml", TRUE)); // a search result takes only OPML
    // Well formed and a feed by its root element, but its channel is empty.
    WriteDeviceFile(u"\\empty.xml", "<rss version=\"2.0\"><channel></channel></rss>");
    EXPECT_FALSE(RSSManager.OpenXmlFile(u"\\empty.xml", FALSE));
    EXPECT_FALSE(RSSManager.OpenXmlFile(u"\\missing.xml", FALSE));
    EXPECT_NE(testsupport::LogTextUtf8().find("Attempting to open XML file: \\missing.xml  has failed."),
              std::string::npos);
    // The site made at the start and the one import that worked; the refused files left no
    // half-made site behind.
    EXPECT_EQ(group->m_pSites.GetCount(), 2);
}

} // namespace
