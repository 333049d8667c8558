/*
 * Keeps the choke, interest and availability state of one peer and decides from it when to ask for
 * blocks. HAVE and BITFIELD fill m_pAvailable; SendInterest then compares it with the download's
 * empty ranges and tells the peer when the answer changes. UNCHOKE and the periodic step lead to
 * SendRequests, which asks for nothing unless we are unchoked and interested, so interest is
 * settled first. The transfer and its client point at each other, and Close cuts both links before
 * the base class finishes.
 */
#include "bittorrent/DownloadTransferBT.h"

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "bittorrent/BTClient.h"
#include "bittorrent/BTPacket.h"
#include "downloads/Download.h"
#include "downloads/DownloadMessages.h"
#include "downloads/DownloadSource.h"
#include "downloads/FragmentedFile.h"
#include "platform/core/time.h"

namespace {

constexpr DWORD kMinute = 60000;

} // namespace

// The source request timer starts now, so the first periodic request waits a full interval.
CDownloadTransferBT::CDownloadTransferBT(CDownloadSource* source, CBTClient* client)
    : CDownloadTransfer(source, CBTPacket::kProtocol), m_pClient(client), m_tSourceRequest(GetTickCount()) {
    m_sUserAgent = u"BitTorrent";
    m_nState = client ? dtsConnecting : dtsNull;
}

BOOL CDownloadTransferBT::StartConnection() {
    auto* client = new CBTClient();
    // m_pClient is set only after this succeeds, so Close cannot reach the failed client and it is
    // deleted here.
    if (!client->ConnectForTransfer(this)) {
        delete client;
        Close(closeRemoval);
        return FALSE;
    }
    m_pClient = client;
    SetState(dtsConnecting);
    m_tConnected = GetTickCount();
    m_pHost = client->m_pHost;
    m_sAddress = client->m_sAddress;
    return TRUE;
}

BOOL CDownloadTransferBT::OnConnected() {
    SetState(dtsTorrent);
    m_pHost = m_pClient->m_pHost;
    m_sAddress = m_pClient->m_sAddress;
    if (m_pSource)
        m_pSource->SetLastSeen();
    theApp.Message(MSG_INFO, IDS_DOWNLOAD_CONNECTED, m_sAddress);
    if (!m_pDownload->PrepareFile()) {
        Close(closeKeep);
        return FALSE;
    }
    return TRUE;
}

BOOL CDownloadTransferBT::OnRun() {
    const DWORD now = GetTickCount();
    // The unsigned difference survives the tick counter's wrap: from 0xFFFFFF00 to 0x700 it gives
    // 2048, so the step runs.
    if (now - m_tRunThrottle >= kStepInterval) {
        m_tRunThrottle = now;
        SendInterest();
        if (m_nState == dtsRequesting || m_nState == dtsDownloading || m_nState == dtsTorrent)
            SendRequests();
    }
    // "Torrent.SXP" 0 asks no peer for sources beyond the first request that
    // answers its offer.
    if (m_pClient && m_pClient->m_bExchange && Options.Torrent.SXP &&
        now - m_tSourceRequest >= static_cast<QWORD>(Options.Torrent.SXP) * kMinute) {
        // Stamped on sending, not on the reply, so a silent peer is not asked again at the next
        // step.
        m_tSourceRequest = now;
        m_pClient->Send(CBTPacket::New(CBTPacket::BT_SOURCE_REQUEST));
    }
    return TRUE;
}

void CDownloadTransferBT::Close(CloseReason reason) {
    m_pRequested.clear();
    if (CBTClient* client = m_pClient) {
        // Both pointers are cleared before the client is used again, so closing it cannot lead
        // back into this transfer.
        m_pClient = nullptr;
        client->m_pDownloadTransfer = nullptr;
        if (client->IsOnline())
            client->Send(CBTPacket::New(CBTPacket::BT_NOT_INTERESTED));
        else
            client->Close();
    }
    CDownloadTransfer::Close(reason);
}

DWORD CDownloadTransferBT::GetRate() {
    const DWORD rate = MeasureRate();
    if (m_pSource)
        m_pSource->m_nSpeed = rate;
    return rate;
}

DWORD CDownloadTransferBT::MeasureRate() {
    if (!m_pClient)
        return 0;
    m_pClient->UpdateMeters();
    return m_pClient->m_mInput.m_nMeasure;
}

CString CDownloadTransferBT::GetStateText(BOOL longText) const {
    if (m_nState != dtsTorrent)
        return CDownloadTransfer::GetStateText(longText);
    // Lack of interest hides a choke: a new transfer has both and shows "Uninterested".
    return !m_bInterested ? u"Uninterested" : m_bChoked ? u"Choked" : u"Requesting";
}

BOOL CDownloadTransferBT::OnChoke(CBTPacket*) {
    if (m_bChoked)
        return TRUE;
    m_bChoked = TRUE;
    // Outside the requesting and downloading states OnPiece drops blocks, so one still under way
    // when the choke came is not written.
    SetState(dtsTorrent);
    theApp.Message(MSG_DEBUG, u"Download from %s was choked.", m_sAddress);
    CancelAllRequests();
    return TRUE;
}

BOOL CDownloadTransferBT::OnUnchoke(CBTPacket*) {
    // A second UNCHOKE leaves the requests out, which the peer still serves.
    if (!m_bChoked)
        return TRUE;
    m_bChoked = FALSE;
    SetState(dtsTorrent);
    m_pRequested.clear();
    theApp.Message(MSG_DEBUG, u"Download from %s was UNchoked.", m_sAddress);
    SendRequests();
    return TRUE;
}

BOOL CDownloadTransferBT::OnHave(CBTPacket* packet) {
    if (packet->m_nLength != 4)
        return TRUE;
    const DWORD piece = packet->ReadLongBE();
    if (piece >= m_pDownload->m_nPieceCount)
        return TRUE;
    // Growing the map fills it with zeros and keeps earlier entries, so HAVE also works for a peer
    // that sent no BITFIELD.
    m_pAvailable.resize(m_pDownload->m_nPieceCount);
    m_pAvailable[piece] = 1;
    SendInterest();
    return TRUE;
}

BOOL CDownloadTransferBT::OnBitfield(CBTPacket* packet) {
    m_pAvailable.clear();
    const DWORD pieces = m_pDownload->m_nPieceCount;
    if (!pieces || !m_pDownload->m_nPieceSize)
        return TRUE;
    m_pAvailable.assign(pieces, 0);
    // The first piece is the high bit: piece 10 is tested in byte 1 with mask 0x20. Pieces beyond
    // a short bitfield stay 0, and spare bits are ignored.
    for (DWORD piece = 0; piece < pieces && piece / 8 < packet->m_nLength; ++piece)
        if (packet->m_pBuffer[piece / 8] & (0x80 >> (piece % 8)))
            m_pAvailable[piece] = 1;
    SendInterest();
    return TRUE;
}

void CDownloadTransferBT::SendHave(DWORD piece) {
    if (!m_pClient || !m_pClient->IsOnline())
        return;
    CBTPacket* packet = CBTPacket::New(CBTPacket::BT_HAVE);
    packet->WriteLongBE(piece);
    m_pClient->Send(packet);
}

BOOL CDownloadTransferBT::HasWantedPiece() const {
    const QWORD size = m_pDownload->m_nPieceSize;
    if (m_pAvailable.empty() || !size || !m_pDownload->m_pFile)
        return FALSE;
    // End() is exclusive: with pieces of 256 bytes, a range from 200 to 600 covers pieces 0 to 2,
    // as 599 / 256 is 2.
    for (const CFragmentNode* range = m_pDownload->GetEmptyFragments(); range; range = range->next) {
        // Every piece the range touches, also when it crosses into the next
        // piece with less than a piece's length.
        const QWORD last = (range->End() - 1) / size;
        for (QWORD piece = range->offset / size; piece <= last && piece < m_pAvailable.size(); ++piece)
            if (m_pAvailable[piece])
                return TRUE;
    }
    return FALSE;
}

void CDownloadTransferBT::SendInterest() {
    const BOOL interested = HasWantedPiece();
    // Without a client the flag stays unchanged, so the change is not lost but sent by a later
    // call.
    if (interested == m_bInterested || !m_pClient)
        return;
    m_bInterested = interested;
    if (!interested) {
        // Nothing more to ask for: the pipeline is empty and the transfer idle.
        m_pRequested.clear();
        if (m_nState == dtsRequesting || m_nState == dtsDownloading)
            SetState(dtsTorrent);
    }
    m_pClient->Send(CBTPacket::New(interested ? CBTPacket::BT_INTERESTED : CBTPacket::BT_NOT_INTERESTED));
}
