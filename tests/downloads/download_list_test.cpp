// The download list: adding from links and torrent files, finding, counting,
// ordering, the pass over the list, loading, and the Delete list.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bittorrent/SHA1.h"
#include "downloads/DownloadGroup.h"
#include "downloads/TeskURL.h"
#include "platform/core/time.h"
#include "platform/registry/registry.h"
#include "rss/RSSManager.h"
#include "tests/downloads/download_fixture.h"
#include "tests/support/run_tool.h"

using namespace downloadtest;
using testsupport::RunTool;
using testsupport::ShellQuote;

namespace {

// Drives the global download list through links, torrent files and registry entries, then checks
// what the list, its groups, the log and the device's files hold. The fixture prepares the default
// groups, builds real torrents with an external tool and looks into the registry behind the Delete
// list. The tests share global state (Downloads, DownloadGroups, Options, RSSManager), so each
// sets the limits it depends on before adding anything. Order matters within a test: counts,
// cookies and list orders further down build on the downloads added above them.
class DownloadListTest : public DownloadTest {
protected:
    DownloadListTest() {
        SetOption(Options.General.Transinterval, 0);
        // The groups must exist before a test adds a download, because later checks look for it in
        // the group that GetAllGroup() returns.
        DownloadGroups.CreateDefaults();
    }

    // A torrent of one file of size bytes made by mktorrent, as the device
    // path of the ".torrent" file.
    CString MakeTorrentFile(const std::string& name, size_t size) {
        // Written through the host's file system below the device root, so that the code under
        // test sees the same file as \in\name.
        const std::filesystem::path folder = device.root() / "in";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name) << std::string(size, 'x');
        const std::string torrent = name + ".torrent";
        // The option -l 15 asks for pieces of 2^15 = 32768 bytes: a file of 40000 bytes gives two
        // pieces, one of 1000 bytes a single short one.
        const auto tool =
            RunTool("mktorrent -l 15 -a http://tracker.test/announce -o " + ShellQuote(folder / torrent) +
                    " " + ShellQuote(folder / name) + " > /dev/null");
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to
        // return a path. A failed tool is reported here, and the caller's own checks then fail
        // too.
        EXPECT_EQ(tool.exitCode, 0);
        // Widens the name byte by byte, which is right for ASCII names alone.
        return CString(u"\\in\\") + CString(std::u16string(torrent.begin(), torrent.end()));
    }
    // Gives a freshly parsed torrent whose ownership the caller hands on to a CTeskURL. Each link
    // in a test therefore needs a call of its own, even for the same file.
    static std::unique_ptr<CBTInfo> LoadTorrent(const CString& path) {
        auto torrent = std::make_unique<CBTInfo>();
        EXPECT_TRUE(torrent->LoadFile(path));
        return torrent;
    }
    // Listed paths are the names of values under the Delete key, so a lookup by name is enough. A
    // key that does not exist yet counts as an empty list.
    static bool OnDeleteList(const CString& path) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Corvessa\\Brisvane\\Delete", 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return false;
        // With null for type, data and size the query asks solely whether the value exists.
        const bool found = RegQueryValueEx(key, path, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(key);
        return found;
    }
};

TEST_F(DownloadListTest, APlainLinkIsAddedOnceWhateverItsCase) {
    // The extension in capitals still selects the torrent action, and the query "?x=1" stays in
    // the URL but is left out of the name.
    CTeskURL link(u"http://files.test/dir/Movie.TORRENT?x=1");
    EXPECT_EQ(link.m_sName, u"Movie.TORRENT");
    EXPECT_EQ(link.m_nPostAction, CDownload::postTorrent);
    EXPECT_EQ(link.m_nPort, 0);
    CDownload* download = Downloads.AddFromLink(&link);
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->m_bAccelerated);
    // The link names a torrent file, but the download is still a plain one that fetches that file.
    // It is also merely queued: adding it does not start it.
    EXPECT_FALSE(download->m_bTorrent || download->m_bExpanded || download->IsTrying());
    EXPECT_EQ(download->m_sURL, u"http://files.test/dir/Movie.TORRENT?x=1");
    EXPECT_EQ(download->m_sDisplayName, u"Movie.TORRENT");
    EXPECT_EQ(download->m_nPostAction, CDownload::postTorrent);
    EXPECT_FALSE(download->IsSizeKnown());
    EXPECT_TRUE(DownloadGroups.GetAllGroup()->Contains(download));
    EXPECT_TRUE(Logged(u"Added \"Movie.TORRENT\" to download queue with 1 peer(s)."));
    EXPECT_TRUE(Downloads.m_bStatus);
    EXPECT_EQ(Downloads.m_sStatus, u"Added to queue.");
    EXPECT_TRUE(Network.IsEnabled());

    // Scheme, host and path differ from the first link in case alone, so the listed download comes
    // back and the count stays 1.
    CTeskURL again(u"HTTP://FILES.TEST/dir/movie.torrent?x=1");
    EXPECT_EQ(Downloads.AddFromLink(&again), download);
    EXPECT_TRUE(Logged(u"Movie.TORRENT has already in the download list, add sources."));
    EXPECT_EQ(Downloads.GetCount(), 1u);

    // The name search.php says nothing of OPML; the action comes from adding the address as a
    // feed. This is the second entry in the final count of 2.
    EXPECT_EQ(Downloads.AddFeedUrl(u"http://dir.test/search.php?q=news")->m_nPostAction, CDownload::postOpml);
    EXPECT_EQ(CTeskURL::GetPostAction(u"list.OPML"), CDownload::postOpml);
    // The last extension decides, so .opml in the middle of a name has no effect.
    EXPECT_EQ(CTeskURL::GetPostAction(u"a.opml.torrent"), CDownload::postTorrent);
    EXPECT_EQ(CTeskURL::GetPostAction(u"page.htm"), CDownload::postNone);

    // Links of other kinds are refused.
    for (DWORD kind : {static_cast<DWORD>(CTeskURL::kindNone), DWORD{3}}) {
        // The address is a usable one, which leaves the kind as the reason for the refusal.
        CTeskURL odd(u"http://files.test/other.bin");
        odd.m_nKind = kind;
        EXPECT_EQ(Downloads.AddFromLink(&odd), nullptr);
    }
    EXPECT_EQ(Downloads.AddFromLink(nullptr), nullptr);
    EXPECT_EQ(Downloads.GetCount(), 2u);
}

TEST_F(DownloadListTest, ALinkWithAKnownHashGivesItsSourcesToTheListedDownload) {
    CDownload* listed = AddHttp(u"file.bin");
    listed->m_bSHA1 = TRUE;
    for (int i = 0; i < 20; ++i)
        listed->m_pSHA1[i] = static_cast<BYTE>(i + 1);
    // Two sources in one text, split at the comma: an address with the hash in it and a bare host
    // with a port. Both end up on the listed download, hence the count of 2 below.
    CTeskURL link(u"http://1.2.3.4/uri-res/N2R?" + HashToBase32(listed->m_pSHA1, TRUE) + u", 5.6.7.8:6346");
    // With the URL flag off and the SHA-1 flag on, the hash is what ties this link to the listed
    // download, whose own URL is a different one.
    link.m_bURL = FALSE;
    link.m_bSHA1 = TRUE;
    std::copy_n(listed->m_pSHA1, 20, link.m_pSHA1);
    EXPECT_EQ(Downloads.AddFromLink(&link), listed);
    EXPECT_EQ(listed->GetSourceCount(), 2u);
    EXPECT_EQ(Downloads.GetCount(), 1u);
}

TEST_F(DownloadListTest, TorrentFilesBecomeTorrentDownloadsOnce) {
    // Room for four trying torrents: data.bin takes the first slot, the three started near the end
    // take the others, and late.bin finds none.
    SetOption(Options.Torrent.DLIMIT, 4);
    const CString path = MakeTorrentFile("data.bin", 40000);
    CDownload* download = Downloads.AddTorrentFile(path);
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->m_bTorrent && download->m_pTorrent.m_bValid && download->IsShared());
    EXPECT_FALSE(download->m_bAccelerated);
    EXPECT_EQ(download->m_sDisplayName, u"data.bin");
    EXPECT_EQ(download->m_nSize, 40000u);
    // Unlike a plain link, a torrent file starts trying as soon as it is added, provided a slot is
    // free.
    EXPECT_TRUE(download->IsTrying());
    EXPECT_TRUE(Logged(u"Added \"data.bin\" to download queue with 0 peer(s)."));
    EXPECT_TRUE(Network.IsEnabled());
    EXPECT_EQ(Downloads.FindByInfoHash(download->m_pBTH), download);

    // The same torrent again, or with a content SHA-1 the list does not know,
    // is the listed download.
    EXPECT_EQ(Downloads.AddTorrentFile(path), download);
    // The info hash settles what counts as the same torrent. The unknown SHA-1 set here must not
    // lead to a second entry.
    CTeskURL hashed(LoadTorrent(path));
    hashed.m_bSHA1 = TRUE;
    hashed.m_pSHA1[0] = 0x55;
    EXPECT_EQ(Downloads.AddFromLink(&hashed), download);
    EXPECT_EQ(Downloads.GetCount(), 1u);

    // Not a torrent.
    WriteAll(u"\\in\\bad.torrent", Bytes{'d', 'e'});
    EXPECT_EQ(Downloads.AddTorrentFile(u"\\in\\bad.torrent"), nullptr);
    EXPECT_TRUE(Logged(u"\\in\\bad.torrent does not seem to be a valid torrent file."));
    EXPECT_EQ(Downloads.AddTorrentFile(u"\\in\\missing.torrent"), nullptr);

    // With four torrents trying, a new one is listed but waits.
    for (int i = 0; i < 3; ++i)
        AddTorrent()->StartTrying();
    CDownload* waiting = Downloads.AddTorrentFile(MakeTorrentFile("late.bin", 1000));
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->IsTrying());
    // One from data.bin, three from the loop and the waiting one make 5; the failed files and the
    // repeats added nothing.
    EXPECT_EQ(Downloads.GetCount(), 5u);
}

TEST_F(DownloadListTest, ATorrentLinkOfTheSourcesKindNeedsASource) {
    const CString path = MakeTorrentFile("peers.bin", 1000);
    CTeskURL empty(LoadTorrent(path));
    empty.m_nKind = CTeskURL::kindSources;
    // The port "0x" is no number, so the address yields no source. A link of this kind is then
    // refused outright and leaves no entry behind, although its torrent is valid.
    empty.m_sURL = u"http://10.0.0.1:0x/";
    EXPECT_EQ(Downloads.AddFromLink(&empty), nullptr);
    EXPECT_EQ(Downloads.GetCount(), 0u);

    CTeskURL withPeer(LoadTorrent(path));
    withPeer.m_nKind = CTeskURL::kindSources;
    withPeer.m_sURL = u"btc://1.2.3.4:6881//" + HashToBase32(withPeer.m_pBTH) + u"/";
    CDownload* download = Downloads.AddFromLink(&withPeer);
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->GetSourceCount(), 1u);
    EXPECT_TRUE(download->m_pTorrent.m_bValid);
    EXPECT_TRUE(Logged(u"Added \"peers.bin\" to download queue with 1 peer(s)."));
}

TEST_F(DownloadListTest, DownloadsAreFoundByHashIdAndLink) {
    CDownload* http = AddHttp(u"a.bin");
    http->m_bSHA1 = TRUE;
    http->m_pSHA1[0] = 7;
    http->m_bShared = FALSE;
    CDownload* torrent = AddTorrent();
    // The initializer fills the other 19 bytes with zeros, matching the download above, where just
    // the first byte was set.
    BYTE sha1[20] = {7};
    EXPECT_EQ(Downloads.FindBySHA1(sha1), http);
    // Shared-only asks for a shared download with data.
    EXPECT_EQ(Downloads.FindBySHA1(sha1, TRUE), nullptr);
    http->m_bShared = TRUE;
    // Being shared is not enough while the download has no data; one received byte, written below,
    // makes the difference.
    EXPECT_EQ(Downloads.FindBySHA1(sha1, TRUE), nullptr);
    ASSERT_TRUE(http->OpenFile());
    ASSERT_TRUE(http->WriteReceivedData(0, "x", 1));
    EXPECT_EQ(Downloads.FindBySHA1(sha1, TRUE), http);
    // The torrent passes the shared-only search by info hash although the test has written no data
    // for it.
    EXPECT_EQ(Downloads.FindByInfoHash(torrent->m_pBTH, TRUE), torrent);
    EXPECT_EQ(Downloads.FindByInfoHash(sha1), nullptr);
    EXPECT_EQ(Downloads.FindBySerialId(torrent->m_nSerID), torrent);
    // No download has the serial id 0, so looking for it finds nothing.
    EXPECT_EQ(Downloads.FindBySerialId(0), nullptr);
    EXPECT_EQ(Downloads.FindByURL(u"HTTP://FILES.TEST/A.BIN"), http);
    // A torrent's empty link matches no empty text.
    EXPECT_EQ(Downloads.FindByURL(u""), nullptr);
    EXPECT_EQ(Downloads.FindByURL(nullptr), nullptr);
}

TEST_F(DownloadListTest, TheListIsReorderedSelectedCountedAndCleared) {
    CDownload* a = AddHttp(u"a");
    CDownload* b = AddHttp(u"b");
    CDownload* c = AddHttp(u"c");
    // The groups' cookie counts changes of the order. A refused move leaves it alone and a
    // successful one adds 1, so it stands at +2 after two moves and at +4 after four.
    DWORD cookie = DownloadGroups.GetCookie();
    EXPECT_FALSE(Downloads.MoveInList(a, -1));
    EXPECT_FALSE(Downloads.MoveInList(c, 1));
    EXPECT_EQ(DownloadGroups.GetCookie(), cookie);
    EXPECT_TRUE(Downloads.MoveInList(a, 1));
    EXPECT_EQ(ListOrder(), u"b a c ");
    // Just the sign of the distance counts: -5 moves c one place up, from "b a c" to "b c a", and
    // not to the head.
    EXPECT_TRUE(Downloads.MoveInList(c, -5));
    EXPECT_EQ(ListOrder(), u"b c a ");
    EXPECT_EQ(DownloadGroups.GetCookie(), cookie + 2);
    EXPECT_FALSE(Downloads.MoveBefore(a, a));
    EXPECT_TRUE(Downloads.MoveBefore(a, b));
    EXPECT_EQ(ListOrder(), u"a b c ");
    // Null stands for the end of the list, so "a b c" becomes "b c a".
    EXPECT_TRUE(Downloads.MoveBefore(a, nullptr));
    EXPECT_EQ(ListOrder(), u"b c a ");
    EXPECT_EQ(DownloadGroups.GetCookie(), cookie + 4);

    b->m_bSelected = TRUE;
    Downloads.InvertSelection();
    EXPECT_TRUE(!b->m_bSelected && a->m_bSelected && c->m_bSelected);
    Downloads.SelectAll();
    EXPECT_TRUE(a->m_bSelected && b->m_bSelected && c->m_bSelected);

    // Active: neither moving nor paused, with a source that is not push-only.
    AddSource(a, u"http://1.2.3.4/a");
    AddSource(b, u"http://1.2.3.4/b")->m_bPushOnly = TRUE;
    AddSource(c, u"http://1.2.3.4/c");
    c->m_bPaused = TRUE;
    // Counts a alone: the source of b is push-only and c is paused.
    EXPECT_EQ(Downloads.GetCount(TRUE), 1u);

    // Pausing all skips what is completed; removing completed ones keeps seeds.
    b->m_bComplete = TRUE;
    Downloads.PauseAll();
    EXPECT_TRUE(a->IsPaused());
    EXPECT_FALSE(b->IsPaused());
    CDownload* seed = AddTorrent();
    seed->m_bComplete = seed->m_bSeeding = TRUE;
    a->m_bComplete = TRUE;
    Downloads.RemoveCompleted();
    // Of four downloads a and b are completed and leave. The seed stays although it is complete,
    // and c stays because it is paused, not finished.
    EXPECT_EQ(Downloads.GetCount(), 2u);
    EXPECT_EQ(Downloads.FindBySerialId(seed->m_nSerID), seed);
    EXPECT_EQ(Downloads.FindBySerialId(c->m_nSerID), c);
}

TEST_F(DownloadListTest, APassRunsEachDownloadOnceAndSavesTheGroups) {
    SetOption(Options.Downloads.MaxFiles, 5);
    SetOption(Options.General.ToolTipTime, 3000);
    CDownload* idle = AddHttp(u"idle");
    CDownload* pausing = AddHttp(u"pausing");
    pausing->m_bPauseRequested = TRUE;
    // The tick is taken before the pass, so that the message's age can later be set to an exact
    // value.
    const DWORD start = GetTickCount();
    Downloads.m_bStatus = TRUE;
    Downloads.m_tStatus = start;
    Downloads.RunAll();
    // The step ran once and the download took a free slot; the pause request
    // was the other's whole turn.
    EXPECT_TRUE(idle->IsTrying());
    // The download carries the cookie of the pass that ran it, which is how a pass can tell whom
    // it has already served.
    EXPECT_EQ(idle->m_nRunCookie, Downloads.m_nRunCookie);
    EXPECT_TRUE(pausing->IsPaused());
    EXPECT_FALSE(pausing->IsTrying());
    EXPECT_TRUE(Downloads.m_bStatus);
    // Adding the downloads changed the groups, so the pass wrote their file.
    EXPECT_TRUE(Exists(CDownloadGroups::GetFilePath()));
    EXPECT_TRUE(Downloads.m_bAllowMoreDownloads && Downloads.m_bAllowMoreTransfers);

    // The status message goes once its time is up.
    platform::SetTickCountForTesting(start + 3001);
    // Removed so that its absence after the second pass proves that nothing was written.
    DeleteFile(CDownloadGroups::GetFilePath());
    // A limit of 0 leaves no room for even one transfer, so the pass has to clear
    // m_bAllowMoreTransfers.
    SetOption(Options.Downloads.MaxTransfers, 0);
    Downloads.RunAll();
    EXPECT_FALSE(Downloads.m_bStatus);
    EXPECT_TRUE(Downloads.m_sStatus.IsEmpty());
    EXPECT_FALSE(Downloads.m_bAllowMoreTransfers);
    // Nothing changed in the groups: no file is written.
    EXPECT_FALSE(Exists(CDownloadGroups::GetFilePath()));
}

TEST_F(DownloadListTest, LoadingTakesTheOrderAndGroupsOfTheGroupsFile) {
    CDownload* first = AddHttp(u"first");
    CDownload* second = AddHttp(u"second");
    CDownloadGroup* mine = DownloadGroups.Add(u"Mine");
    mine->Add(first);
    // Gives the list an order other than the one of adding, so the check after loading shows that
    // the order came from the groups file.
    Downloads.MoveBefore(first, nullptr);
    ASSERT_TRUE(first->SaveState() && second->SaveState());
    ASSERT_TRUE(DownloadGroups.SaveGroups(TRUE));
    // Deletes the objects directly and not through Remove(), which would also delete the state
    // files that LoadAll() is about to read.
    while (!Downloads.m_pList.IsEmpty())
        delete Downloads.m_pList.RemoveHead();
    DownloadGroups.Clear();

    Downloads.LoadAll();
    EXPECT_EQ(ListOrder(), u"second first ");
    // The old pointer went with Clear(). The group is looked up again by name, and its download is
    // compared by name too, since loading makes new objects.
    mine = nullptr;
    for (POSITION pos = DownloadGroups.m_pList.GetHeadPosition(); pos;) {
        CDownloadGroup* group = DownloadGroups.m_pList.GetNext(pos);
        if (group->m_sName == u"Mine")
            mine = group;
    }
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->m_pDownloads.GetCount(), 1);
    EXPECT_EQ(mine->m_pDownloads.GetHead()->m_sDisplayName, u"first");
    EXPECT_EQ(DownloadGroups.GetAllGroup()->m_pDownloads.GetCount(), 2);
}

TEST_F(DownloadListTest, TheDeleteListKeepsWhatCannotBeDeletedYet) {
    WriteAll(u"\\Temp\\locked.bin", Bytes(4, 1));
    WriteAll(u"\\Temp\\free.bin", Bytes(4, 1));
    // The third path, gone.bin, is never created: an entry with nothing left to delete has to
    // leave the list as well.
    for (LPCTSTR path : {u"\\Temp\\locked.bin", u"\\Temp\\free.bin", u"\\Temp\\gone.bin"})
        CDownloads::AddPendingDelete(path);
    {
        // Holds the file without sharing until the block ends, so the first purge cannot delete it
        // and has to keep its entry. The second purge runs after the handle is closed.
        CFile locked(u"\\Temp\\locked.bin", CFile::modeRead | CFile::shareExclusive);
        CDownloads::PurgePendingDeletes();
        EXPECT_TRUE(Exists(u"\\Temp\\locked.bin"));
        EXPECT_TRUE(OnDeleteList(u"\\Temp\\locked.bin"));
        EXPECT_FALSE(Exists(u"\\Temp\\free.bin"));
        EXPECT_FALSE(OnDeleteList(u"\\Temp\\free.bin"));
        EXPECT_FALSE(OnDeleteList(u"\\Temp\\gone.bin"));
    }
    CDownloads::PurgePendingDeletes();
    EXPECT_FALSE(Exists(u"\\Temp\\locked.bin"));
    EXPECT_FALSE(OnDeleteList(u"\\Temp\\locked.bin"));
    // A file made again under a listed name takes it off the list.
    CDownloads::AddPendingDelete(u"\\Temp\\again.bin");
    CDownloads::RemovePendingDelete(u"\\Temp\\again.bin");
    EXPECT_FALSE(OnDeleteList(u"\\Temp\\again.bin"));
}

} // namespace

// A finished link does what its name asked for, and is then gone: a torrent
// file becomes a torrent download, a feed-directory answer is imported as a
// search result.
TEST_F(DownloadListTest, AFinishedLinkRunsItsPostAction) {
    const CString torrentFile = MakeTorrentFile("data.bin", 1000);
    CDownload* fetched = AddHttp(u"data.bin.torrent", 10);
    fetched->m_nPostAction = CDownloadWithAccelerator::postTorrent;
    {
        // The result of a move is handled with the transfers lock held; the block releases it
        // before the list is examined.
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        fetched->HandleMoveResult(TRUE, torrentFile);
    }
    // The fetched link has left the list and the torrent has come in, so the count is 1 and the
    // pointer fetched must not be used again.
    ASSERT_EQ(Downloads.GetCount(), 1u);
    EXPECT_TRUE(Downloads.m_pList.GetHead()->m_bTorrent);
    EXPECT_EQ(Downloads.m_pList.GetHead()->m_sDisplayName, u"data.bin");

    // The feed tree is global. It is emptied first so that the single group counted below can only
    // be the imported answer, and again at the end for the tests that follow.
    RSSManager.m_pRoot->DeleteChildren();
    RSSManager.m_pCurrentGroup = RSSManager.m_pRoot.get();
    const std::string opml = "<?xml version=\"1.0\"?><opml version=\"1.0\"><body>"
                             "<outline text=\"Seed Report\" xmlUrl=\"http://search.test/seed.xml\"/>"
                             "</body></opml>";
    WriteAll(u"\\Done\\answer", Bytes(opml.begin(), opml.end()));
    CDownload* answer = AddHttp(u"answer", 10);
    answer->m_nPostAction = CDownloadWithAccelerator::postOpml;
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        answer->HandleMoveResult(TRUE, u"\\Done\\answer");
    }
    // The one left is the torrent from the first half; the answer's own entry is gone.
    EXPECT_EQ(Downloads.GetCount(), 1u);
    EXPECT_FALSE(Exists(u"\\Done\\answer"));
    // The file is kept, now with the extension that its name lacked.
    EXPECT_TRUE(Exists(u"\\Done\\answer.opml"));
    ASSERT_EQ(RSSManager.m_pRoot->m_pGroups.GetCount(), 1);
    const CRSSGroup* result = RSSManager.m_pRoot->m_pGroups.GetHead();
    EXPECT_EQ(result->m_sName, u"Search Result");
    EXPECT_EQ(result->m_pSites.GetCount(), 1);
    RSSManager.m_pRoot->DeleteChildren();
}
