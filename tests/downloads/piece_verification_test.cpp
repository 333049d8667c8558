// A torrent's pieces read back, hashed and marked verified or emptied again,
// and the download finishing once every piece passed.
#include "bittorrent/BTPacket.h"
#include "platform/core/thread.h"
#include "platform/core/time.h"
#include "tests/downloads/download_fixture.h"

using namespace downloadtest;

namespace {

constexpr long long kPiece = 16384;
constexpr size_t kSize = 40000;                           // two whole pieces and a short one of 7,232 bytes
constexpr long long kLarge = 4 * CDownload::kVerifyChunk; // a piece of four reads

Bytes Content(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>((i * 7 + i / 251) % 253);
    return bytes;
}

class PieceVerificationTest : public DownloadTest {
protected:
    // A single-file torrent of the content whose piece hashes are right,
    // except that of the piece `wrong` (-1: none).
    CDownload* AddTorrentOf(const Bytes& content, int wrong = -1) {
        std::string hashes = PieceHashes(content, kPiece);
        if (wrong >= 0)
            hashes[static_cast<size_t>(wrong) * 20] ^= 1;
        return AddTorrent({static_cast<long long>(content.size())}, kPiece, hashes);
    }
    // A trying torrent of the content in pieces of kLarge, with its data file
    // open and the first piece written.
    CDownload* AddLargePieces(const Bytes& content) {
        CDownload* download =
            AddTorrent({static_cast<long long>(content.size())}, kLarge, PieceHashes(content, kLarge));
        download->StartTrying();
        download->RunStep();
        EXPECT_TRUE(download->WriteReceivedData(0, content.data(), static_cast<QWORD>(kLarge)));
        return download;
    }
    // A peer that delivered the given bytes.
    static CDownloadSource* AddPeer(CDownload* download, BYTE id, QWORD offset, QWORD length) {
        BYTE peerId[20] = {id};
        IN_ADDR address{};
        address.s_addr = htonl(0x0A000000u | id);
        auto* source = new CDownloadSource(download, peerId, &address, 6881);
        download->AppendSource(source);
        source->AddReceivedRange(offset, length);
        return source;
    }
    // Runs steps until no piece wants a check; each step checks at most one
    // piece here, as every piece fits in one read.
    static void RunChecks(CDownload* download) {
        for (DWORD steps = 0; steps <= download->m_nPieceCount + 1; ++steps) {
            const DWORD before = download->m_nVerifyCookie;
            download->RunStep();
            if (download->m_nVerifyCookie == before && download->m_nVerifyPiece < 0)
                return;
        }
        ADD_FAILURE() << "the checks did not settle";
    }
    static void WaitForTask(CDownload* download) {
        const DWORD deadline = ::GetTickCount() + 60000;
        for (;;) {
            {
                CSingleLock lock(&Transfers.m_pSection, TRUE);
                if (!download->IsTaskRunning())
                    return;
            }
            ASSERT_LT(static_cast<LONG>(::GetTickCount() - deadline), 0) << "the move did not end";
            Sleep(5);
        }
    }
};

} // namespace

TEST_F(PieceVerificationTest, EachPieceIsVerifiedOrEmptiedAgainByItsHash) {
    struct Case {
        int wrong;
        std::vector<BYTE> states;
        BYTE bitfield; // what peers are told we have
    };
    const BYTE ok = CDownload::pieceVerified, bad = CDownload::pieceFailed;
    const Case cases[] = {
        {-1, {ok, ok, ok}, 0xE0},
        {0, {bad, ok, ok}, 0x60},
        {1, {ok, bad, ok}, 0xA0},
        {2, {ok, ok, bad}, 0xC0}, // the short last piece
    };
    const Bytes content = Content(kSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrong);
        ClearLog();
        CDownload* download = AddTorrentOf(content, c.wrong);
        download->StartTrying();
        download->RunStep();
        ASSERT_TRUE(download->m_pFile && download->m_pFile->IsOpen());
        ASSERT_TRUE(download->WriteReceivedData(0, content.data(), content.size()));
        // One peer sent a byte of the first piece (of the last when the first
        // is bad), the other a byte of the bad piece.
        CDownloadSource* good = AddPeer(download, 1, c.wrong ? 0 : kSize - 1, 1);
        if (c.wrong >= 0)
            AddPeer(download, 2, static_cast<QWORD>(c.wrong) * kPiece + 5, 1);
        // The last piece comes first only once the file is complete: every
        // piece is checked although nothing is missing any more.
        EXPECT_EQ(download->CreateBitfieldPacket(), nullptr); // nothing verified yet
        RunChecks(download);

        EXPECT_EQ(download->m_pPieceStates, c.states);
        CBTPacket* bitfield = download->CreateBitfieldPacket();
        ASSERT_NE(bitfield, nullptr);
        EXPECT_EQ(bitfield->m_nLength, 1u);
        EXPECT_EQ(bitfield->m_pBuffer[0], c.bitfield);
        bitfield->Release();
        const DWORD failed = c.wrong >= 0 ? 1 : 0;
        EXPECT_EQ(download->m_nVerifiedCount, 3 - failed);
        EXPECT_EQ(download->m_nReceivedCount + download->m_nPartialCount, 0u);
        if (c.wrong < 0) {
            EXPECT_EQ(download->GetSourceCount(), 1u);
            EXPECT_TRUE(download->IsVerifyComplete());
            EXPECT_TRUE(download->IsMoving()); // finished: its move is under way
            WaitForTask(download);
            continue;
        }
        EXPECT_FALSE(download->IsFullyVerified());
        EXPECT_FALSE(download->IsMoving());
        // Exactly the bad piece's bytes are missing again.
        const QWORD offset = static_cast<QWORD>(c.wrong) * kPiece;
        const QWORD length = std::min<QWORD>(kPiece, kSize - offset);
        const CFragmentNode* empty = download->m_pFile->GetEmptyFragments();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->offset, offset);
        EXPECT_EQ(empty->length, length);
        EXPECT_EQ(empty->next, nullptr);
        // The peer that sent some of it is dropped; the other one stays.
        EXPECT_EQ(download->GetSourceCount(), 1u);
        EXPECT_EQ(download->m_pSourceFirst, good);
        CString dropped;
        dropped.Format(
            u"Dropping source 10.0.0.2 (BitTorrent) for sending corrupted parts of \"movie\" (%I64i-%I64i).",
            offset, offset + length - 1);
        EXPECT_TRUE(Logged(dropped.str()));
    }
}

TEST_F(PieceVerificationTest, AFailedPieceDownloadedAgainPassesAndTheTorrentFinishesAndMoves) {
    Bytes content = Content(kSize);
    CDownload* download = AddTorrentOf(content);
    download->StartTrying();
    download->RunStep();
    const CString temp = download->m_sLocalName;
    // The middle piece arrives damaged.
    Bytes damaged = content;
    damaged[kPiece + 100] ^= 0xFF;
    ASSERT_TRUE(download->WriteReceivedData(0, damaged.data(), damaged.size()));
    RunChecks(download);
    ASSERT_EQ(download->m_pPieceStates[1], CDownload::pieceFailed);
    ASSERT_FALSE(download->IsMoving());

    // Sent again, right this time, it is tested again and the download ends.
    ASSERT_TRUE(download->WriteReceivedData(kPiece, content.data() + kPiece, kPiece));
    RunChecks(download);
    EXPECT_EQ(download->m_nVerifiedCount, 3u);
    EXPECT_TRUE(download->IsVerifyComplete());
    ASSERT_TRUE(download->IsMoving());
    EXPECT_TRUE(Logged(u"Completed download of movie."));
    WaitForTask(download);
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    EXPECT_TRUE(download->m_bComplete);
    EXPECT_EQ(download->m_sLocalName, CString(u"\\Done\\movie"));
    EXPECT_EQ(ReadAll(download->m_sLocalName), content);
    EXPECT_FALSE(Exists(temp));
}

TEST_F(PieceVerificationTest, ASeedChecksItsFileOnceAndLeavesAFailedPieceAlone) {
    Bytes content = Content(kSize);
    Bytes damaged = content;
    damaged[10] ^= 0xFF;
    WriteAll(u"\\Done\\seed.bin", damaged);
    CDownload* download = AddTorrentOf(content);
    download->m_sLocalName = u"\\Done\\seed.bin";
    delete download->m_pFile;
    download->m_pFile = nullptr;
    download->m_bSeeding = TRUE;
    download->ResetVerification();

    for (int step = 0; step < 3; ++step)
        download->RunVerification(TRUE);
    EXPECT_EQ(download->m_pPieceStates, (std::vector<BYTE>{CDownload::pieceFailed, CDownload::pieceVerified,
                                                           CDownload::pieceVerified}));
    // Nothing can change the failed piece's bytes: it is not read again.
    const DWORD cookie = download->m_nVerifyCookie;
    download->RunVerification(TRUE);
    EXPECT_EQ(download->m_nVerifyCookie, cookie);
    EXPECT_EQ(download->m_nVerifyPiece, -1);
}

TEST_F(PieceVerificationTest, ChecksAreSpreadOverStepsWhileBytesAreMissingAndTakeAPieceAStepOnceNoneAre) {
    // Pieces of four reads, and a last one of two.
    const Bytes content = Content(static_cast<size_t>(2 * kLarge + kLarge / 2));
    CDownload* download = AddLargePieces(content);

    // While the rest is missing, two reads a step: the first piece takes two steps.
    download->RunStep();
    EXPECT_EQ(download->m_nVerifyPiece, 0);
    EXPECT_EQ(download->m_pPieceStates[0], CDownload::pieceUnknown);
    download->RunStep();
    EXPECT_EQ(download->m_nVerifyPiece, -1);
    EXPECT_EQ(download->m_pPieceStates[0], CDownload::pieceVerified);

    // With nothing missing, a whole piece a step; the last check finishes.
    ASSERT_TRUE(download->WriteReceivedData(kLarge, content.data() + kLarge, content.size() - kLarge));
    download->RunStep();
    EXPECT_EQ(download->m_pPieceStates[1], CDownload::pieceVerified);
    EXPECT_FALSE(download->IsMoving());
    download->RunStep();
    EXPECT_TRUE(download->IsVerifyComplete());
    EXPECT_TRUE(download->IsMoving());
    WaitForTask(download);
}

TEST_F(PieceVerificationTest, APieceThatLosesBytesDuringItsCheckIsCheckedAfreshOnceWholeAgain) {
    const Bytes content = Content(static_cast<size_t>(2 * kLarge));
    CDownload* download = AddLargePieces(content);
    download->RunStep();
    ASSERT_EQ(download->m_nVerifyPiece, 0);

    // Its last bytes are missing again: the check is given up, the piece
    // keeps its state, and nothing else is stuck behind it.
    download->m_pFile->Invalidate(kLarge - 10, 10);
    download->RunStep();
    EXPECT_EQ(download->m_nVerifyPiece, -1);
    EXPECT_EQ(download->m_pPieceStates[0], CDownload::pieceUnknown);
    download->RunStep();
    EXPECT_EQ(download->m_nVerifyPiece, -1);

    // Whole again, it is read from its start and passes.
    ASSERT_TRUE(download->WriteReceivedData(kLarge - 10, content.data() + kLarge - 10, 10));
    for (int step = 0; step < 2; ++step)
        download->RunStep();
    EXPECT_EQ(download->m_pPieceStates[0], CDownload::pieceVerified);
}
