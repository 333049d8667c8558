/*
 * Keeps the torrent side of a download: the metainfo, one state byte per piece with three running
 * counts, and the list of uploads to peers. SetTorrent, or Serialize when loading, brings in a
 * metainfo and lets TakePieces size the states, so neither may touch the states before that.
 * Arriving blocks then move a piece to partial or received, and a verified piece is made known
 * through SendHave or, in bulk, CreateBitfieldPacket. AttachClient ties a peer that connected to
 * us to a source and a transfer. StopTorrent undoes the announce state, the uploads and the peer
 * id but keeps the pieces.
 */
#include "downloads/DownloadWithTorrent.h"

#include <algorithm>
#include <cstring>

#include "app/Options.h"
#include "bittorrent/BTClient.h"
#include "bittorrent/BTClients.h"
#include "bittorrent/BTPacket.h"
#include "bittorrent/DownloadTransferBT.h"
#include "downloads/ArchiveFields.h"
#include "downloads/Download.h"
#include "downloads/DownloadSource.h"
#include "downloads/FragmentedFile.h"
#include "net/UploadTransferBT.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/fs/folder.h"

namespace {

// A letter a-z, a letter A-Z or a digit, each group with equal chance.
TCHAR RandomKeyChar(platform::DeviceRandom& random) {
    switch (random.Next() % 3) {
    case 0:
        return static_cast<TCHAR>(u'a' + random.Next() % 26);
    case 1:
        return static_cast<TCHAR>(u'A' + random.Next() % 26);
    default:
        return static_cast<TCHAR>(u'0' + random.Next() % 10);
    }
}

} // namespace

CDownloadWithTorrent::CDownloadWithTorrent() {
    // Serialize below does not store the key, so each new object starts with a fresh one of
    // kKeyLength characters.
    platform::DeviceRandom random(GetTickCount());
    for (int i = 0; i < kKeyLength; ++i)
        m_sKey += RandomKeyChar(random);
}

// The connections close while the upload list still exists; the members and the lower layers go
// only after this body.
CDownloadWithTorrent::~CDownloadWithTorrent() { BTClients.CloseDownload(this); }

void CDownloadWithTorrent::CloseUploads() {
    // Each close takes the upload off the list.
    while (!m_pUploads.empty())
        m_pUploads.front()->Close();
}

// An upload already listed is not added again, so one RemoveUpload is enough to take it off.
void CDownloadWithTorrent::AddUpload(CUploadTransferBT* upload) {
    if (std::find(m_pUploads.begin(), m_pUploads.end(), upload) == m_pUploads.end())
        m_pUploads.push_back(upload);
}

// Removing an upload that is not listed changes nothing. The list does not own its entries, so
// nothing is deleted here.
void CDownloadWithTorrent::RemoveUpload(CUploadTransferBT* upload) {
    m_pUploads.erase(std::remove(m_pUploads.begin(), m_pUploads.end(), upload), m_pUploads.end());
}

CDownloadTransferBT* CDownloadWithTorrent::AttachClient(CBTClient* client) {
    if (IsMoving() || IsPaused())
        return nullptr;
    CDownloadSource* source = m_pSourceFirst;
    for (; source; source = source->m_pNext)
        if (source->m_nProtocol == CDownloadSource::kProtocolBT && source->m_bGUID &&
            std::memcmp(source->m_pGUID, client->m_pPeerID, sizeof(source->m_pGUID)) == 0)
            break;
    if (!source) {
        source = new CDownloadSource(static_cast<CDownload*>(this), client->m_pPeerID,
                                     &client->m_pHost.sin_addr, ntohs(client->m_pHost.sin_port));
        // Push-only keeps StartNewConnection and StartDueConnections from connecting to this peer
        // themselves.
        source->m_bPushOnly = TRUE;
        if (!AddSource(source))
            return nullptr;
    }
    // A source has one transfer at most: a second connection with the same peer id gets null, and
    // the first one stays as it is.
    if (source->m_pTransfer)
        return nullptr;
    auto* transfer = new CDownloadTransferBT(source, client);
    source->m_pTransfer = transfer;
    return transfer;
}

CBTPacket* CDownloadWithTorrent::CreateBitfieldPacket() const {
    const DWORD pieces = static_cast<DWORD>(m_pPieceStates.size());
    // Rounded up to whole bytes, with the spare bits left zero: 10 pieces take 2 bytes, and piece
    // 9 sets 0x80 >> 1 = 0x40 in byte 1.
    std::vector<BYTE> bits((pieces + 7) / 8);
    BOOL any = FALSE;
    for (DWORD piece = 0; piece < pieces; ++piece)
        if (m_pPieceStates[piece] == pieceVerified) {
            bits[piece / 8] |= static_cast<BYTE>(0x80 >> (piece % 8));
            any = TRUE;
        }
    if (!any)
        return nullptr;
    CBTPacket* packet = CBTPacket::New(CBTPacket::BT_BITFIELD);
    packet->Write(bits.data(), static_cast<DWORD>(bits.size()));
    return packet;
}

BOOL CDownloadWithTorrent::SetTorrent(const CBTInfo& torrent) {
    // A metainfo is set once; a later call returns FALSE and leaves the pieces and their progress
    // alone.
    if (!torrent.m_bValid || m_pTorrent.m_bValid)
        return FALSE;
    // The copy must come first, because TakePieces reads the hash, piece size and piece count from
    // m_pTorrent.
    m_pTorrent.Copy(torrent);
    TakePieces();
    MarkModified();
    const CString folder = Options.Downloads.Torrent.Get();
    CreateDirectory(folder, nullptr);
    torrent.SaveCopy(folder);
    return TRUE;
}

// Sets every piece back to unknown and the counts to zero, so any progress held before is lost; a
// load fills the states in afterwards.
void CDownloadWithTorrent::TakePieces() {
    m_bTorrent = TRUE;
    std::memcpy(m_pBTH, m_pTorrent.m_pInfoHash, sizeof(m_pBTH));
    m_nPieceSize = m_pTorrent.m_nPieceSize;
    m_nPieceCount = m_pTorrent.m_nPieceCount;
    m_pPieceStates.assign(m_nPieceCount, pieceUnknown);
    m_nVerifiedCount = m_nReceivedCount = m_nPartialCount = 0;
}

// Recomputes the three counts from the states. Unknown and failed pieces are in none of them.
void CDownloadWithTorrent::CountPieces() {
    m_nVerifiedCount =
        static_cast<DWORD>(std::count(m_pPieceStates.begin(), m_pPieceStates.end(), pieceVerified));
    m_nReceivedCount =
        static_cast<DWORD>(std::count(m_pPieceStates.begin(), m_pPieceStates.end(), pieceReceived));
    m_nPartialCount =
        static_cast<DWORD>(std::count(m_pPieceStates.begin(), m_pPieceStates.end(), piecePartial));
}

void CDownloadWithTorrent::MarkPiecePartial(DWORD piece) {
    if (piece >= m_pPieceStates.size())
        return;
    BYTE& state = m_pPieceStates[piece];
    // A further block of a partial piece changes nothing, so the piece is counted once, and a
    // verified or received piece does not fall back.
    if (state == pieceUnknown || state > pieceReceived) {
        state = piecePartial;
        ++m_nPartialCount;
    }
}

void CDownloadWithTorrent::MarkPieceReceived(DWORD piece) {
    if (piece >= m_pPieceStates.size())
        return;
    BYTE& state = m_pPieceStates[piece];
    // A partial piece moves from one count to the other. A piece that was never partial must skip
    // the decrement, or the unsigned partial count would wrap below zero.
    if (state == piecePartial) {
        --m_nPartialCount;
        ++m_nReceivedCount;
        state = pieceReceived;
    } else if (state == pieceUnknown || state > pieceReceived) {
        ++m_nReceivedCount;
        state = pieceReceived;
    }
}

void CDownloadWithTorrent::OnPieceVerified(DWORD piece) {
    for (CDownloadTransfer* transfer = m_pTransferFirst; transfer; transfer = transfer->m_pDlNext)
        if (transfer->m_nProtocol == CDownloadSource::kProtocolBT)
            static_cast<CDownloadTransferBT*>(transfer)->SendHave(piece);
}

void CDownloadWithTorrent::StopTorrent() {
    // The announce goes first, while the peer id is still set.
    SendStoppedAnnounce();
    m_bAnnouncing = FALSE;
    // SendStoppedAnnounce returns early when nothing is owed, so the flag is cleared here for that
    // case too.
    m_bTrackerAnswered = FALSE;
    CloseUploads();
    // MakePeerId takes an all-zero id as none and makes a new one only then.
    std::memset(m_pPeerID, 0, sizeof(m_pPeerID));
}

void CDownloadWithTorrent::Serialize(CArchive& ar, int version) {
    CDownloadWithFile::Serialize(ar, version);
    m_pTorrent.Serialize(ar);
    // Without a valid metainfo the record ends here, for saving and loading alike.
    if (!m_pTorrent.m_bValid)
        return;
    if (ar.IsLoading()) {
        // The pieces must cover the download's own bytes.
        if (m_pTorrent.m_nTotalSize != m_nSize)
            AfxThrowArchiveException(CArchiveException::badIndex);
        // This sizes the state vector to m_nPieceCount, which the raw read below fills; without it
        // the read would have no room.
        TakePieces();
    }
    // The stored counts are still read on loading, to keep the archive position right for the
    // states behind them.
    SerializeField(ar, m_nVerifiedCount);
    SerializeField(ar, m_nReceivedCount);
    SerializeField(ar, m_nPartialCount);
    SerializeRaw(ar, m_pPieceStates.data(), m_nPieceCount);
    // The counts follow from the states; stored ones are not trusted.
    if (ar.IsLoading())
        CountPieces();
}
