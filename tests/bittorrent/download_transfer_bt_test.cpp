// The download side of a peer connection against peers played by the test on
// loopback: the pipeline of requests and the blocks written where they
// belong, blocks that were not asked for, a choke in the middle, endgame
// with two peers, and the sources an extended peer lists.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <vector>

#include "app/Options.h"
#include "bittorrent/BTClient.h"
#include "bittorrent/BTPacket.h"
#include "bittorrent/DownloadTransferBT.h"
#include "bittorrent/SHA1.h"
#include "platform/core/time.h"
#include "platform/core/utf8.h"
#include "tests/bittorrent/peer_wire_fixture.h"

namespace bttest {
namespace {

using downloadtest::BInt;
using downloadtest::BStr;
using testnet::Eventually;
using testsupport::Logged;

constexpr std::uint32_t kPieceSize = 16384;
constexpr std::uint32_t kSize = 40000;

// One block as the wire names it.
struct Block {
    std::uint32_t piece = 0, begin = 0, length = 0;
    std::uint64_t Offset() const { return std::uint64_t{piece} * kPieceSize + begin; }
    bool operator==(const Block&) const = default;
    bool operator<(const Block& other) const { return Offset() < other.Offset(); }
};

std::uint32_t ReadBigEndian(const std::string& bytes, size_t at) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A PIECE message with the bytes as the block at that place.
std::string Piece(const Block& at, const std::string& bytes) {
    return Message(CBTPacket::BT_PIECE, BigEndian(at.piece) + BigEndian(at.begin) + bytes);
}

// A peer played by the test that has every piece: it keeps the REQUEST and
// CANCEL messages our side sends, in order.
class ScriptedPeer {
public:
    explicit ScriptedPeer(WirePeer peer) : m_peer(std::move(peer)) {}

    void Send(const std::string& bytes) { m_peer.Send(bytes); }
    // Reads until that many requests and cancels came in all; false when
    // they did not within the time.
    bool WaitFor(size_t requests, size_t cancels = 0) {
        while (m_requests.size() < requests || m_cancels.size() < cancels)
            if (!ReadOne())
                return false;
        return true;
    }
    // Reads until that many messages of the type came.
    bool WaitForType(int type, int count = 1) {
        while (m_types[type] < count)
            if (!ReadOne())
                return false;
        return true;
    }
    // The block with the content's bytes.
    void Answer(const Block& block, const std::string& content) {
        Send(Piece(block, content.substr(block.Offset(), block.length)));
    }

    std::vector<Block> m_requests, m_cancels;
    std::vector<std::uint32_t> m_haves;
    std::map<int, int> m_types;

private:
    // The next message, kept by its type.
    bool ReadOne() {
        int type = 0;
        std::string payload;
        if (!m_peer.ReceiveMessage(type, payload))
            return false;
        ++m_types[type];
        if ((type == CBTPacket::BT_REQUEST || type == CBTPacket::BT_CANCEL) && payload.size() == 12) {
            const Block block{ReadBigEndian(payload, 0), ReadBigEndian(payload, 4),
                              ReadBigEndian(payload, 8)};
            (type == CBTPacket::BT_REQUEST ? m_requests : m_cancels).push_back(block);
        } else if (type == CBTPacket::BT_HAVE && payload.size() == 4) {
            m_haves.push_back(ReadBigEndian(payload, 0));
        }
        return true;
    }

    WirePeer m_peer;
};

class BTDownloadTransfer : public PeerWireTest {
protected:
    BTDownloadTransfer() {
        m_content.resize(kSize);
        for (size_t i = 0; i < m_content.size(); ++i)
            m_content[i] = static_cast<char>(i * 13 + i / 509 + 1);
        m_hashes =
            downloadtest::PieceHashes(downloadtest::Bytes(m_content.begin(), m_content.end()), kPieceSize);
    }

    // A peer with every piece that has unchoked us.
    ScriptedPeer UnchokingPeer(CDownload* download, const std::string& peerId = ExtendedPeerId()) {
        ScriptedPeer peer(OnlinePeer(download, peerId));
        peer.Send(Message(CBTPacket::BT_BITFIELD, "\xE0"));
        EXPECT_TRUE(peer.WaitForType(CBTPacket::BT_INTERESTED));
        peer.Send(Message(CBTPacket::BT_UNCHOKE));
        return peer;
    }

    static CDownloadTransferBT* TransferOf(CDownload* download, size_t index = 0) {
        CDownloadTransfer* transfer = download->m_pTransferFirst;
        for (size_t i = 0; transfer && i < index; ++i)
            transfer = transfer->m_pDlNext;
        return static_cast<CDownloadTransferBT*>(transfer);
    }
    static size_t Outstanding(CDownload* download, size_t index = 0) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        const CDownloadTransferBT* transfer = TransferOf(download, index);
        return transfer ? transfer->m_pRequested.size() : 0;
    }
    static QWORD Present(CDownload* download) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return download->GetVolumeComplete();
    }
    // Every piece passed its check and the file has moved to the download folder.
    static bool Finished(CDownload* download) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return download->m_bComplete != FALSE;
    }
    // The data file's bytes, written through, or the moved file's.
    static std::string Stored(CDownload* download) {
        CString path;
        {
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            EXPECT_TRUE(!download->m_pFile || download->m_pFile->Flush());
            path = download->m_sLocalName;
        }
        const downloadtest::Bytes bytes = downloadtest::ReadAll(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // Every byte of the file asked for exactly once by these requests.
    static void ExpectTiling(std::vector<Block> blocks) {
        std::sort(blocks.begin(), blocks.end());
        std::uint64_t next = 0;
        for (const Block& block : blocks) {
            EXPECT_EQ(block.Offset(), next) << "a gap or an overlap";
            EXPECT_LE(block.begin + block.length, kPieceSize) << "a request across a piece's end";
            next = block.Offset() + block.length;
        }
        EXPECT_EQ(next, kSize);
    }

    std::string m_content;
    std::string m_hashes; // the content's, so that its pieces pass their checks
};

TEST_F(BTDownloadTransfer, RequestsArePipelinedAndBlocksWrittenWhereTheyBelong) {
    SetOption(Options.Torrent.RSZ, 4096); // ten blocks: 4 + 4 + 2
    SetOption(Options.Torrent.RP, 4);
    CDownload* download = AddSharedTorrent(m_hashes);
    ScriptedPeer peer = UnchokingPeer(download);

    ASSERT_TRUE(peer.WaitFor(4));
    EXPECT_EQ(Outstanding(download), 4u);
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        EXPECT_EQ(TransferOf(download)->m_nState, CDownloadTransfer::dtsRequesting);
    }
    // Each block answered is followed by one new request while any is left.
    for (size_t answered = 0; answered < 10; ++answered) {
        ASSERT_LT(answered, peer.m_requests.size());
        const Block block = peer.m_requests[answered];
        EXPECT_LE(block.length, 4096u);
        peer.Answer(block, m_content);
        if (peer.m_requests.size() < 10) {
            ASSERT_TRUE(peer.WaitFor(peer.m_requests.size() + 1));
            EXPECT_EQ(Outstanding(download), 4u);
        }
    }
    ExpectTiling(peer.m_requests);
    // With the file complete we are no longer interested; each piece is
    // announced to the peer as it passes its check.
    ASSERT_TRUE(peer.WaitForType(CBTPacket::BT_NOT_INTERESTED));
    ASSERT_TRUE(peer.WaitForType(CBTPacket::BT_HAVE, 3));
    std::vector<std::uint32_t> haves = peer.m_haves;
    std::sort(haves.begin(), haves.end());
    EXPECT_EQ(haves, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(peer.m_requests.size(), 10u);

    // The last check finishes the download, and its file moves.
    ASSERT_TRUE(Eventually([&] { return Finished(download); }));
    EXPECT_TRUE(Stored(download) == m_content);
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    EXPECT_EQ(download->m_nDownloaded, kSize);
    EXPECT_EQ(download->m_nVerifiedCount, 3u);
    // Every empty range was asked for: endgame.
    EXPECT_TRUE(download->m_bEndgame);
    EXPECT_TRUE(Logged(u"Download connection to 127.0.0.1 established."));
    EXPECT_TRUE(Logged(u"Requesting download fragment ("));
}

TEST_F(BTDownloadTransfer, BlocksNotAskedForAreRefusedAndNothingIsWritten) {
    SetOption(Options.Torrent.RSZ, 4096);
    CDownload* download = AddSharedTorrent(m_hashes);
    ScriptedPeer peer = UnchokingPeer(download);
    ASSERT_TRUE(peer.WaitFor(4));
    const Block first = peer.m_requests[0], second = peer.m_requests[1];
    // A block of the file that none of the requests holds.
    Block unasked;
    for (std::uint64_t offset = 0; offset < kSize; offset += 4096) {
        const bool asked = std::any_of(peer.m_requests.begin(), peer.m_requests.end(),
                                       [&](const Block& r) { return r.Offset() == offset; });
        if (!asked) {
            unasked = {static_cast<std::uint32_t>(offset / kPieceSize),
                       static_cast<std::uint32_t>(offset % kPieceSize), 1000};
            break;
        }
    }
    ASSERT_NE(unasked.length, 0u);

    const struct {
        const char* what;
        std::string message;
    } refused[] = {
        {"never asked for", Piece(unasked, std::string(unasked.length, 'X'))},
        {"longer than its request", Piece(first, std::string(first.length + 1, 'X'))},
        {"across its request's end",
         Piece({second.piece, second.begin + 1}, std::string(second.length, 'X'))},
        {"of a piece past the last", Piece({3, 0}, "XXXX")},
        {"shorter than its header", Message(CBTPacket::BT_PIECE, std::string(7, '\0'))},
        {"empty", Piece(first, "")},
    };
    for (const auto& c : refused)
        peer.Send(c.message);
    // The first answer is taken; a second copy of it is not.
    peer.Answer(first, m_content);
    peer.Send(Piece(first, std::string(first.length, 'X')));
    peer.Answer(second, m_content);

    // Messages are read in order: once the last answer is in, so is every
    // one before it.
    ASSERT_TRUE(Eventually([&] { return Present(download) >= first.length + second.length; }));
    EXPECT_EQ(Present(download), first.length + second.length);
    const std::string stored = Stored(download);
    EXPECT_TRUE(stored.substr(first.Offset(), first.length) ==
                m_content.substr(first.Offset(), first.length));
    EXPECT_TRUE(stored.substr(second.Offset(), second.length) ==
                m_content.substr(second.Offset(), second.length));
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    EXPECT_TRUE(download->m_pFile->IsRangeEmpty(unasked.Offset(), 1));
    EXPECT_EQ(download->m_nDownloaded, first.length + second.length);
    // The connection goes on.
    EXPECT_EQ(BTClients.GetCount(), 1);
    EXPECT_TRUE(BTClients.m_pList.GetHead()->IsOnline());
}

TEST_F(BTDownloadTransfer, ASecondUnchokeLeavesTheRequestsOut) {
    SetOption(Options.Torrent.RSZ, 4096);
    CDownload* download = AddSharedTorrent(m_hashes);
    ScriptedPeer peer = UnchokingPeer(download);
    ASSERT_TRUE(peer.WaitFor(4));
    peer.Send(Message(CBTPacket::BT_UNCHOKE));
    // The blocks asked for before it are taken, and each is followed by one
    // new request: none was asked for twice.
    QWORD answered = 0;
    for (size_t i = 0; i < 4; ++i) {
        peer.Answer(peer.m_requests[i], m_content);
        answered += peer.m_requests[i].length;
    }
    ASSERT_TRUE(peer.WaitFor(8));
    EXPECT_TRUE(Eventually([&] { return Present(download) == answered; }));
    std::vector<Block> requests = peer.m_requests;
    std::sort(requests.begin(), requests.end());
    EXPECT_TRUE(std::adjacent_find(requests.begin(), requests.end()) == requests.end());
    EXPECT_EQ(Outstanding(download), 4u);
}

TEST_F(BTDownloadTransfer, AChokeCancelsTheRequestsAndAnUnchokeAsksAgain) {
    SetOption(Options.Torrent.RSZ, 4096);
    SetOption(Options.General.bDebug, 1);
    CDownload* download = AddSharedTorrent(m_hashes);
    ScriptedPeer peer = UnchokingPeer(download);
    ASSERT_TRUE(peer.WaitFor(4));
    peer.Answer(peer.m_requests[0], m_content);
    ASSERT_TRUE(peer.WaitFor(5));

    // Choked with four requests out: four CANCEL messages, one for each.
    peer.Send(Message(CBTPacket::BT_CHOKE));
    ASSERT_TRUE(peer.WaitFor(5, 4));
    std::vector<Block> outstanding(peer.m_requests.begin() + 1, peer.m_requests.end());
    std::vector<Block> cancelled = peer.m_cancels;
    std::sort(outstanding.begin(), outstanding.end());
    std::sort(cancelled.begin(), cancelled.end());
    EXPECT_EQ(cancelled, outstanding);
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        const CDownloadTransferBT* transfer = TransferOf(download);
        EXPECT_TRUE(transfer->m_pRequested.empty());
        EXPECT_EQ(transfer->m_nState, CDownloadTransfer::dtsTorrent);
        EXPECT_EQ(transfer->GetStateText(FALSE), u"Choked");
    }
    // A block the peer had already sent off is not taken any more.
    peer.Answer(outstanding[0], m_content);

    // A second CHOKE changes nothing.
    peer.Send(Message(CBTPacket::BT_CHOKE));

    // Unchoked, we ask again, and the whole file comes in.
    peer.Send(Message(CBTPacket::BT_UNCHOKE));
    std::uint64_t received = peer.m_requests[0].length;
    for (size_t next = 5; received < kSize; ++next) {
        if (next == peer.m_requests.size()) {
            ASSERT_TRUE(peer.WaitFor(next + 1, 4));
        }
        received += peer.m_requests[next].length;
        peer.Answer(peer.m_requests[next], m_content);
    }
    ASSERT_TRUE(Eventually([&] { return Finished(download); }));
    // The cancelled blocks were asked for again; none of the first file's
    // bytes came twice.
    std::vector<Block> after(peer.m_requests.begin() + 5, peer.m_requests.end());
    after.push_back(peer.m_requests[0]);
    ExpectTiling(after);
    EXPECT_TRUE(Stored(download) == m_content);
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    EXPECT_EQ(download->m_nDownloaded, kSize);
    EXPECT_TRUE(Logged(u"Download from 127.0.0.1 was choked."));
}

TEST_F(BTDownloadTransfer, APieceBegunThatThePeerLacksKeepsNoneOfItsOtherPiecesFromUs) {
    CDownload* download = AddSharedTorrent(m_hashes);
    {
        // Part of piece 1 is present: the empty ranges are [0, 20000) and
        // [24000, 40000), and each has a begun piece 1 at its edge.
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        ASSERT_TRUE(download->OpenFile());
        ASSERT_TRUE(download->WriteReceivedData(20000, m_content.data() + 20000, 4000));
    }
    // The peer has pieces 0 and 2, not 1.
    ScriptedPeer peer(OnlinePeer(download));
    peer.Send(Message(CBTPacket::BT_BITFIELD, "\xA0"));
    ASSERT_TRUE(peer.WaitForType(CBTPacket::BT_INTERESTED));
    peer.Send(Message(CBTPacket::BT_UNCHOKE));
    ASSERT_TRUE(peer.WaitFor(2));
    std::vector<Block> requests = peer.m_requests;
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (std::vector<Block>{{0, 0, kPieceSize}, {2, 0, kSize - 2 * kPieceSize}}));
}

TEST_F(BTDownloadTransfer, ABlockThatCannotBeStoredPausesTheDownloadAndCountsNothing) {
    CDownload* download = AddSharedTorrent(m_hashes);
    ScriptedPeer peer = UnchokingPeer(download);
    ASSERT_TRUE(peer.WaitFor(3)); // a request for each piece
    const auto last = std::find_if(peer.m_requests.begin(), peer.m_requests.end(),
                                   [](const Block& block) { return block.piece == 2; });
    ASSERT_NE(last, peer.m_requests.end());

    // The data file may not grow into the last piece.
    constexpr rlim_t kLimit = 2 * kPieceSize;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = kLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    peer.Answer(*last, m_content);
    const bool paused = Eventually([&] {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return download->IsPaused();
    });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(paused);

    CSingleLock lock(&Transfers.m_pSection, TRUE);
    EXPECT_TRUE(download->m_bFileError);
    EXPECT_EQ(download->m_nDownloaded, 0u);
    EXPECT_EQ(download->GetVolumeComplete(), 0u);
    EXPECT_TRUE(Logged(u"Unable to write to local file \"" + download->m_sLocalName.str() +
                       u"\" for download, pausing."));
}

TEST_F(BTDownloadTransfer, InEndgameTheLastBlocksAreAskedOfBothPeersAndCancelledOnArrival) {
    SetOption(Options.Torrent.RSZ, 8192); // five blocks: 2 + 2 + 1
    SetOption(Options.Torrent.EG, 1);
    CDownload* download = AddSharedTorrent(m_hashes);
    ScriptedPeer first = UnchokingPeer(download);
    ASSERT_TRUE(first.WaitFor(4));
    // The second peer takes the one block nobody asked for: every empty
    // range is now asked for.
    ScriptedPeer second = UnchokingPeer(download, "-YY0001-000000000000");
    ASSERT_TRUE(second.WaitFor(1));
    const Block own = second.m_requests[0];
    EXPECT_EQ(std::count(first.m_requests.begin(), first.m_requests.end(), own), 0);
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        EXPECT_TRUE(download->m_bEndgame);
    }
    // Its next pump asks for the first peer's blocks too, never its own twice.
    ASSERT_TRUE(second.WaitFor(4));
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(std::count(first.m_requests.begin(), first.m_requests.end(), second.m_requests[i]), 1);
    EXPECT_EQ(std::count(second.m_requests.begin(), second.m_requests.end(), own), 1);

    // A block that arrives from one peer is cancelled at the other, and the
    // other's copy, sent off before the cancel, is not taken.
    const Block shared = second.m_requests[1];
    first.Answer(shared, m_content);
    ASSERT_TRUE(second.WaitFor(4, 1));
    EXPECT_EQ(second.m_cancels[0], shared);
    second.Answer(shared, m_content);

    for (const Block& block : first.m_requests)
        if (!(block == shared))
            first.Answer(block, m_content);
    second.Answer(own, m_content);
    ASSERT_TRUE(Eventually([&] { return Present(download) == kSize; }));
    EXPECT_TRUE(Stored(download) == m_content);
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    EXPECT_EQ(download->m_nDownloaded, kSize);
}

TEST_F(BTDownloadTransfer, AnExtendedPeersSourcesBecomeSourcesOfTheDownload) {
    CDownload* download = AddSharedTorrent(m_hashes);
    ScriptedPeer peer(OnlinePeer(download));
    peer.Send(Message(CBTPacket::BT_EXTENSION_HANDSHAKE, "d" + BStr("source-exchange") + BInt(2) + "e"));
    ASSERT_TRUE(peer.WaitForType(CBTPacket::BT_SOURCE_REQUEST));
    // A minute after the last request ("Torrent.SXP" 1), the peer is asked again.
    SetOption(Options.Torrent.SXP, 1);
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        TransferOf(download)->m_tSourceRequest = GetTickCount() - 60000;
    }
    ASSERT_TRUE(peer.WaitForType(CBTPacket::BT_SOURCE_REQUEST, 2));

    // Replies that are no dictionary of peers are passed over.
    peer.Send(Message(CBTPacket::BT_SOURCE_RESPONSE, "d5:peers"));
    peer.Send(Message(CBTPacket::BT_SOURCE_RESPONSE, "d" + BStr("peers") + BStr("none") + "e"));
    const auto entry = [](const std::string& ip, const std::string* peerId, long long port) {
        return "d" + BStr("ip") + BStr(ip) + (peerId ? BStr("peer id") + BStr(*peerId) : "") + BStr("port") +
               BInt(port) + "e";
    };
    const std::string id(20, 'a'), shortId(19, 'b'), named(20, 'c'), badPort(20, 'd');
    peer.Send(Message(CBTPacket::BT_SOURCE_RESPONSE,
                      "d" + BStr("peers") + "l" + entry("127.0.0.2", &id, 7001) +
                          entry("127.0.0.3", nullptr, 7002) + entry("127.0.0.4", &shortId, 7003) +
                          // A host name is not looked up under the transfers lock.
                          entry("localhost", &named, 7004) + entry("127.0.0.5", &badPort, 70000) + "d" +
                          BStr("url") + BStr("http://127.0.0.6/movie") + "e" + BStr("no dictionary") + "ee"));
    ASSERT_TRUE(Eventually([] { return Logged(u"Received 2 new Torrent sources from 127.0.0.1."); }))
        << platform::ToUtf8(testsupport::LogText());
    EXPECT_FALSE(Logged(u"Received 0 new Torrent sources"));

    CSingleLock lock(&Transfers.m_pSection, TRUE);
    std::vector<std::string> sources;
    for (const CDownloadSource* source = download->m_pSourceFirst; source; source = source->m_pNext)
        if (!source->m_bPushOnly)
            sources.push_back(platform::ToUtf8(source->m_sURL) + (source->m_bGUID ? " +id" : ""));
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{
                           "btc://127.0.0.2:7001/" +
                               platform::ToUtf8(HashToBase32(reinterpret_cast<const BYTE*>(id.data()))) +
                               "/" + platform::ToUtf8(HashToBase32(download->m_pBTH)) + "/ +id",
                           "http://127.0.0.6/movie",
                       }));
}

} // namespace
} // namespace bttest
