// A download's sources: adding them from links and lists, duplicates, the
// retry back-off after failures, ordering, counting and dropping.
#include <string>

#include "bittorrent/SHA1.h"
#include "downloads/SourceLink.h"
#include "net/Network.h"
#include "platform/core/filetime.h"
#include "platform/core/time.h"
#include "platform/core/utf8.h"
#include "tests/downloads/download_fixture.h"

using namespace downloadtest;

namespace {

// The tests put sources into a download through AddUrlSource, AddPeerSource, AddUrlList or
// AddSource and then read the outcome from the list between m_pSourceFirst and m_pSourceLast, so
// they rely on the order in which sources are appended. Failures are played by calling OnFailure
// directly, and the waits it sets are read from m_tAttempt against the tick count. A source
// dropped as bad is checked twice: it is gone from the list, and its link is refused when added
// again.
class DownloadSourcesTest : public DownloadTest {
protected:
    // A download whose SHA-1 is the bytes 1 to 20.
    CDownload* AddHashed() {
        CDownload* download = AddDownload();
        download->m_bSHA1 = TRUE;
        for (int i = 0; i < 20; ++i)
            download->m_pSHA1[i] = static_cast<BYTE>(i + 1);
        return download;
    }
    static CString Url(int host) {
        CString url;
        url.Format(u"http://1.2.3.%i/f", host);
        return url;
    }
    // Adds HTTP sources 1.2.3.1 to 1.2.3.count.
    static void AddHosts(CDownload* download, int count) {
        // A failed ASSERT leaves this helper but not the test that called it, which would then go
        // on with fewer sources than it asked for.
        for (int i = 1; i <= count; ++i)
            ASSERT_TRUE(download->AddUrlSource(Url(i), FALSE));
    }
    // Each link is followed by a space, the last one too, so an expected text must end in a space
    // as well.
    static std::u16string Urls(const CDownload* download) {
        std::u16string urls;
        for (const CDownloadSource* s = download->m_pSourceFirst; s; s = s->m_pNext)
            urls += s->m_sURL.str() + u" ";
        return urls;
    }
    // inet_addr gives the address in network byte order, the form in which IN_ADDR holds it.
    static IN_ADDR Address(const char* dotted) {
        IN_ADDR address = {};
        address.s_addr = inet_addr(dotted);
        return address;
    }
};

TEST_F(DownloadSourcesTest, EachFailureDoublesTheWaitUpToAnHourThenADay) {
    // This is the first wait; the expected ones below are 60000 times 2 to the power of failures
    // minus one, until the hour caps them. The sixth gives 60000 * 32 = 1920000, and the seventh
    // would give 3840000, which is over 3600000.
    SetOption(Options.Downloads.RTD, 60000);
    // Just before the tick count wraps, so that the waits wrap with it.
    platform::SetTickCountForTesting(0xFFFFFFFFu - 100000);
    CDownload* download = AddDownload();
    AddHosts(download, 5);
    CDownloadSource* source = download->m_pSourceFirst;
    source->OnSuccess(); // it has delivered data: 40 failures are allowed
    EXPECT_TRUE(source->m_bReadContent);
    const DWORD hour = 3600000, day = 86400000;
    const struct {
        DWORD failure;
        DWORD wait;
    } expected[] = {{1, 60000}, {2, 120000}, {3, 240000}, {4, 480000}, {6, 1920000},
                    {7, hour},  {20, hour},  {21, day},   {39, day}};
    DWORD failure = 0;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.failure);
        // Brings the count to one short of the row's failure, so that the next call is the one
        // measured. Going from row 4 to row 6, the loop plays the fifth failure and the code below
        // the sixth.
        while (failure + 1 < e.failure) {
            source->OnFailure(FALSE);
            ++failure;
        }
        // With the time cleared, the value measured below must have been set by this failure and
        // cannot be left over from an earlier one.
        source->m_tAttempt = 0;
        const DWORD before = GetTickCount();
        source->OnFailure(FALSE);
        const DWORD after = GetTickCount();
        ++failure;
        EXPECT_EQ(source->m_nFailures, failure);
        // The clock may move during the call, so the wait is held between two readings: counted
        // from before it is at least the expected wait, counted from after at most. The unsigned
        // subtraction also holds over the wrap: 120000 added to 0xFFFFFFFF - 100000 gives 19999,
        // and the difference is 120000 again.
        EXPECT_GE(source->m_tAttempt - before, e.wait);
        EXPECT_LE(source->m_tAttempt - after, e.wait);
    }
    // A failure that is not counted leaves the count and keeps the later wait.
    source->m_tAttempt = GetTickCount() + 2 * day;
    source->OnFailure(TRUE);
    EXPECT_EQ(source->m_nFailures, 39u);
    // An ordinary wait is at most a day, so more than a day left shows that the two days set above
    // were not shortened.
    EXPECT_GT(source->m_tAttempt - GetTickCount(), day);
    // The fortieth failure drops it for good.
    source->OnFailure(FALSE);
    EXPECT_EQ(download->GetSourceCount(), 4u);
    // Dropping for good also means that the link is remembered: the same address cannot come back
    // as a new source.
    EXPECT_FALSE(download->AddUrlSource(Url(1), FALSE));
}

TEST_F(DownloadSourcesTest, TheLimitOfFailuresDependsOnDataAndTheNumberOfSources) {
    struct Case {
        const char* name;
        bool content;
        int sources;
        DWORD nd;
        DWORD dropsAt; // 0: never within 45 failures
    };
    // Without data the limit is 3 failures among 5 sources but 1 among 21. Having delivered data
    // raises it to 40 even among 21. With ND at 1 the source outlasts all 45 failures tried, five
    // more than the highest limit.
    const Case cases[] = {
        {"no data, few sources", false, 5, 0, 3},
        {"no data, many sources", false, 21, 0, 1},
        {"data", true, 21, 0, 40},
        {"never dropped", false, 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOption(Options.Downloads.ND, c.nd);
        CDownload* download = AddDownload();
        AddHosts(download, c.sources);
        CDownloadSource* source = download->m_pSourceFirst;
        // Set by hand instead of through OnSuccess, so that the two cases with 21 sources differ
        // in this flag alone.
        source->m_bReadContent = c.content;
        DWORD failures = 0;
        // The source is the first in the list, so a changed head means it was dropped. The test
        // compares the pointer without reading through it, which still works when the source no
        // longer exists.
        while (download->m_pSourceFirst == source && failures < 45) {
            const DWORD cookie = download->m_nCookie;
            source->OnFailure(FALSE);
            ++failures;
            // A failure must move the download's change counter whether the source is kept or
            // dropped, because saving compares that counter to find out what has changed.
            EXPECT_GT(download->m_nCookie, cookie);
        }
        const bool dropped = download->m_pSourceFirst != source;
        EXPECT_EQ(dropped ? failures : 0u, c.dropsAt);
        if (!dropped) {
            EXPECT_NE(source->m_tAttempt, 0u);
        }
        // A dropped source's link is refused from then on; a kept one's link
        // makes a new source in its place.
        EXPECT_EQ(download->AddUrlSource(Url(1), FALSE), !dropped);
        download->Remove();
    }
}

TEST_F(DownloadSourcesTest, ADuplicateReplacesAnIdleSourceButNeverAnHttpOneByAPeer) {
    CDownload* download = AddTorrent();
    const IN_ADDR address = Address("1.2.3.4");
    ASSERT_TRUE(download->AddPeerSource(nullptr, &address, 6881));
    // An arbitrary mark: finding it on the source that takes over proves that the wait was carried
    // across, so a replacement is not a way around the back-off.
    download->m_pSourceFirst->m_tAttempt = 12345;
    // An HTTP source at the same address and port takes the peer's place and its wait.
    ASSERT_TRUE(download->AddUrlSource(u"http://1.2.3.4:6881/f", FALSE));
    ASSERT_EQ(download->GetSourceCount(), 1u);
    EXPECT_EQ(download->m_pSourceFirst->m_nProtocol, CDownloadSource::kProtocolHTTP);
    EXPECT_EQ(download->m_pSourceFirst->m_tAttempt, 12345u);
    // A peer never replaces it.
    EXPECT_FALSE(download->AddPeerSource(nullptr, &address, 6881));
    EXPECT_EQ(download->m_pSourceFirst->m_nProtocol, CDownloadSource::kProtocolHTTP);

    // Peers are the same by their ids wherever they are.
    BYTE peer[20];
    for (int i = 0; i < 20; ++i)
        peer[i] = static_cast<BYTE>(0x40 + i);
    const IN_ADDR other = Address("5.6.7.8");
    ASSERT_TRUE(download->AddPeerSource(peer, &address, 7000));
    // The same id at another address and port replaces the first entry, so the count stays at two,
    // the HTTP source and this peer. The new entry stands last, with port 7001.
    ASSERT_TRUE(download->AddPeerSource(peer, &other, 7001));
    EXPECT_EQ(download->GetSourceCount(), 2u);
    EXPECT_EQ(download->m_pSourceLast->m_nPort, 7001);
    EXPECT_TRUE(download->m_pSourceLast->m_bGUID);
    EXPECT_EQ(download->m_pSourceLast->m_sServer, u"BitTorrent");
    // A peer's link is built from its address and port, then its own id and the torrent's hash,
    // both in Base32.
    EXPECT_EQ(download->m_pSourceLast->m_sURL,
              u"btc://5.6.7.8:7001/" + HashToBase32(peer) + u"/" + HashToBase32(download->m_pBTH) + u"/");

    // No address, or our own address, is no source; one that only connects
    // to us needs none.
    EXPECT_FALSE(download->AddSource(new CDownloadSource(download)));
    auto* push = new CDownloadSource(download);
    push->m_bPushOnly = TRUE;
    EXPECT_TRUE(download->AddSource(push));
    Network.SetOwnAddressText(u"9.9.9.9");
    SetOption(Options.Connection.bIOIP, 0);
    const IN_ADDR own = Address("9.9.9.9");
    EXPECT_FALSE(download->AddPeerSource(nullptr, &own, 6881));
    auto* behind = new CDownloadSource(download, u"http://9.9.9.9/f", FALSE, nullptr);
    behind->m_nServerPort = 80;
    behind->m_pServerAddress = inet_addr("5.5.5.5");
    EXPECT_TRUE(download->AddSource(behind));
    // The four are the HTTP source, the peer at port 7001, the push-only source and the one behind
    // the server; the refused ones left nothing in the list.
    EXPECT_EQ(download->GetSourceCount(), 4u);
}

TEST_F(DownloadSourcesTest, UrlSourcesAreCheckedBeforeTheyAreMade) {
    CDownload* download = AddHashed();
    // The fixture's download comes with a name; it is emptied here so that the checks also run on
    // a download that could still take one from a link.
    download->m_sDisplayName.Empty();
    EXPECT_FALSE(download->AddUrlSource(nullptr, FALSE));
    EXPECT_FALSE(download->AddUrlSource(u"", FALSE));
    EXPECT_FALSE(download->AddUrlSource(u"ftp://1.2.3.4/f", FALSE));
    // Another file's SHA-1 is refused, this file's accepted.
    BYTE other[20] = {9};
    EXPECT_FALSE(download->AddUrlSource(u"http://1.2.3.4/uri-res/N2R?" + HashToBase32(other, TRUE), FALSE));
    ASSERT_TRUE(download->AddUrlSource(
        u"@http://1.2.3.4/uri-res/N2R?" + HashToBase32(download->m_pSHA1, TRUE), FALSE));
    EXPECT_TRUE(download->m_pSourceFirst->m_bHashAuth);
    EXPECT_TRUE(download->m_pSourceFirst->m_bSHA1);
    // Eight characters reach just past the scheme, so this shows that the leading @ was taken off
    // before the link was stored.
    EXPECT_EQ(download->m_pSourceFirst->m_sURL.Left(8), u"http://1");
    // With the address check, neither reserved addresses nor ours.
    SetOption(Options.Connection.bILIP, 1);
    // The order matters: a link refused by the address check must not be remembered as bad, or the
    // second call, without the check, would fail too.
    for (LPCTSTR url : {u"http://10.0.0.1/f", u"http://127.0.0.1/f", u"http://192.168.1.5/f"}) {
        EXPECT_FALSE(download->AddUrlSource(url, TRUE));
        EXPECT_TRUE(download->AddUrlSource(url, FALSE));
    }
    EXPECT_TRUE(download->AddUrlSource(u"http://192.169.1.5/f", TRUE));

    // A download without a name takes the link's file name.
    const struct {
        const char16_t* url;
        const char16_t* name;
    } names[] = {
        {u"http://1.2.3.4/dir/a%20b.mp3?x=1", u"a b.mp3"},
        {u"http://1.2.3.4/", u"default.htm"},
        {u"http://1.2.3.4", u"default.htm"},
        {u"http://1.2.3.4/%2e%2e%5C%2e%2e%5Cboot.ini", u"..\\..\\boot.ini"},
    };
    // Each link gets a download of its own with an empty name. The query is cut off, escapes are
    // decoded, and a link without a file name gives default.htm. In the last one %2e and %5C
    // decode to dots and backslashes, which the display name keeps.
    for (const auto& n : names) {
        CDownload* named = AddDownload(u"");
        ASSERT_TRUE(named->AddUrlSource(n.url, FALSE));
        EXPECT_EQ(named->m_sDisplayName, n.name);
        // Whatever the link calls it, its files stay in the temporary folder.
        named->MakeLocalName();
        EXPECT_EQ(named->m_sLocalName.Left(6), u"\\Temp\\");
        // Searching from index 6 starts just after "\Temp\", and a negative result means no
        // further backslash. The separators decoded from the last link therefore do not reach the
        // local name.
        EXPECT_LT(named->m_sLocalName.Find(u'\\', 6), 0);
    }
}

TEST_F(DownloadSourcesTest, ListsTakeLinksStampsAndAddresses) {
    SetOption(Options.Connection.bILIP, 1);
    CDownload* download = AddHashed();
    const CString urn = HashToBase32(download->m_pSHA1, TRUE);
    // Four of the entries count. Quotes keep the comma inside the first link, and a stamp may
    // follow a link after a space. The rest are refused: a reserved address, ports 0 and 99999, a
    // missing port, a missing address, a host name, letters after the port and a blank entry.
    const int added = download->AddUrlList(u"\"http://1.2.3.1/a,b\", http://1.2.3.2/f 2004-01-01T12:00Z,"
                                           u"http://1.2.3.3/f 2999-01-01T12:00Z,  1.2.3.4:6346,"
                                           u"10.0.0.1:6346, 1.2.3.5:0, 1.2.3.5:99999, 1.2.3.5:, :6346,"
                                           u"host.test:6346, 1.2.3.6:6346x, ,",
                                           FALSE);
    EXPECT_EQ(added, 4);
    // A bare address and port becomes a link that asks that host for the download's own SHA-1,
    // which is why a list of addresses needs a hashed download.
    EXPECT_EQ(Urls(download),
              u"http://1.2.3.1/a,b http://1.2.3.2/f http://1.2.3.3/f http://1.2.3.4:6346/uri-res/N2R?" +
                  urn.str() + u" ");
    // A stamp in the past gives the last-seen time; one in the future does not.
    SYSTEMTIME time = {};
    FileTimeToSystemTime(&download->m_pSourceFirst->m_pNext->m_tLastSeen, &time);
    EXPECT_EQ(time.wYear, 2004);
    EXPECT_EQ(time.wHour, 12);
    FileTimeToSystemTime(&download->m_pSourceFirst->m_pNext->m_pNext->m_tLastSeen, &time);
    EXPECT_LT(time.wYear, 2999);
    EXPECT_TRUE(download->m_pSourceLast->m_bSHA1);

    // Reserved addresses are refused only while that setting is on.
    SetOption(Options.Connection.bILIP, 0);
    // The address refused in the list above is accepted now, so that refusal was not remembered
    // either.
    EXPECT_EQ(download->AddUrlList(u"10.0.0.1:6346", FALSE), 1);
    // A download without a SHA-1 takes no bare addresses.
    EXPECT_EQ(AddDownload()->AddUrlList(u"1.2.3.4:6346", FALSE), 0);
    EXPECT_EQ(download->AddUrlList(nullptr, FALSE), 0);
}

TEST_F(DownloadSourcesTest, SourcesSortByKeyAndCountByFilter) {
    CDownload* download = AddTorrent();
    AddHosts(download, 4);
    CDownloadSource* s[4] = {};
    int i = 0;
    for (CDownloadSource* source = download->m_pSourceFirst; source; source = source->m_pNext)
        s[i++] = source;
    // Keys 3, 1, 2, 1: each is put before the first whose key is not lower.
    const int keys[4] = {3, 1, 2, 1};
    // Sorted one at a time in this order, a later source goes ahead of an earlier one with the
    // same key. Source 4, with key 1, is put before source 2, also with key 1, which gives 4, 2,
    // 3, 1.
    for (i = 0; i < 4; ++i) {
        s[i]->m_nSortOrder = keys[i];
        download->SortSource(s[i]);
    }
    EXPECT_EQ(Urls(download),
              Url(4).str() + u" " + Url(2).str() + u" " + Url(3).str() + u" " + Url(1).str() + u" ");
    // TRUE moves a source to the front and FALSE to the end. The outer links of both ends must
    // then be null, or a walk in either direction would run past the list.
    download->MoveSource(s[0], TRUE);
    download->MoveSource(s[3], FALSE);
    EXPECT_EQ(download->m_pSourceFirst, s[0]);
    EXPECT_EQ(download->m_pSourceLast, s[3]);
    EXPECT_EQ(download->m_pSourceFirst->m_pPrev, nullptr);
    EXPECT_EQ(download->m_pSourceLast->m_pNext, nullptr);

    const DWORD now = GetTickCount();
    s[0]->m_bPushOnly = TRUE;
    s[1]->m_tAttempt = now + 3600000;
    s[2]->m_tAttempt = now + 600000;
    EXPECT_EQ(download->GetSourceCount(), 4u);
    // Either flag alone leaves out one source and both together two, so they leave out different
    // ones: the push-only source and the one waiting an hour. The one waiting ten minutes still
    // counts.
    EXPECT_EQ(download->GetSourceCount(TRUE), 3u);
    EXPECT_EQ(download->GetSourceCount(FALSE, TRUE), 3u);
    EXPECT_EQ(download->GetSourceCount(TRUE, TRUE), 2u);
    EXPECT_EQ(download->GetPeerSourceCount(), 0u);
    const IN_ADDR address = Address("5.6.7.8");
    download->AddPeerSource(nullptr, &address, 6881);
    EXPECT_EQ(download->GetPeerSourceCount(TRUE), 1u);
}

TEST_F(DownloadSourcesTest, SourcesOfACorruptRangeAreDroppedAndRefused) {
    CDownload* download = AddTorrent();
    AddHosts(download, 3);
    CDownloadSource* first = download->m_pSourceFirst;
    first->m_sServer = u"BitTorrent";
    first->AddReceivedRange(100, 100);
    EXPECT_TRUE(first->m_bReadContent);
    first->m_pNext->AddReceivedRange(0, 100); // ends where the bad range starts
    // Start and length: bytes 150 to 249. The first source sent 100 to 199 and overlaps, the
    // second sent 0 to 99 and does not, and the third sent nothing, so one is dropped.
    download->DropSourcesInRange(150, 100);
    EXPECT_EQ(download->GetSourceCount(), 2u);
    EXPECT_TRUE(
        Logged(u"Dropping source 1.2.3.1 (BitTorrent) for sending corrupted parts of \"movie\" (150-249)."));
    EXPECT_FALSE(download->AddUrlSource(Url(1), FALSE));
    // Bytes 100 to 149 begin right after the second source's last byte, 99. Touching is not
    // overlapping, so both remaining sources stay.
    download->DropSourcesInRange(100, 50);
    EXPECT_EQ(download->GetSourceCount(), 2u);
}

TEST_F(DownloadSourcesTest, SixSourcesGetSixColours) {
    CDownload* download = AddDownload();
    AddHosts(download, 7);
    int seen = 0;
    CDownloadSource* source = download->m_pSourceFirst;
    for (int i = 0; i < 6; ++i, source = source->m_pNext) {
        const int colour = source->GetColour();
        ASSERT_GE(colour, 0);
        ASSERT_LT(colour, 6);
        // One bit of seen stands for each colour from 0 to 5, so a bit that is already set means
        // two of the first six sources share a colour.
        EXPECT_FALSE(seen & (1 << colour));
        seen |= 1 << colour;
        // Asking again must give the same answer: a colour stays with its source once it has been
        // given.
        EXPECT_EQ(source->GetColour(), colour);
    }
    // With all six colours taken, the seventh source has to share one, so only the range is
    // checked.
    EXPECT_GE(source->GetColour(), 0);
    EXPECT_LT(source->GetColour(), 6);
}

} // namespace
