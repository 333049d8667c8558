// The torrent's choking round over scripted peers: who is unchoked, what each
// peer is sent, and how the optimistic slot moves on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "bittorrent/BTClient.h"
#include "bittorrent/BTPacket.h"
#include "net/UploadTransferBT.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "tests/bittorrent/peer_wire_fixture.h"

using namespace bttest;
using testnet::Eventually;

namespace {

class TorrentChoking : public PeerWireTest {
protected:
    static constexpr int kPeers = 7;

    TorrentChoking() {
        SetOption(Options.Torrent.ULC, 4);
        SetOption(Options.Torrent.RPR, 30000);
        download = AddSharedTorrent();
        for (int i = 0; i < kPeers; ++i)
            peers.push_back(OnlinePeer(download, PeerId(i)));
        EXPECT_TRUE(Eventually([&] { return UploadCount() == kPeers; }));
        // Peer i has been sent i * 10 KB in the last seconds; all but the
        // last want our pieces. Rounds run at ticks of the test's own, far
        // from the Transfers thread's, so that its rounds never come between.
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        const DWORD now = GetTickCount();
        for (CUploadTransferBT* upload : download->m_pUploads) {
            const int i = IndexOf(upload);
            upload->m_pClient->m_mOutput.Add(static_cast<DWORD>(i) * 10000, now);
            upload->m_bInterested = i < kPeers - 1;
        }
        // A tick whose draw falls on one of the three slowest peers, so that
        // keeping its slot shows: six peers of weight 3 each.
        start = now + 100000000;
        while (platform::DeviceRandom(start).Next() % 18 >= 9)
            ++start;
    }

    static std::string PeerId(int i) { return "-XX" + std::to_string(1000 + i) + "-choking-peer"; }
    static int IndexOf(const CUploadTransferBT* upload) {
        return std::stoi(std::string(reinterpret_cast<const char*>(upload->m_pClient->m_pPeerID) + 3, 4)) -
               1000;
    }
    size_t UploadCount() {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return download->m_pUploads.size();
    }
    void Round(DWORD now) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        download->RunChoking(now);
    }
    // The unchoked peers' indexes, in order, and the optimistic one (-1: none).
    std::string Unchoked(int* optimistic = nullptr) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        std::vector<bool> open(kPeers);
        for (CUploadTransferBT* upload : download->m_pUploads) {
            open[IndexOf(upload)] = !upload->m_bChoked;
            if (optimistic && upload->m_nOptimistic == CUploadTransferBT::optimisticNow)
                *optimistic = IndexOf(upload);
        }
        std::string text;
        for (int i = 0; i < kPeers; ++i)
            if (open[i])
                text += std::to_string(i);
        return text;
    }
    // The fastest of the peers 0 to last but the one given, as many as slots.
    static std::string Fastest(int slots, int except, int last = kPeers - 2) {
        std::string text;
        for (int i = last; i >= 0 && slots > 0; --i)
            if (i != except) {
                text = std::to_string(i) + text;
                --slots;
            }
        return text;
    }
    static std::string With(std::string set, int optimistic) {
        set += std::to_string(optimistic);
        std::sort(set.begin(), set.end());
        return set;
    }

    CDownload* download = nullptr;
    std::vector<WirePeer> peers;
    DWORD start = 0;
};

TEST_F(TorrentChoking, TheOptimisticPeerAndTheFastestAreUnchokedAndThePeersAreToldOnChanges) {
    Round(start);
    int optimistic = -1;
    const std::string first = Unchoked(&optimistic);
    ASSERT_GE(optimistic, 0);
    ASSERT_LT(optimistic, 3);
    // The drawn peer and the three fastest others, and the peer that wants
    // nothing of us, which may have what it likes.
    EXPECT_EQ(first, With(With(Fastest(3, optimistic), optimistic), kPeers - 1));
    std::string payload;
    for (char c : first)
        EXPECT_TRUE(peers[c - '0'].WaitForMessage(CBTPacket::BT_UNCHOKE, payload)) << c;

    // A round within 2 s of the last changes nothing.
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        for (CUploadTransferBT* upload : download->m_pUploads)
            upload->m_bInterested = TRUE;
    }
    Round(start + 1999);
    EXPECT_EQ(Unchoked(), first);

    // Within "Torrent.RPR" nobody else is drawn and the drawn peer keeps its
    // slot; the now interested last peer is the fastest and takes one.
    Round(start + 2000);
    int still = -1;
    const std::string second = Unchoked(&still);
    EXPECT_EQ(still, optimistic);
    EXPECT_EQ(second, With(Fastest(3, optimistic, kPeers - 1), optimistic));
    // Those that lost their slot are told.
    for (char c : first)
        if (second.find(c) == std::string::npos) {
            EXPECT_TRUE(peers[c - '0'].WaitForMessage(CBTPacket::BT_CHOKE, payload)) << c;
        }

    // After "Torrent.RPR" a new draw happens.
    Round(start + 2000 + 30000);
    int next = -1;
    Unchoked(&next);
    EXPECT_GE(next, 0);
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        for (CUploadTransferBT* upload : download->m_pUploads)
            if (IndexOf(upload) == optimistic && next != optimistic) {
                EXPECT_EQ(upload->m_nOptimistic, CUploadTransferBT::optimisticWas);
            }
    }
}

TEST_F(TorrentChoking, APeerThatTurnsInterestedIsChokedOrUnchokedAtOnce) {
    Round(start);
    const std::string first = Unchoked();
    // The peer that wanted nothing was unchoked; once it says it is interested
    // the round runs again on its message and settles its choke.
    std::string payload;
    ASSERT_TRUE(peers[kPeers - 1].WaitForMessage(CBTPacket::BT_UNCHOKE, payload));
    peers[kPeers - 1].Send(Message(CBTPacket::BT_INTERESTED));
    EXPECT_TRUE(Eventually([&] {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return download->m_tLastChoke != start;
    }));
    // It is the fastest of all: it keeps its slot.
    EXPECT_NE(Unchoked().find(std::to_string(kPeers - 1)), std::string::npos);
    EXPECT_EQ(Unchoked().size(), 4u);
}

} // namespace
