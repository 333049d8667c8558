// A download's transfers: how their states order the sources, their state
// texts, how a wanted range is cut into one request, how transfers are
// counted and limited per address, how closing settles the source, sources
// removed under a running transfer, and the paced start of new connections.
#include <set>
#include <string>
#include <vector>

#include "bittorrent/BTClients.h"
#include "bittorrent/DownloadTransferBT.h"
#include "bittorrent/SHA1.h"
#include "downloads/DownloadTransfer.h"
#include "net/Transfers.h"
#include "platform/core/time.h"
#include "tests/downloads/download_fixture.h"

using namespace downloadtest;

namespace {

// A transfer of a kind without a connection of its own, in a given state.
class TestTransfer : public CDownloadTransfer {
public:
    explicit TestTransfer(CDownloadSource* source, DWORD protocol = CDownloadSource::kProtocolHTTP)
        : CDownloadTransfer(source, protocol) {
        source->m_pTransfer = this;
    }
    BOOL StartConnection() override { return TRUE; }
};

IN_ADDR Address(const char* dotted) {
    IN_ADDR address = {};
    address.s_addr = inet_addr(dotted);
    return address;
}

class DownloadTransfersTest : public DownloadTest {
protected:
    // A source of each name, in list order, whose link is its name.
    static std::vector<CDownloadSource*> AddSources(CDownload* download, std::vector<std::u16string> names) {
        std::vector<CDownloadSource*> sources;
        for (const auto& name : names)
            sources.push_back(AddSource(download, name.c_str()));
        return sources;
    }
    static std::u16string Order(const CDownload* download) {
        std::u16string order;
        for (const CDownloadSource* s = download->m_pSourceFirst; s; s = s->m_pNext)
            order += s->m_sURL.str() + u" ";
        return order;
    }
    // A BitTorrent peer transfer without a connection, online and idle.
    static CDownloadTransferBT* IdlePeer(CDownloadSource* source, BOOL interested, BOOL choked) {
        source->m_nProtocol = CDownloadSource::kProtocolBT;
        auto* transfer = new CDownloadTransferBT(source, nullptr);
        source->m_pTransfer = transfer;
        transfer->m_bInterested = interested;
        transfer->m_bChoked = choked;
        transfer->SetState(CDownloadTransfer::dtsTorrent);
        return transfer;
    }
};

TEST_F(DownloadTransfersTest, TransferStatesOrderTheSourcesMostUsefulFirst) {
    SetOption(Options.Downloads.bSS, 1);
    CDownload* download = AddTorrent();
    auto s = AddSources(download, {u"C", u"Q3", u"U", u"D", u"N", u"Q2", u"R", u"I"});
    auto* connecting = new TestTransfer(s[0]);
    auto* queued3 = new TestTransfer(s[1]);
    auto* downloading = new TestTransfer(s[3]);
    auto* queued2 = new TestTransfer(s[5]);
    auto* requesting = new TestTransfer(s[6]);
    connecting->SetState(CDownloadTransfer::dtsConnecting);
    queued3->m_nQueuePos = 3;
    queued3->SetState(CDownloadTransfer::dtsQueued);
    IdlePeer(s[2], FALSE, TRUE);
    downloading->SetState(CDownloadTransfer::dtsDownloading);
    EXPECT_EQ(download->m_pSourceFirst, s[3]);
    queued2->m_nQueuePos = 2;
    queued2->SetState(CDownloadTransfer::dtsQueued);
    requesting->SetState(CDownloadTransfer::dtsRequesting);
    IdlePeer(s[7], TRUE, FALSE);
    // Downloading, then queued by position, requesting (an HTTP request
    // before a peer that would take one), peers we want nothing from,
    // connecting, and last the source without a transfer.
    EXPECT_EQ(Order(download), u"D Q2 Q3 R I U C N ");

    // A source whose transfer closes goes to the tail, unsorted.
    downloading->Close(CDownloadTransfer::closeKeep);
    EXPECT_EQ(Order(download), u"Q2 Q3 R I U C N D ");
    EXPECT_EQ(s[3]->m_nSortOrder, CDownloadSource::kUnsortedOrder);
    // A queue position past 10,000 counts as 10,000.
    queued3->m_nQueuePos = 20000;
    queued3->SetState(CDownloadTransfer::dtsQueued);
    queued2->m_nQueuePos = 10000;
    queued2->SetState(CDownloadTransfer::dtsQueued);
    EXPECT_EQ(s[5]->m_nSortOrder, s[1]->m_nSortOrder);

    // While the download is paused, states change and the order stays.
    download->m_bPaused = TRUE;
    connecting->SetState(CDownloadTransfer::dtsDownloading);
    EXPECT_EQ(connecting->m_nState, CDownloadTransfer::dtsDownloading);
    EXPECT_EQ(download->m_pSourceFirst->m_sURL, u"Q2");
    download->m_bPaused = FALSE;
    download->CloseTransfers();
}

TEST_F(DownloadTransfersTest, WithoutSortingOnlyDownloadingMovesASource) {
    SetOption(Options.Downloads.bSS, 0);
    CDownload* download = AddTorrent();
    auto s = AddSources(download, {u"A", u"B", u"C"});
    auto* transfer = new TestTransfer(s[1]);
    transfer->SetState(CDownloadTransfer::dtsConnecting);
    EXPECT_EQ(Order(download), u"A B C ");
    transfer->SetState(CDownloadTransfer::dtsDownloading);
    EXPECT_EQ(Order(download), u"B A C ");
    transfer->SetState(CDownloadTransfer::dtsDownloading);
    EXPECT_EQ(Order(download), u"B A C ");
    transfer->SetState(CDownloadTransfer::dtsRequesting);
    EXPECT_EQ(Order(download), u"A C B ");
    EXPECT_EQ(s[1]->m_nSortOrder, CDownloadSource::kUnsortedOrder);
    transfer->Close(CDownloadTransfer::closeKeep);
    EXPECT_EQ(Order(download), u"A C B ");
}

TEST_F(DownloadTransfersTest, StateTextsAndQueuePlaces) {
    CDownload* download = AddTorrent();
    auto* transfer = new TestTransfer(AddSource(download, u"A"));
    const struct {
        DWORD state, position, length;
        const char16_t* queue;
        const char16_t *longText, *shortText;
    } cases[] = {
        {0, 0, 0, u"", u"Unknown", u"Unknown"},
        {1, 0, 0, u"", u"Connecting", u"Connecting"},
        {2, 0, 0, u"", u"Requesting", u"Requesting"},
        {3, 0, 0, u"", u"Response", u"Response"},
        {4, 0, 0, u"", u"Downloading", u"Downloading"},
        {5, 0, 0, u"", u"Response", u"Response"},
        {7, 0, 0, u"", u"Hashset", u"Hashset"},
        {8, 0, 0, u"", u"Metadata", u"Metadata"},
        {9, 0, 0, u"", u"Busy", u"Busy"},
        {10, 0, 0, u"", u"Enqueue", u"Enqueue"},
        {12, 0, 0, u"", u"Unknown", u"Unknown"},
        {11, 4, 9, u"", u"Queued: 4 of 9", u"Q 4 of 9"},
        {11, 4, 0, u"", u"Queued: #4", u"Q #4"},
        {11, 4, 9, u"slow", u"Queued: slow: 4 of 9", u"Q 4 of 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        transfer->m_nState = c.state;
        transfer->m_nQueuePos = c.position;
        transfer->m_nQueueLen = c.length;
        transfer->m_sQueueName = c.queue;
        EXPECT_EQ(transfer->GetStateText(TRUE), c.longText);
        EXPECT_EQ(transfer->GetStateText(FALSE), c.shortText);
    }
    download->CloseTransfers();
}

TEST_F(DownloadTransfersTest, AWantedRangeIsCutToOneRequest) {
    SetOption(Options.Downloads.SZC, 524288);
    SetOption(Options.Downloads.SCT, 131072);
    struct Case {
        const char* name;
        QWORD offset, length, chunk;
        bool aligned, received, wholeRange, withPieces;
        DWORD sct;
        QWORD wantOffset, wantLength;
    };
    const Case cases[] = {
        {"the first chunk", 0, 2000000, 524288, false, true, false, false, 131072, 0, 524288},
        {"a chunk no larger than SZC", 0, 2000000, 1000000, false, true, false, false, 131072, 0, 524288},
        {"a chunk past 32 bits", 0, 1ull << 40, 1ull << 33, false, true, false, false, 131072, 0, 524288},
        {"nothing held yet: the first chunk", 1000, 2000000, 524288, false, true, false, false, 131072, 1000,
         524288},
        {"a short range stays", 0, 100000, 524288, false, true, false, false, 131072, 0, 100000},
        {"no chunk", 0, 2000000, 0, false, true, false, false, 131072, 0, 2000000},
        {"a whole-range source", 0, 2000000, 16384, false, true, true, false, 131072, 0, 2000000},
        {"one and a half pieces", 0, 2000000, 16384, true, true, false, true, 131072, 0, 393216},
        {"a new transfer's first request", 0, 2000000, 16384, true, false, false, true, 131072, 0, 131072},
        {"no first-request size", 0, 2000000, 16384, true, false, false, true, 0, 0, 393216},
        {"without pieces", 0, 2000000, 16384, true, true, false, false, 131072, 0, 16384},
    };
    CDownload* download = AddTorrent({2000000}, 262144);
    download->m_pPieceStates.assign(download->m_nPieceCount, 0);
    CDownload* plain = AddHttp(u"plain.bin", 1ull << 41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOption(Options.Downloads.SCT, c.sct);
        CDownload* owner = c.withPieces ? download : plain;
        auto* transfer = new TestTransfer(AddSource(owner, u"A"));
        transfer->m_nDownloaded = c.received ? 1 : 0;
        transfer->m_pSource->m_bWholeRange = c.wholeRange;
        QWORD offset = c.offset, length = c.length;
        transfer->ChunkRange(offset, length, c.chunk, c.aligned);
        EXPECT_EQ(offset, c.wantOffset);
        EXPECT_EQ(length, c.wantLength);
        owner->CloseTransfers();
    }
}

TEST_F(DownloadTransfersTest, ATransferJoiningADownloadUnderWayTakesARandomChunk) {
    SetOption(Options.Downloads.SZC, 524288);
    CDownload* download = AddHttp(u"big.bin", 3000000);
    ASSERT_TRUE(download->OpenFile());
    const Bytes data(10, 7);
    ASSERT_TRUE(download->WriteReceivedData(0, data.data(), data.size()));
    auto* transfer = new TestTransfer(AddSource(download, u"A"));
    transfer->m_nDownloaded = 1;
    srand(7);
    std::set<std::pair<QWORD, QWORD>> seen;
    for (int i = 0; i < 400 && seen.size() < 4; ++i) {
        QWORD offset = 1000, length = 2000000;
        transfer->ChunkRange(offset, length, 524288, FALSE);
        seen.insert({offset, length});
    }
    const std::set<std::pair<QWORD, QWORD>> chunks = {
        {1000, 524288}, {525288, 524288}, {1049576, 524288}, {1573864, 427136}};
    EXPECT_EQ(seen, chunks);
    // From the start of the file the first chunk is always taken.
    QWORD offset = 0, length = 2000000;
    transfer->ChunkRange(offset, length, 524288, FALSE);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(length, 524288u);
    download->CloseTransfers();
}

TEST_F(DownloadTransfersTest, TransfersAreCountedByClassAndAddress) {
    CDownload* download = AddTorrent();
    auto s = AddSources(download, {u"a", u"b", u"c", u"d", u"e", u"f"});
    const DWORD states[] = {CDownloadTransfer::dtsConnecting, CDownloadTransfer::dtsRequesting,
                            CDownloadTransfer::dtsDownloading, CDownloadTransfer::dtsQueued};
    for (int i = 0; i < 4; ++i) {
        auto* transfer = new TestTransfer(s[i]);
        transfer->SetState(states[i]);
        transfer->m_pHost.sin_addr = Address(i < 2 ? "1.2.3.4" : "5.6.7.8");
    }
    IdlePeer(s[4], TRUE, TRUE);
    IdlePeer(s[5], TRUE, FALSE);
    const IN_ADDR first = Address("1.2.3.4");
    const struct {
        int stateClass;
        DWORD count;
    } cases[] = {{CDownloadWithTransfers::countAll, 6},
                 {CDownloadWithTransfers::countActive, 4}, // not queued, not choked
                 {CDownloadWithTransfers::countPastConnecting, 5},
                 {CDownloadWithTransfers::countBusy, 4},
                 {static_cast<int>(CDownloadTransfer::dtsQueued), 1},
                 {static_cast<int>(CDownloadTransfer::dtsTorrent), 2}};
    for (const auto& c : cases)
        EXPECT_EQ(download->GetTransferCount(c.stateClass), c.count) << c.stateClass;
    EXPECT_EQ(download->GetTransferCount(CDownloadWithTransfers::countAll, &first), 2u);
    EXPECT_EQ(download->GetTransferCount(CDownloadWithTransfers::countBusy, &first), 1u);
    download->CloseTransfers();
    EXPECT_EQ(download->GetTransferCount(), 0u);
}

TEST_F(DownloadTransfersTest, TheMeasuredRateIsThatOfTheDownloadingTransfers) {
    CDownload* download = AddTorrent();
    auto s = AddSources(download, {u"a", u"b"});
    auto* downloading = new TestTransfer(s[0]);
    auto* requesting = new TestTransfer(s[1]);
    downloading->SetState(CDownloadTransfer::dtsDownloading);
    requesting->SetState(CDownloadTransfer::dtsRequesting);
    // 60,000 bytes each within the six seconds measured: 10,000 a second.
    downloading->m_mInput.Add(60000, GetTickCount());
    requesting->m_mInput.Add(60000, GetTickCount());
    EXPECT_EQ(download->GetMeasuredRate(), 10000u);
    requesting->SetState(CDownloadTransfer::dtsDownloading);
    EXPECT_EQ(download->GetMeasuredRate(), 20000u);
    download->CloseTransfers();
    EXPECT_EQ(download->GetMeasuredRate(), 0u);
}

TEST_F(DownloadTransfersTest, OneTransferPerAddressAcrossDownloads) {
    SetOption(Options.Downloads.MaxTransfers, 2);
    CDownload* first = AddTorrent();
    CDownload* second = AddTorrent();
    const IN_ADDR busy = Address("1.2.3.4"), free = Address("5.6.7.8");
    ASSERT_TRUE(first->AddPeerSource(nullptr, &busy, 6881));
    ASSERT_TRUE(second->AddPeerSource(nullptr, &busy, 7000));
    ASSERT_TRUE(second->AddPeerSource(nullptr, &free, 7000));
    CDownloadSource* other = second->m_pSourceFirst;
    EXPECT_TRUE(other->CanInitiate(FALSE, FALSE));
    auto* transfer = new TestTransfer(first->m_pSourceFirst);
    transfer->m_pHost.sin_addr = busy;
    // Another download's source at the same address waits, unless forced.
    EXPECT_FALSE(other->CanInitiate(FALSE, FALSE));
    EXPECT_TRUE(other->CanInitiate(FALSE, TRUE));
    EXPECT_TRUE(second->m_pSourceLast->CanInitiate(FALSE, FALSE));
    EXPECT_FALSE(Downloads.AllowMoreTransfersTo(&busy));
    // Without an address the limit is the number of transfers.
    EXPECT_TRUE(Downloads.AllowMoreTransfersTo(nullptr));
    new TestTransfer(second->m_pSourceLast);
    EXPECT_FALSE(Downloads.AllowMoreTransfersTo(nullptr));
    first->CloseTransfers();
    second->CloseTransfers();
    EXPECT_TRUE(other->CanInitiate(FALSE, FALSE));
}

TEST_F(DownloadTransfersTest, ClosingSettlesTheSource) {
    SetOption(Options.Downloads.ND, 0);
    CDownload* download = AddTorrent();
    auto s = AddSources(download, {u"http://1.2.3.1/f", u"http://1.2.3.2/f", u"http://1.2.3.3/f"});
    (new TestTransfer(s[0]))->Close(CDownloadTransfer::closeFailure);
    EXPECT_EQ(s[0]->m_nFailures, 1u);
    EXPECT_NE(s[0]->m_tAttempt, 0u);
    EXPECT_EQ(s[0]->m_pTransfer, nullptr);
    (new TestTransfer(s[1]))->Close(CDownloadTransfer::closeKeep);
    EXPECT_EQ(s[1]->m_nFailures, 0u);
    EXPECT_NE(s[1]->m_tAttempt, 0u);
    (new TestTransfer(s[2]))->Close(CDownloadTransfer::closeRemoval);
    EXPECT_EQ(download->GetSourceCount(), 2u);
    EXPECT_FALSE(download->AddUrlSource(u"http://1.2.3.3/f", FALSE));
    EXPECT_EQ(download->GetTransferCount(), 0u);
}

TEST_F(DownloadTransfersTest, SourcesRemovedUnderARunningTransfer) {
    CDownload* download = AddTorrent();
    // Removed without closing: the transfer runs on without a source.
    auto* kept = new TestTransfer(AddSource(download, u"http://1.2.3.1/f"));
    kept->m_pSource->Remove(FALSE, TRUE);
    EXPECT_EQ(kept->m_pSource, nullptr);
    kept->SetState(CDownloadTransfer::dtsDownloading);
    EXPECT_EQ(download->GetTransferCount(), 1u);
    // Removed with its transfer closed.
    new TestTransfer(AddSource(download, u"http://1.2.3.2/f"));
    download->m_pSourceFirst->Remove(TRUE, FALSE);
    EXPECT_EQ(download->GetTransferCount(), 1u);
    EXPECT_EQ(download->GetSourceCount(), 0u);
    // A failure detaches a transfer still attached.
    CDownloadSource* failing = AddSource(download, u"http://1.2.3.3/f");
    AddSource(download, u"http://1.2.3.4/f");
    auto* detached = new TestTransfer(failing);
    detached->SetState(CDownloadTransfer::dtsDownloading);
    failing->OnFailure(TRUE);
    EXPECT_EQ(failing->m_pTransfer, nullptr);
    EXPECT_EQ(detached->m_pSource, nullptr);
    EXPECT_EQ(detached->m_nState, CDownloadTransfer::dtsNull);
    // All sources cleared under running transfers.
    new TestTransfer(failing);
    download->ClearSources();
    for (CDownloadTransfer* t = download->m_pTransferFirst; t; t = t->m_pDlNext)
        EXPECT_EQ(t->m_pSource, nullptr);
    download->CloseTransfers();
    EXPECT_EQ(download->GetTransferCount(), 0u);
}

TEST_F(DownloadTransfersTest, ASourceDownloadingACorruptRangeIsDropped) {
    CDownload* download = AddTorrent();
    auto s = AddSources(download, {u"http://1.2.3.1/f", u"http://1.2.3.2/f"});
    auto* transfer = new TestTransfer(s[0]);
    transfer->m_nOffset = 16384;
    transfer->m_nLength = 16384;
    EXPECT_FALSE(s[0]->TouchesRange(20000, 100)); // not downloading yet
    transfer->SetState(CDownloadTransfer::dtsDownloading);
    EXPECT_TRUE(s[0]->TouchesRange(20000, 100));
    EXPECT_FALSE(s[0]->TouchesRange(0, 16384));
    EXPECT_FALSE(s[0]->TouchesRange(32768, 100));
    download->DropSourcesInRange(32767, 2);
    EXPECT_EQ(download->GetSourceCount(), 1u);
    EXPECT_EQ(download->GetTransferCount(), 0u);
    EXPECT_FALSE(download->AddUrlSource(u"http://1.2.3.1/f", FALSE));
    EXPECT_EQ(download->m_pSourceFirst, s[1]);
}

// New connections to BitTorrent sources on loopback, made under the transfers
// lock; every connection is closed and the Transfers thread stopped before the
// downloads go.
class StartConnectionTest : public DownloadTransfersTest {
protected:
    StartConnectionTest() : m_lock(&Transfers.m_pSection, TRUE) {
        WSADATA data;
        WSAStartup(WINSOCK_VERSION, &data);
    }
    ~StartConnectionTest() override {
        while (!Downloads.m_pList.IsEmpty()) {
            CDownload* download = Downloads.m_pList.RemoveHead();
            download->CloseTransfers();
            delete download;
        }
        m_lock.Unlock();
        Transfers.StopThread();
        {
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            BTClients.Clear();
        }
        for (SOCKET s : m_listeners)
            closesocket(s);
        WSACleanup();
    }
    // A peer source at address that listens, so that a connect to it starts.
    CDownloadSource* AddListeningPeer(CDownload* download, const char* dotted) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        SOCKADDR_IN address = {};
        address.sin_family = AF_INET;
        address.sin_addr = Address(dotted);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(s, 4), 0);
        int length = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        m_listeners.push_back(s);
        EXPECT_TRUE(download->AddPeerSource(nullptr, &address.sin_addr, ntohs(address.sin_port)));
        return download->m_pSourceLast;
    }

    CSingleLock m_lock;
    std::vector<SOCKET> m_listeners;
};

TEST_F(StartConnectionTest, SourcesAreTriedInListOrderAfterTheirWaits) {
    SetOption(Options.Downloads.ND, 0);
    const DWORD now = GetTickCount();
    CDownload* download = AddTorrent();
    // An HTTP source first: nothing connects to it, and it holds up nobody.
    ASSERT_TRUE(download->AddUrlSource(u"http://127.0.0.9/f", FALSE));
    CDownloadSource* waiting = AddListeningPeer(download, "127.0.0.2");
    waiting->m_tAttempt = now + 60000;
    CDownloadSource* retry = AddListeningPeer(download, "127.0.0.3");
    retry->m_tAttempt = now - 1000;
    CDownloadSource* fresh = AddListeningPeer(download, "127.0.0.4");
    // The same address as fresh: one transfer per address.
    CDownloadSource* sameHost = AddListeningPeer(download, "127.0.0.4");
    ASSERT_EQ(download->GetSourceCount(), 5u);

    // A source without a wait goes first, wherever it is.
    ASSERT_TRUE(download->StartNewConnection(now));
    ASSERT_NE(fresh->m_pTransfer, nullptr);
    EXPECT_EQ(fresh->m_pTransfer->m_nState, CDownloadTransfer::dtsConnecting);
    // Then one whose wait has ended.
    ASSERT_TRUE(download->StartNewConnection(now));
    EXPECT_NE(retry->m_pTransfer, nullptr);
    // The one still waiting, and the one at a busy address, are not tried.
    EXPECT_FALSE(download->StartNewConnection(now));
    EXPECT_EQ(waiting->m_pTransfer, nullptr);
    EXPECT_EQ(sameHost->m_pTransfer, nullptr);
    EXPECT_EQ(download->GetTransferCount(), 2u);
    // Its wait over, the waiting one is tried too.
    EXPECT_TRUE(download->StartNewConnection(now + 60000));
    EXPECT_NE(waiting->m_pTransfer, nullptr);

    // A peer that only connects to us is dropped once its wait ends.
    CDownloadSource* push = AddListeningPeer(download, "127.0.0.5");
    push->m_bPushOnly = TRUE;
    push->m_tAttempt = now - 1;
    EXPECT_FALSE(download->StartNewConnection(now + 60000));
    EXPECT_EQ(download->m_pSourceLast, sameHost);
}

TEST_F(StartConnectionTest, NewTransfersStartAtAControlledPace) {
    SetOption(Options.Downloads.CT, 250);
    SetOption(Options.Torrent.DLCLIMIT, 40);
    SetOption(Options.Downloads.MaxTransfers, 10);
    // Just before the tick count wraps.
    const DWORD start = 0xFFFFFFFFu - 100;
    platform::SetTickCountForTesting(start);
    Downloads.m_tLastConnect = start - 10000;
    Downloads.UpdateAllowances(FALSE);
    CDownload* first = AddTorrent();
    CDownload* second = AddTorrent();
    for (const char* dotted : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        AddListeningPeer(first, dotted);
    for (const char* dotted : {"127.0.0.6", "127.0.0.7", "127.0.0.8"})
        AddListeningPeer(second, dotted);
    // A download without any transfer leaves its first ones to its step.
    EXPECT_FALSE(first->StartNewTransfer(start));
    ASSERT_TRUE(first->StartNewConnection(start));
    ASSERT_TRUE(second->StartNewConnection(start));

    EXPECT_TRUE(first->StartNewTransfer(start + 200));
    EXPECT_EQ(first->GetTransferCount(), 2u);
    const DWORD started = Downloads.m_tLastConnect;
    EXPECT_LT(GetTickCount() - started, 60000u);
    // At most one start in 100 ms per download ...
    EXPECT_FALSE(first->StartNewTransfer(start + 250));
    // ... and, across the list, none within "Downloads.CT" of the last.
    EXPECT_FALSE(second->StartNewTransfer(started + 100));
    EXPECT_TRUE(second->StartNewTransfer(started + 2000));
    EXPECT_EQ(second->GetTransferCount(), 2u);

    // A torrent with more busy transfers than its limit starts none.
    SetOption(Options.Torrent.DLCLIMIT, 1);
    for (CDownloadTransfer* t = first->m_pTransferFirst; t; t = t->m_pDlNext)
        t->m_nState = CDownloadTransfer::dtsTorrent;
    EXPECT_FALSE(first->StartNewTransfer(started + 5000));
    SetOption(Options.Torrent.DLCLIMIT, 40);
    // Nor does one while the list allows no more transfers.
    SetOption(Options.Downloads.MaxTransfers, 4);
    Downloads.UpdateAllowances(FALSE);
    EXPECT_FALSE(first->StartNewTransfer(started + 7500));
    SetOption(Options.Downloads.MaxTransfers, 10);
    Downloads.UpdateAllowances(FALSE);
    EXPECT_TRUE(first->StartNewTransfer(started + 10000));
    EXPECT_EQ(first->GetTransferCount(), 3u);
}

TEST_F(StartConnectionTest, TheStepConnectsEveryDueSourceWithinTheAllowances) {
    SetOption(Options.Downloads.MaxTransfers, 10);
    SetOption(Options.Torrent.DLCLIMIT, 40);
    Downloads.UpdateAllowances(FALSE);
    const DWORD now = GetTickCount();
    CDownload* download = AddTorrent();
    download->StartTrying();
    CDownloadSource* fresh = AddListeningPeer(download, "127.0.0.2");
    CDownloadSource* retry = AddListeningPeer(download, "127.0.0.3");
    retry->m_tAttempt = now - 1000;
    CDownloadSource* waiting = AddListeningPeer(download, "127.0.0.4");
    waiting->m_tAttempt = now + 600000;
    CDownloadSource* push = AddListeningPeer(download, "127.0.0.5");
    push->m_bPushOnly = TRUE;
    // The same address as fresh: one transfer per address.
    CDownloadSource* sameHost = AddListeningPeer(download, "127.0.0.2");

    // Without the network service nothing connects.
    download->RunStep();
    EXPECT_EQ(download->GetTransferCount(), 0u);

    ASSERT_TRUE(Network.Connect());
    download->RunStep();
    EXPECT_EQ(download->GetTransferCount(), 2u);
    for (CDownloadSource* source : {fresh, retry}) {
        ASSERT_NE(source->m_pTransfer, nullptr);
        EXPECT_EQ(source->m_pTransfer->m_nState, CDownloadTransfer::dtsConnecting);
    }
    for (CDownloadSource* source : {waiting, push, sameHost})
        EXPECT_EQ(source->m_pTransfer, nullptr);
    // The next pass starts nothing twice.
    download->RunStep();
    EXPECT_EQ(download->GetTransferCount(), 2u);

    // New sources are connected only as far as the list allows.
    SetOption(Options.Downloads.MaxTransfers, 3);
    Downloads.UpdateAllowances(FALSE);
    for (const char* dotted : {"127.0.0.6", "127.0.0.7", "127.0.0.8"})
        AddListeningPeer(download, dotted);
    download->RunStep();
    EXPECT_EQ(download->GetTransferCount(), 3u);
    // And a torrent within its own limit.
    SetOption(Options.Downloads.MaxTransfers, 10);
    SetOption(Options.Torrent.DLCLIMIT, 4);
    Downloads.UpdateAllowances(FALSE);
    download->RunStep();
    EXPECT_EQ(download->GetTransferCount(), 4u);

    // A completed torrent that does not seed connects nothing.
    CDownload* done = AddTorrent();
    done->StartTrying();
    done->m_bComplete = TRUE;
    AddListeningPeer(done, "127.0.0.9");
    done->RunStep();
    EXPECT_EQ(done->GetTransferCount(), 0u);
}

TEST_F(DownloadTransfersTest, HostNamesAreLookedUpOnlyOutsideTheLock) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
    CDownload* download = AddTorrent();
    const CString hash = HashToBase32(download->m_pBTH);
    // A name nobody looked up gives no source: adding never looks one up.
    EXPECT_FALSE(download->AddUrlSource(u"btc://never-looked-up.invalid:6882//" + hash + u"/", FALSE));
    // A list's names are looked up beforehand; one that is found gives a source.
    const CString list = u"btc://LocalHost:6882//" + hash + u"/, http://unknown.invalid/f";
    CDownloadWithSources::LookUpHosts(list);
    EXPECT_EQ(download->AddUrlList(list, FALSE), 1);
    ASSERT_EQ(download->GetSourceCount(), 1u);
    EXPECT_EQ(download->m_pSourceFirst->m_pAddress, inet_addr("127.0.0.1"));
    EXPECT_EQ(download->m_pSourceFirst->m_nPort, 6882);
    WSACleanup();
}

} // namespace
