// The feed tree: unique names, deleting with files, the selection rule,
// reload intervals and due checks, fetch states and sorting.
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/core/utf8.h"
#include "platform/fs/folder.h"
#include "rss/RSSGroup.h"
#include "rss/RSSManager.h"
#include "rss/RSSSite.h"
#include "tests/rss/feed_device.h"

namespace {

// The helpers read a group's child lists in list order, so a comparison checks the order as well
// as the names. They see direct children only; a test that cares about a deeper level has to pass
// the deeper group.
class FeedTree : public FeedDevice {
protected:
    static std::vector<std::string> SiteNames(const CRSSGroup* group) {
        std::vector<std::string> names;
        // GetNext returns the record at pos and moves pos on. After the last record pos is null,
        // so an empty group gives an empty vector.
        for (POSITION pos = group->m_pSites.GetHeadPosition(); pos;)
            names.push_back(platform::ToUtf8(group->m_pSites.GetNext(pos)->m_sName.view()));
        return names;
    }
    static std::vector<std::string> GroupNames(const CRSSGroup* group) {
        std::vector<std::string> names;
        for (POSITION pos = group->m_pGroups.GetHeadPosition(); pos;)
            names.push_back(platform::ToUtf8(group->m_pGroups.GetNext(pos)->m_sName.view()));
        return names;
    }
    // Writes the site's three files.
    static void MakeFiles(const CRSSSite* site) {
        for (const CString& path : {site->m_sDownloadFile, site->m_sNewsFile, site->m_sReadList})
            WriteDeviceFile(path, "x");
    }
    // Gives 0 to 3: each comparison is a bool that adds 1 when the file exists.
    static int CountFiles(const CRSSSite* site) {
        int count = 0;
        for (const CString& path : {site->m_sDownloadFile, site->m_sNewsFile, site->m_sReadList})
            count += GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
        return count;
    }
};

// A clashing name gets 1, 2, 3 and so on appended in turn, and the earlier digits stay. "News"
// meets the group News and becomes "News1", meets the site News1 and becomes "News12", which is
// free. Groups and sites share one set of names, as a site gives way to a group here.
TEST_F(FeedTree, NamesAreMadeUniqueAmongTheChildren) {
    CRSSGroup* group = AddGroup(Root(), u"Feeds");
    AddGroup(group, u"News");
    AddSite(group, u"News1");
    CRSSSite* site = AddSite(group, u"News");
    EXPECT_EQ(site->m_sName, CString(u"News12"));
    // Names meet without case and width.
    EXPECT_EQ(AddSite(group, u"NEWS12")->m_sName, CString(u"NEWS121"));
    // Full-width "news" meets News, News1 and News12 in turn.
    EXPECT_EQ(AddGroup(group, u"\xFF4E\xFF45\xFF57\xFF53")->m_sName.Right(3), CString(u"123"));

    // The same record twice: refused, and its name stays.
    site->m_sName = u"Other";
    EXPECT_FALSE(group->AddSite(site));
    EXPECT_EQ(site->m_sName, CString(u"Other"));
    // The three are News1, the renamed Other and NEWS121; the refused second add left no extra
    // entry.
    EXPECT_EQ(group->m_pSites.GetCount(), 3);
    EXPECT_EQ(AddGroup(Root(), u"")->m_sName, CString(u"Brisvane"));
}

// Two records are marked but five go. Deleting Old takes its site A, the group Deeper and Deeper's
// site B, and the marked site C goes by itself. The live counters then fall by 3 sites and 2
// groups, which shows that the records were destroyed and not merely unlinked.
TEST_F(FeedTree, DeletingCheckedChildrenTakesTheirFilesOnly) {
    CRSSGroup* checkedGroup = AddGroup(Root(), u"Old");
    CRSSGroup* deep = AddGroup(checkedGroup, u"Deeper");
    CRSSSite* inGroup = AddSite(checkedGroup, u"A");
    CRSSSite* inDeep = AddSite(deep, u"B");
    CRSSSite* checkedSite = AddSite(Root(), u"C");
    CRSSSite* kept = AddSite(Root(), u"D");
    CRSSGroup* keptGroup = AddGroup(Root(), u"Kept");
    CRSSSite* keptInGroup = AddSite(keptGroup, u"E");
    for (CRSSSite* site : {inGroup, inDeep, checkedSite, kept, keptInGroup})
        MakeFiles(site);
    // The paths are copied first because the sites that hold them no longer exist after the
    // deletion. Each comes from a different site and is a different kind of file.
    const std::vector<CString> gone = {inGroup->m_sNewsFile, inDeep->m_sReadList,
                                       checkedSite->m_sDownloadFile};
    checkedGroup->m_bChecked = TRUE;
    checkedSite->m_bChecked = TRUE;
    const LONG sites = CRSSSite::GetLiveCount(), groups = CRSSGroup::GetLiveCount();

    // Only the marks count, not what lies below them: Deeper, A and B add nothing.
    EXPECT_EQ(RSSManager.CountChecked(), 2);
    RSSManager.DeleteChecked();
    EXPECT_EQ(CRSSSite::GetLiveCount(), sites - 3);
    EXPECT_EQ(CRSSGroup::GetLiveCount(), groups - 2);
    for (const CString& path : gone)
        EXPECT_EQ(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES) << platform::ToUtf8(path.view());
    EXPECT_EQ(CountFiles(kept), 3);
    EXPECT_EQ(CountFiles(keptInGroup), 3);
    EXPECT_EQ(SiteNames(Root()), std::vector<std::string>{"D"});
    EXPECT_EQ(GroupNames(Root()), std::vector<std::string>{"Kept"});
}

// A key has the shape {8-4-4-4-12}: 32 characters, 4 dashes and 2 braces make 38, with the dashes
// at 9, 14, 19 and 24. The three paths are built from it, so two sites with different keys never
// share a file.
TEST_F(FeedTree, FileKeysAndPaths) {
    CRSSSite first(nullptr), second(nullptr);
    const CString& key = first.m_sFileKey;
    ASSERT_EQ(key.GetLength(), 38);
    EXPECT_EQ(key[0], u'{');
    EXPECT_EQ(key[37], u'}');
    for (int dash : {9, 14, 19, 24})
        EXPECT_EQ(key[dash], u'-');
    EXPECT_NE(first.m_sFileKey, second.m_sFileKey);
    EXPECT_EQ(first.m_sNewsFile, CString(u"\\Brisvane\\Data\\Rss\\Cache\\") + key + u".vrnf");
    // The download has the same file name as the news file but lies in Temp, so both can exist
    // side by side.
    EXPECT_EQ(first.m_sDownloadFile, CString(u"\\Brisvane\\Data\\Rss\\Cache\\Temp\\") + key + u".vrnf");
    EXPECT_EQ(first.m_sReadList, CString(u"\\Brisvane\\Data\\Rss\\Cache\\") + key + u".dat");
    EXPECT_TRUE(first.m_pImage);
    EXPECT_FALSE(first.HasImage());
}

// With index 3 the time to live is read as minutes, and the result is never below 15 minutes in
// these cases, whether the text is small, negative or no number. The number's prefix sets its
// base: "0x3C" is 60 minutes, and "070" is octal 56, so 56 * 60000 = 3360000. Text after the
// digits is ignored. 99999999 minutes do not fit into 32 bits and give the largest DWORD instead
// of a wrapped value.
TEST_F(FeedTree, ReloadIntervalsWithTimeToLive) {
    struct {
        DWORD index;
        const char16_t* ttl;
        DWORD milliseconds;
    } const cases[] = {
        {0, u"", 60000},
        {1, u"", 60000},
        {2, u"", 300000},
        {5, u"", 3600000},
        {8, u"", 43200000},
        {9, u"", 86400000},
        {42, u"", 86400000},
        {3, u"60", 3600000},
        {3, u"5", 900000},
        {3, u"15", 900000},
        {3, u"soon", 900000},
        {3, u"0", 900000},
        {3, u"-90", 900000},
        {3, u"0x3C", 3600000},
        {3, u"070", 3360000},
        {3, u"90 min", 5400000},
        {3, u"99999999", 0xFFFFFFFF},
    };
    CRSSSite site(nullptr);
    for (const auto& c : cases) {
        site.m_nInterval = c.index;
        site.m_sTTL = c.ttl;
        EXPECT_EQ(site.GetInterval(), c.milliseconds) << c.index << " " << platform::ToUtf8(c.ttl);
    }
}

TEST_F(FeedTree, DueChecksRestartTheIntervalAcrossTheTickWrap) {
    // The clock is set before the site is made. The check 59 seconds later can only find the site
    // not due if its last check counts from this start.
    platform::SetTickCountForTesting(0xFFFFFFFF - 100000);
    CRSSSite site(nullptr);
    site.m_sTTL = u"1";
    EXPECT_FALSE(site.IsDue()); // manual, whatever the time to live
    site.m_nInterval = 1;       // a minute
    platform::SetTickCountForTesting(0xFFFFFFFF - 100000 + 59000);
    EXPECT_FALSE(site.IsDue());
    platform::SetTickCountForTesting(20000); // past the wrap: 120001 ms later
    EXPECT_TRUE(site.IsDue());
    EXPECT_FALSE(site.IsDue()); // found due, the interval starts again
    site.m_nInterval = 0;
    platform::SetTickCountForTesting(20000 + 600000);
    EXPECT_FALSE(site.IsDue());
}

// Follows two sites through queueing, cancelling, reloading and deletion. Queue puts a site at the
// head of the pending list, while Cancel changes only the site's own state and leaves the list
// alone.
TEST_F(FeedTree, FetchStatesAndThePendingList) {
    CRSSSite* first = AddSite(Root(), u"First");
    CRSSSite* second = AddSite(Root(), u"Second");
    first->Queue();
    second->Queue();
    first->Queue(); // already queued: stays where it is
    EXPECT_EQ(first->m_nStatus, CRSSSite::statusQueued);
    ASSERT_EQ(RSSManager.GetPendingCount(), 2);
    EXPECT_EQ(RSSManager.m_pPending.GetHead(), second); // the last queued is fetched first

    first->Cancel();
    EXPECT_EQ(first->m_nStatus, CRSSSite::statusIdle);
    EXPECT_TRUE(first->m_bCancel);
    EXPECT_EQ(RSSManager.GetPendingCount(), 2); // the pump drops it when it comes to it
    first->m_nRetries = 2;
    first->Reload();
    EXPECT_EQ(first->m_nRetries, 0u);
    EXPECT_FALSE(first->m_bCancel);
    EXPECT_EQ(first->m_nStatus, CRSSSite::statusQueued);

    // Cancel and ResetStatus act only on a site that is waiting or being fetched. These three
    // resting states must survive both calls, or the result of the last fetch would be lost.
    for (DWORD status : {CRSSSite::statusIdle, CRSSSite::statusFetched, CRSSSite::statusFailed}) {
        second->m_nStatus = status;
        second->Cancel();
        second->ResetStatus();
        EXPECT_EQ(second->m_nStatus, status);
    }
    second->m_nStatus = CRSSSite::statusFetching;
    second->ResetStatus();
    EXPECT_EQ(second->m_nStatus, CRSSSite::statusIdle);

    // A site that goes leaves every list, and is no longer the current site.
    RSSManager.AddDownloading(second);
    RSSManager.m_pCurrentSite = second;
    RSSManager.m_bSiteOpen = TRUE;
    second->m_bChecked = TRUE;
    RSSManager.DeleteChecked();
    // The record is already destroyed here. Find only compares the pointer's value, so nothing
    // reads through it.
    EXPECT_FALSE(RSSManager.m_pPending.Find(second));
    EXPECT_TRUE(RSSManager.m_pDownloading.IsEmpty());
    // With no site open the current site is the blank one, not null.
    EXPECT_EQ(RSSManager.m_pCurrentSite, RSSManager.m_pBlankSite.get());
    EXPECT_FALSE(RSSManager.m_bSiteOpen);
}

// Cancel on a group reaches its marked sites and everything below its marked groups. Below is not
// marked itself and is cancelled through Group, while Left has no mark and goes on fetching.
TEST_F(FeedTree, SelectionRuleForCancelAndDueReloads) {
    CRSSSite* picked = AddSite(Root(), u"Picked");
    CRSSSite* left = AddSite(Root(), u"Left");
    CRSSGroup* group = AddGroup(Root(), u"Group");
    CRSSSite* below = AddSite(group, u"Below");
    for (CRSSSite* site : {picked, left, below})
        site->m_nStatus = CRSSSite::statusFetching;
    picked->m_bChecked = TRUE;
    group->m_bChecked = TRUE;
    Root()->Cancel();
    EXPECT_EQ(picked->m_nStatus, CRSSSite::statusIdle);
    EXPECT_EQ(left->m_nStatus, CRSSSite::statusFetching);
    EXPECT_EQ(below->m_nStatus, CRSSSite::statusIdle); // everything below a checked group

    // Due reloads ignore the marks and reach the whole tree.
    platform::SetTickCountForTesting(1000);
    for (CRSSSite* site : {picked, left, below}) {
        site->m_nStatus = CRSSSite::statusIdle;
        site->m_nInterval = 1;
        site->m_tLastCheck = 1000;
    }
    // Left becomes the manual site, so it alone must stay idle although as much time has passed
    // for it as for the others.
    left->m_nInterval = 0;
    platform::SetTickCountForTesting(1000 + 60001);
    Root()->QueueDueSites();
    EXPECT_EQ(picked->m_nStatus, CRSSSite::statusQueued);
    EXPECT_EQ(left->m_nStatus, CRSSSite::statusIdle);
    EXPECT_EQ(below->m_nStatus, CRSSSite::statusQueued);
}

// The dates mix two notations on purpose. Compared as plain text, "Thu, ..." would come after both
// "2004-..." values, but Y sorts as the oldest, so the dates are compared as points in time.
TEST_F(FeedTree, SortingIsStableAndByColumn) {
    CRSSGroup* b = AddGroup(Root(), u"beta");
    AddGroup(Root(), u"Alpha");
    CRSSSite* x = AddSite(Root(), u"x");
    CRSSSite* y = AddSite(Root(), u"Y");
    CRSSSite* z = AddSite(Root(), u"z");
    x->m_sPublished = u"2004-01-02";
    y->m_sPublished = u"Thu, 01 Jan 2004 12:00:00 GMT";
    z->m_sPublished = u"2004-01-03";
    for (CRSSSite* site : {x, y, z})
        site->m_sLastDownload = u"Thursday, 1 Jan 2004 12:00:00";

    // Columns 3 and 4 do not reorder sites or groups, and in column 2 all three sites have the
    // same value. A sort that is not stable could show up here as a changed order.
    const std::vector<std::string> unsorted = {"x", "Y", "z"};
    for (int column : {3, 4, 2}) {
        for (int direction : {0, 1}) {
            Root()->Sort(column, direction);
            EXPECT_EQ(SiteNames(Root()), unsorted) << column << " " << direction;
            EXPECT_EQ(GroupNames(Root()), (std::vector<std::string>{"beta", "Alpha"}));
        }
    }
    // For sites, direction 0 on the date column puts the oldest first. CRSSSite::SortItems does
    // the opposite for items.
    Root()->Sort(1, 0);
    EXPECT_EQ(SiteNames(Root()), (std::vector<std::string>{"Y", "x", "z"}));
    Root()->Sort(1, 1);
    EXPECT_EQ(SiteNames(Root()), (std::vector<std::string>{"z", "x", "Y"}));
    Root()->Sort(0, 0);
    // Case is ignored; by character code "Y" would come before "x".
    EXPECT_EQ(SiteNames(Root()), (std::vector<std::string>{"x", "Y", "z"}));
    EXPECT_EQ(GroupNames(Root()), (std::vector<std::string>{"Alpha", "beta"}));
    Root()->Sort(0, 1);
    EXPECT_EQ(SiteNames(Root()), (std::vector<std::string>{"z", "Y", "x"}));

    EXPECT_TRUE(Root()->SwapSites(x, z));
    EXPECT_EQ(SiteNames(Root()), (std::vector<std::string>{"x", "Y", "z"}));
    CRSSSite stranger(nullptr);
    // Both records must be in the group's own list. A foreign record or a null is refused.
    EXPECT_FALSE(Root()->SwapSites(x, &stranger));
    EXPECT_FALSE(Root()->SwapGroups(b, nullptr));
}

} // namespace
