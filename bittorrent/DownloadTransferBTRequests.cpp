// The request side of a BitTorrent download transfer: which block to ask for,
// the pipeline of REQUEST messages, CANCEL, and the blocks that answer them.
#include <algorithm>
#include <cstdlib>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "bittorrent/BTClient.h"
#include "bittorrent/BTPacket.h"
#include "bittorrent/DownloadTransferBT.h"
#include "downloads/Download.h"
#include "downloads/DownloadMessages.h"
#include "downloads/DownloadSource.h"
#include "downloads/FragmentedFile.h"

QWORD CDownloadTransferBT::GetRequestSize() {
    const DWORD size = Options.Torrent.RSZ ? Options.Torrent.RSZ : kStandardBlock;
    return std::min(size, CBTPacket::kMaxBlock);
}

BOOL CDownloadTransferBT::SubtractRequests(CFragmentNode** wanted) {
    if (m_pRequested.empty() || m_bChoked)
        return FALSE;
    for (const CRequest& request : m_pRequested)
        SubtractFragment(wanted, request.offset, request.length);
    return TRUE;
}

BOOL CDownloadTransferBT::CancelRequests(QWORD offset, QWORD length) {
    if (m_pRequested.empty() || !m_pDownload->m_nPieceSize)
        return FALSE;
    BOOL cancelled = FALSE;
    for (auto it = m_pRequested.begin(); it != m_pRequested.end();) {
        if (it->offset < offset + length && offset < it->offset + it->length) {
            SendRequestPacket(CBTPacket::BT_CANCEL, *it);
            it = m_pRequested.erase(it);
            cancelled = TRUE;
        } else {
            ++it;
        }
    }
    return cancelled;
}

void CDownloadTransferBT::CancelAllRequests() {
    for (const CRequest& request : m_pRequested)
        SendRequestPacket(CBTPacket::BT_CANCEL, request);
    m_pRequested.clear();
}

void CDownloadTransferBT::SendRequestPacket(BYTE type, const CRequest& request) {
    const QWORD pieceSize = m_pDownload->m_nPieceSize;
    if (!m_pClient || !pieceSize)
        return;
    CBTPacket* packet = CBTPacket::New(type);
    packet->WriteLongBE(static_cast<DWORD>(request.offset / pieceSize));
    packet->WriteLongBE(static_cast<DWORD>(request.offset % pieceSize));
    packet->WriteLongBE(static_cast<DWORD>(request.length));
    m_pClient->Send(packet);
}

const CDownloadTransferBT::CRequest* CDownloadTransferBT::FindRequest(QWORD offset, QWORD length) const {
    for (const CRequest& request : m_pRequested)
        if (offset >= request.offset && length <= request.length &&
            offset - request.offset <= request.length - length)
            return &request;
    return nullptr;
}

BOOL CDownloadTransferBT::HasPiece(QWORD piece) const {
    return m_pAvailable.empty() || (piece < m_pAvailable.size() && m_pAvailable[piece]);
}

void CDownloadTransferBT::SendRequests() {
    if (m_bChoked || !m_bInterested || !m_pClient)
        return;
    const size_t most = Options.Torrent.RP;
    if (m_pRequested.size() >= most) {
        if (m_nState != dtsDownloading)
            SetState(dtsRequesting);
        return;
    }
    const QWORD pieceSize = m_pDownload->m_nPieceSize;
    if (!pieceSize)
        return;

    CFragmentNode* wanted = CopyFragments(m_pDownload->GetEmptyFragments());
    if (m_pDownload->m_bEndgame) {
        // In endgame other peers' requests are asked for again, but never
        // our own a second time.
        SubtractRequests(&wanted);
    } else {
        for (CDownloadTransfer* transfer = m_pDownload->m_pTransferFirst; transfer;
             transfer = transfer->m_pDlNext)
            transfer->SubtractRequests(&wanted);
    }

    const QWORD requestSize = GetRequestSize();
    while (m_pRequested.size() < most) {
        QWORD offset = 0, length = 0;
        if (!SelectBlock(wanted, offset, length))
            break;
        // The chunking may allow more than a peer serves in one block.
        ChunkRange(offset, length, requestSize, TRUE);
        length = std::min(length, requestSize);
        SubtractFragment(&wanted, offset, length);
        m_pRequested.push_back({offset, length});
        const int type = m_nDownloaded && offset % pieceSize ? MSG_DEBUG : MSG_INFO;
        theApp.Message(type, IDS_DOWNLOAD_REQUESTING, offset, offset + length - 1,
                       m_pDownload->GetDisplayName(), m_sAddress);
        SendRequestPacket(CBTPacket::BT_REQUEST, m_pRequested.back());
    }

    if (!wanted && !m_pDownload->m_bEndgame)
        m_pDownload->m_bEndgame = Options.Torrent.EG != 0;
    FragmentPool.FreeChain(wanted);

    if (m_pRequested.empty())
        SetState(dtsTorrent);
    else if (m_nState != dtsDownloading)
        SetState(dtsRequesting);
}

BOOL CDownloadTransferBT::SelectBlock(const CFragmentNode* wanted, QWORD& offset, QWORD& length) const {
    const QWORD pieceSize = m_pDownload->m_nPieceSize;
    const QWORD size = m_pDownload->m_nSize;
    // The pieces the peer has that lie wholly in a wanted range, visited in
    // order until visit returns TRUE; returns how many were visited. They are
    // taken from every range, also from one whose begun piece the peer lacks,
    // so that such a piece never keeps the peer's other pieces from us.
    const auto forEachCandidate = [&](auto visit) {
        QWORD count = 0;
        for (const CFragmentNode* range = wanted; range; range = range->next) {
            const QWORD end = range->End();
            for (QWORD piece = (range->offset + pieceSize - 1) / pieceSize;
                 piece * pieceSize < end && std::min((piece + 1) * pieceSize, size) <= end; ++piece)
                if (HasPiece(piece) && visit(piece, count++))
                    return count;
        }
        return count;
    };

    for (const CFragmentNode* range = wanted; range; range = range->next) {
        if (range->offset % pieceSize) {
            // The rest of a piece begun.
            const QWORD piece = range->offset / pieceSize;
            if (!HasPiece(piece))
                continue;
            offset = range->offset;
            length = std::min((piece + 1) * pieceSize, range->End()) - offset;
            return TRUE;
        }
        if (range->length % pieceSize && range->End() < size) {
            // The start of a piece whose end is present.
            const QWORD piece = (range->End() - 1) / pieceSize;
            if (!HasPiece(piece))
                continue;
            offset = piece * pieceSize;
            length = range->End() - offset;
            return TRUE;
        }
    }

    const QWORD candidates = forEachCandidate([](QWORD, QWORD) { return FALSE; });
    if (!candidates)
        return FALSE;
    const QWORD chosen = static_cast<QWORD>(std::rand()) % candidates;
    forEachCandidate([&](QWORD piece, QWORD index) {
        offset = piece * pieceSize;
        return index == chosen;
    });
    length = std::min(pieceSize, size - offset);
    return TRUE;
}

BOOL CDownloadTransferBT::OnPiece(CBTPacket* packet) {
    if (packet->m_nLength < 8 || (m_nState != dtsRequesting && m_nState != dtsDownloading))
        return TRUE;
    const DWORD piece = packet->ReadLongBE();
    const DWORD begin = packet->ReadLongBE();
    if (piece >= m_pDownload->m_nPieceCount)
        return TRUE;
    const QWORD pieceSize = m_pDownload->m_nPieceSize;
    const QWORD offset = piece * pieceSize + begin;
    const QWORD length = packet->m_nLength - packet->m_nPosition;
    const CRequest* request = length ? FindRequest(offset, length) : nullptr;
    if (!request) {
        // Late after a CANCEL, or never asked for: the bytes are not ours to take.
        theApp.Message(MSG_DEBUG, u"BT %s sent a block (%I64i-%I64i) that was not requested.", m_sAddress,
                       offset, offset + length - 1);
        return TRUE;
    }

    SetState(dtsDownloading);
    // The request is answered: whatever of it did not come is asked for again.
    m_pRequested.erase(m_pRequested.begin() + (request - m_pRequested.data()));
    if (!m_pDownload->WriteReceivedData(offset, packet->m_pBuffer.get() + packet->m_nPosition, length)) {
        // Bytes still missing after the write were not stored.
        if (m_pDownload->m_pFile && m_pDownload->m_pFile->IsRangeEmpty(offset, length))
            m_pDownload->OnWriteError();
        return TRUE;
    }

    // A piece is received once none of it is missing, in whatever order its
    // blocks came; the last piece is shorter than the others.
    const QWORD pieceStart = piece * pieceSize;
    const QWORD pieceLength = std::min(pieceSize, m_pDownload->m_nSize - pieceStart);
    if (m_pDownload->m_pFile->IsRangeEmpty(pieceStart, pieceLength))
        m_pDownload->MarkPiecePartial(piece);
    else
        m_pDownload->MarkPieceReceived(piece);
    m_nDownloaded += length;
    m_pDownload->m_nDownloaded += length;
    if (m_pSource) {
        m_pSource->AddReceivedRange(offset, length);
        m_pSource->OnSuccess();
    }

    SendInterest();
    SendRequests();
    return TRUE;
}
