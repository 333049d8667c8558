// A site's news file and read list: taking a download into place, opening
// and closing, the read keys and their file, and sorting the items.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/XMLElement.h"
#include "platform/core/utf8.h"
#include "rss/RSSItem.h"
#include "rss/RSSSite.h"
#include "tests/rss/feed_device.h"

namespace {

// Folders count as existing too, because GetFileAttributes answers for them as well.
bool Exists(const CString& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// Holds one site outside the feed tree, with helpers to fill its item list and to read it back in
// order.
class SiteNews : public FeedDevice {
protected:
    // The pointers are those in the site's list at this moment. Closing the site empties that list
    // and sorting reorders it, so tests call this again after either.
    std::vector<CRSSItem*> Items() const {
        std::vector<CRSSItem*> items;
        for (POSITION pos = site.m_pItems.GetHeadPosition(); pos;)
            items.push_back(site.m_pItems.GetNext(pos));
        return items;
    }
    // Converted to UTF-8 so that a failed comparison prints readable titles.
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const CRSSItem* item : Items())
            titles.push_back(platform::ToUtf8(item->m_sTitle));
        return titles;
    }
    // The item is made with new and handed to the site's list at its end, so the order of calls is
    // the order before sorting.
    CRSSItem* AddItem(LPCTSTR title, LPCTSTR description = u"") {
        auto* item = new CRSSItem(&site);
        item->m_sTitle = title;
        item->m_sDescription = description;
        site.m_pItems.AddTail(item);
        return item;
    }

    CRSSSite site{nullptr};
};

// A read key is the length of the description in decimal followed by the title. Two items that
// agree in both share a key and count once.
TEST_F(SiteNews, ReadKeysAreOnePerTitleAndDescriptionLength) {
    CRSSItem* hello = AddItem(u"Hello");
    CRSSItem* twin = AddItem(u"Hello");
    // A description of 120 characters gives "120Hello", so this item stays apart from the two with
    // the key "0Hello".
    CRSSItem* longer = AddItem(u"Hello", std::u16string(120, u'x').c_str());
    EXPECT_EQ(hello->GetReadKey(), CString(u"0Hello"));
    EXPECT_EQ(longer->GetReadKey(), CString(u"120Hello"));

    // The second call finds "0Hello" already listed: the twin is flagged as read, but neither the
    // list nor the count grows.
    hello->MarkRead();
    twin->MarkRead();
    EXPECT_TRUE(twin->m_bRead);
    EXPECT_EQ(site.m_pReadKeys.GetSize(), 1);
    EXPECT_EQ(site.m_nReadCount, 1u);
    EXPECT_TRUE(site.IsReadKey(u"0HELLO")); // compared as names

    // Rebuilt, the keys are those of the read items present.
    site.m_pReadKeys.Add(u"7Gone");
    // The flags are set directly, without MarkRead, so the list is out of step with them until it
    // is rebuilt.
    longer->m_bRead = TRUE;
    hello->m_bRead = FALSE;
    // "7Gone" has no item and is dropped. "0Hello" stays although hello is now unread, because its
    // twin is still read. The keys follow the order of the items.
    site.RebuildReadList();
    ASSERT_EQ(site.m_pReadKeys.GetSize(), 2);
    EXPECT_EQ(site.m_pReadKeys[0], CString(u"0Hello"));
    EXPECT_EQ(site.m_pReadKeys[1], CString(u"120Hello"));
    EXPECT_EQ(site.GetReadCount(), 2u);
}

// Compares the saved file byte by byte, loads it into a second site, then tries a cut file, an
// absurd count and no file.
TEST_F(SiteNews, ReadListFileRoundTrip) {
    site.m_pReadKeys.Add(u"0Hello");
    site.m_pReadKeys.Add(u"12\x00E9t\x00E9");
    ASSERT_TRUE(site.SaveReadList());
    const std::string bytes = ReadDeviceFile(site.m_sReadList);
    // A count of 2 in four bytes, low byte first, then each key as a marker, its length in
    // characters and its UTF-16 text: 6 characters in 12 bytes and 5 in 10. The explicit sizes are
    // needed because the literals contain zero bytes. "1\0" and "2\0" are separate because \0
    // followed by 2 would be read as one octal escape.
    const std::string expected = std::string("\x02\0\0\0", 4) + "\xFF\xFE\xFF\x06" +
                                 std::string("0\0H\0e\0l\0l\0o\0", 12) + "\xFF\xFE\xFF\x05" +
                                 std::string("1\0"
                                             "2\0"
                                             "\xE9\0t\0\xE9\0",
                                             10);
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(Exists(site.m_sReadList + u".tmp"));

    // A second site with an empty list, so that what it holds can come from the file alone.
    CRSSSite again(nullptr);
    again.m_sReadList = site.m_sReadList;
    ASSERT_TRUE(again.LoadReadList());
    ASSERT_EQ(again.m_pReadKeys.GetSize(), 2);
    EXPECT_EQ(again.m_pReadKeys[1], CString(u"12\x00E9t\x00E9"));

    // Cut inside the second key: the first stays read, the load fails.
    WriteDeviceFile(again.m_sReadList, expected.substr(0, expected.size() - 3));
    // Emptied by hand, so the counts below belong to this load. The file now ends after 31 of its
    // 34 bytes, with 7 of the second key's 10 text bytes left.
    again.m_pReadKeys.RemoveAll();
    EXPECT_FALSE(again.LoadReadList());
    ASSERT_EQ(again.m_pReadKeys.GetSize(), 1);
    EXPECT_EQ(again.m_pReadKeys[0], CString(u"0Hello"));
    // A count far beyond the file ends at the file's end, not in an allocation.
    WriteDeviceFile(again.m_sReadList, std::string("\xFF\xFF\xFF\xFF", 4) + "\x01" + "k");
    again.m_pReadKeys.RemoveAll();
    EXPECT_FALSE(again.LoadReadList());
    // The one key present, "k" in the single-byte form with its length of 1, is still taken before
    // the data runs out.
    EXPECT_EQ(again.m_pReadKeys.GetSize(), 1);
    DeleteFile(again.m_sReadList);
    EXPECT_FALSE(again.LoadReadList());
}

TEST_F(SiteNews, FailedSaveKeepsTheOldReadList) {
    site.m_pReadKeys.Add(u"0Old");
    ASSERT_TRUE(site.SaveReadList());
    const std::string before = ReadDeviceFile(site.m_sReadList);
    // The twin cannot be written where a folder stands in its place.
    ASSERT_TRUE(CreateDirectory(site.m_sReadList + u".tmp", nullptr));
    // Without this change in memory a save that did go through would write the same bytes, and the
    // comparison below would prove nothing.
    site.m_pReadKeys.Add(u"0New");
    EXPECT_FALSE(site.SaveReadList());
    EXPECT_EQ(ReadDeviceFile(site.m_sReadList), before);
}

// HasNewsFile does more than answer: it moves a finished download into place, removes an empty
// news file and resets the counts when there is no news. The steps below depend on the files the
// earlier ones left.
TEST_F(SiteNews, DownloadsTakeThePlaceOfTheNewsFile) {
    const std::string feed = Fixture("rss20.xml");
    // A stale count, which must drop to 0 once the site is found to have no news.
    site.m_nItemCount = 5;
    EXPECT_FALSE(site.HasNewsFile()); // nothing yet
    EXPECT_EQ(site.m_nItemCount, 0u);

    WriteDeviceFile(site.m_sDownloadFile, ""); // an empty download is never taken
    EXPECT_FALSE(site.HasNewsFile());
    EXPECT_TRUE(Exists(site.m_sDownloadFile));

    WriteDeviceFile(site.m_sDownloadFile, feed);
    EXPECT_TRUE(site.HasNewsFile());
    EXPECT_FALSE(Exists(site.m_sDownloadFile));
    EXPECT_EQ(ReadDeviceFile(site.m_sNewsFile), feed);

    // While a news file is in place a new download waits in the Temp folder.
    WriteDeviceFile(site.m_sDownloadFile, "<rss version=\"2.0\"/>");
    EXPECT_TRUE(site.HasNewsFile());
    // The waiting download has different content, so a file replaced by mistake would show here.
    EXPECT_EQ(ReadDeviceFile(site.m_sNewsFile), feed);
    EXPECT_TRUE(Exists(site.m_sDownloadFile));

    // Removed so that nothing stands ready to take the empty news file's place.
    DeleteFile(site.m_sDownloadFile);
    WriteDeviceFile(site.m_sNewsFile, ""); // an empty news file goes
    site.m_nReadCount = 3;
    EXPECT_FALSE(site.HasNewsFile());
    EXPECT_FALSE(Exists(site.m_sNewsFile));
    EXPECT_EQ(site.m_nReadCount, 0u);
}

// Closing saves the read keys and frees the items; opening parses the news file again and marks
// the items whose keys were saved.
TEST_F(SiteNews, OpeningAndClosingKeepTheReadItems) {
    WriteDeviceFile(site.m_sNewsFile, Fixture("rss20.xml"));
    ASSERT_TRUE(site.Open(TRUE));
    EXPECT_TRUE(site.m_bOpen);
    ASSERT_EQ(Items().size(), 3u);
    EXPECT_EQ(site.GetItemCount(), 3u);
    // The middle of three, so that a mark landing on the wrong item after the next opening is
    // noticed.
    Items()[1]->MarkRead();
    ASSERT_TRUE(site.Open(FALSE));
    EXPECT_FALSE(site.m_bOpen);
    EXPECT_TRUE(site.m_pItems.IsEmpty());
    EXPECT_TRUE(site.m_pReadKeys.IsEmpty());

    ASSERT_TRUE(site.Open(TRUE));
    std::vector<bool> read;
    for (const CRSSItem* item : Items())
        read.push_back(item->m_bRead);
    EXPECT_EQ(read, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(site.GetReadCount(), 1u);

    // Closing with nothing read leaves the file: its keys mark the items again later.
    Items()[1]->m_bRead = FALSE;
    // The item's flag has just been cleared, so nothing counts as read when the site closes. The
    // file must still hold the key from the earlier closing, and the last line finds the item read
    // again.
    const std::string keys = ReadDeviceFile(site.m_sReadList);
    ASSERT_TRUE(site.Open(FALSE));
    EXPECT_EQ(ReadDeviceFile(site.m_sReadList), keys);
    ASSERT_TRUE(site.Open(TRUE));
    EXPECT_TRUE(Items()[1]->m_bRead);
}

// The first file breaks off inside its elements; the second is well formed but is no feed. Each
// has its own log line, and neither may cost the site the items it already has.
TEST_F(SiteNews, NewsFilesThatDoNotReadAreLoggedAndKept) {
    struct {
        const char* bytes;
        const char* line;
    } const cases[] = {
        {"<rss version=\"2.0\"><channel>", "Attempting to open XML file: %s  has failed."},
        {"<html><body>Not a feed</body></html>", "Quillane can not identify format of this file:%s."},
    };
    AddItem(u"Earlier");
    for (const auto& c : cases) {
        WriteDeviceFile(site.m_sNewsFile, c.bytes);
        EXPECT_FALSE(site.Open(TRUE));
        std::string line = c.line;
        // Puts the path where the log line has its placeholder; the 2 is the length of %s.
        line.replace(line.find("%s"), 2, platform::ToUtf8(site.m_sNewsFile));
        EXPECT_NE(testsupport::LogTextUtf8().find(line), std::string::npos) << line;
        EXPECT_TRUE(Exists(site.m_sNewsFile));
        EXPECT_EQ(Titles(), std::vector<std::string>{"Earlier"});
    }
}

// Adds the items in the order b, A, c and sorts them by one column after another. Each sort starts
// from the order the last one left, so the expectations cannot be moved around freely.
TEST_F(SiteNews, SortingItemsByColumn) {
    CRSSItem* b = AddItem(u"b");
    CRSSItem* a = AddItem(u"A");
    CRSSItem* c = AddItem(u"c");
    b->m_sDate = u"2004-01-02";
    // Written in another date form than the others. Compared as text, "Thu" would come after
    // "2004" and make this the newest; compared as a time, it is the oldest.
    a->m_sDate = u"Thu, 01 Jan 2004 12:00:00 GMT";
    c->m_sDate = u"2004-01-03";
    b->m_sAuthor = u"Zed";
    a->m_sAuthor = u"Yves";
    c->m_sAuthor = u"Xan";
    a->m_bRead = TRUE;

    // Column 2 has nothing to sort items by, so they stay as added.
    site.SortItems(2, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "A", "c"}));
    site.SortItems(1, 0); // newest first
    EXPECT_EQ(Titles(), (std::vector<std::string>{"c", "b", "A"}));
    site.SortItems(1, 1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "b", "c"}));
    site.SortItems(0, 1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"c", "b", "A"}));
    // Xan, Yves and Zed belong to c, A and b.
    site.SortItems(3, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"c", "A", "b"}));
    // Only A is read, so it goes last, while c and b keep the order the sort by author gave them.
    site.SortItems(4, 0); // unread first, the order of equals kept
    EXPECT_EQ(Titles(), (std::vector<std::string>{"c", "b", "A"}));
    site.SortItems(4, 1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "c", "b"}));
    // The exchange is by item, not by position: A and b change places around c.
    EXPECT_TRUE(site.SwapItems(a, b));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "c", "A"}));
}

TEST_F(SiteNews, EnclosureDefaults) {
    CRSSEnclosure enclosure;
    EXPECT_EQ(enclosure.m_sURL, CString(u"?"));
    EXPECT_EQ(enclosure.m_sType, CString(u"?"));
    EXPECT_EQ(enclosure.m_sLength, CString(u"0"));
    // An element of another name is passed over, even though it has a url, and the defaults stay.
    std::unique_ptr<CXMLElement> other(CXMLElement::FromString(u"<media url=\"https://m.example/\"/>"));
    enclosure.FromElement(other.get());
    EXPECT_EQ(enclosure.m_sURL, CString(u"?"));
    // href serves where url is absent. Once an enclosure is read, the attributes it lacks become
    // empty and do not keep "?" or "0".
    std::unique_ptr<CXMLElement> bare(CXMLElement::FromString(u"<enclosure href=\"https://m.example/a\"/>"));
    enclosure.FromElement(bare.get());
    EXPECT_EQ(enclosure.m_sURL, CString(u"https://m.example/a"));
    EXPECT_EQ(enclosure.m_sType, CString(u""));
    EXPECT_EQ(enclosure.m_sLength, CString(u""));
}

} // namespace
