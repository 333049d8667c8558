/*
 * Carries a peer connection from its socket to its deletion. An outgoing one starts in
 * ConnectForTransfer and sends the whole handshake in OnConnected; an accepted one starts in
 * AttachTo and answers in two parts, from OnHandshake1 and OnHandshake2. Both paths meet in
 * OnOnline, after which OnRead hands the input to ReadPackets. Close deletes the object, so a
 * handshake step that returns FALSE has left nothing to use, and its caller must return at once.
 */
#include "bittorrent/BTClient.h"

#include <cstring>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "bittorrent/BTClients.h"
#include "bittorrent/BTMessages.h"
#include "bittorrent/BTPacket.h"
#include "bittorrent/DownloadTransferBT.h"
#include "downloads/Download.h"
#include "downloads/DownloadSource.h"
#include "downloads/Downloads.h"
#include "net/UploadTransferBT.h"
#include "platform/core/time.h"

CBTClient::CBTClient() {
    m_sUserAgent = u"BitTorrent";
    BTClients.Add(this);
}

CBTClient::~CBTClient() { BTClients.Remove(this); }

void CBTClient::AttachTo(CConnection* connection) {
    TakeOver(connection);
    theApp.Message(MSG_INFO, IDS_BT_CLIENT_ACCEPT, m_sAddress);
}

// Each side's pointer is cleared before that side is closed, and m_bClosing turns a nested call
// into a no-op, so neither side can be closed twice from here. The deletion comes last: the object
// must have been made with new, and no member may be touched after this returns.
void CBTClient::Close() {
    if (m_bClosing)
        return;
    m_bClosing = TRUE;
    if (CUploadTransferBT* upload = m_pUploadTransfer) {
        m_pUploadTransfer = nullptr;
        upload->m_pClient = nullptr;
        upload->Close();
    }
    if (CDownloadTransferBT* download = m_pDownloadTransfer) {
        m_pDownloadTransfer = nullptr;
        // The download side belongs to the download, so it is detached from this client and told
        // of a failure, not deleted here.
        download->DetachClient();
        download->Close(CDownloadTransfer::closeFailure);
    }
    m_pDownload = nullptr;
    CTransfer::Close();
    delete this;
}

BOOL CBTClient::ConnectForTransfer(CDownloadTransferBT* transfer) {
    const CDownloadSource* source = transfer->m_pSource;
    if (!source)
        return FALSE;
    IN_ADDR address = {};
    address.s_addr = source->m_pAddress;
    if (!Connect(&address, source->m_nPort))
        return FALSE;
    // The binding is made only after the connect has started. A failed start leaves both pointers
    // null, so a later Close does not reach the caller's transfer.
    m_pDownload = transfer->m_pDownload;
    m_pDownloadTransfer = transfer;
    theApp.Message(MSG_INFO, IDS_BT_CLIENT_CONNECTING, m_sAddress);
    return TRUE;
}

// A null packet only flushes what is already queued. With release set the reference is dropped
// even when there is no output, so the caller must not use the packet afterwards unless it holds
// another reference.
void CBTClient::Send(CBTPacket* packet, BOOL release) {
    if (packet) {
        if (m_pOutput)
            packet->WriteToBuffer(m_pOutput.get());
        if (release)
            packet->DropReference();
    }
    if (m_pOutput)
        OnWrite();
}

void CBTClient::SendHandshake(BOOL header, BOOL peerId) {
    if (!m_pOutput || !m_pDownload)
        return;
    if (header) {
        const BYTE reserved[8] = {};
        m_pOutput->Add(kProtocolHeader, sizeof kProtocolHeader);
        m_pOutput->Add(reserved, sizeof reserved);
        m_pOutput->Add(m_pDownload->m_pBTH, sizeof m_pDownload->m_pBTH);
    }
    if (peerId)
        m_pOutput->Add(m_pDownload->m_pPeerID, sizeof m_pDownload->m_pPeerID);
    OnWrite();
}

BOOL CBTClient::OnRun() {
    const DWORD now = GetTickCount();
    if (!m_bConnected) {
        if (now - m_tConnected > Options.Connection.dwTOC) {
            theApp.Message(MSG_ERROR, IDS_BT_CLIENT_CONNECT_TIMEOUT, m_sAddress);
            Close();
            return FALSE;
        }
        return TRUE;
    }
    if (!m_bOnline) {
        if (now - m_tConnected > Options.Connection.dwTOH) {
            theApp.Message(MSG_ERROR, IDS_BT_CLIENT_HANDSHAKE_TIMEOUT, m_sAddress);
            Close();
            return FALSE;
        }
        return TRUE;
    }
    // Silence for more than twice LTO counts as a lost peer.
    if (now - m_mInput.m_tLast > Options.Torrent.LTO * 2) {
        theApp.Message(MSG_ERROR, IDS_BT_CLIENT_LOST, m_sAddress);
        Close();
        return FALSE;
    }
    // A keep-alive is queued only when the output is empty, since waiting bytes will show life by
    // themselves. With LP at 120000 it goes out after more than 60000 ms without output.
    if (now - m_mOutput.m_tLast > Options.Torrent.LP / 2 && !m_pOutput->m_nLength)
        Send(CBTPacket::New(CBTPacket::BT_KEEPALIVE));
    if (m_pDownloadTransfer && !m_pDownloadTransfer->OnRun())
        return FALSE;
    if (m_pUploadTransfer && !m_pUploadTransfer->OnRun())
        return FALSE;
    return TRUE;
}

BOOL CBTClient::OnConnected() {
    theApp.Message(MSG_INFO, IDS_BT_CLIENT_HANDSHAKING, m_sAddress);
    SendHandshake(TRUE, TRUE);
    return TRUE;
}

BOOL CBTClient::OnWrite() {
    CTransfer::OnWrite();
    return TRUE;
}

// The message depends on how far the connection came: not connected, online, or in between, which
// is reported as a failed handshake. The error argument is not used.
void CBTClient::OnDropped(BOOL) {
    if (!m_bConnected)
        theApp.Message(MSG_ERROR, IDS_BT_CLIENT_CONNECT_TIMEOUT, m_sAddress);
    else if (m_bOnline)
        theApp.Message(MSG_ERROR, IDS_BT_CLIENT_DROPPED, m_sAddress);
    else
        theApp.Message(MSG_ERROR, IDS_BT_CLIENT_HANDSHAKE_TIMEOUT, m_sAddress);
    Close();
}

BOOL CBTClient::OnRead() {
    if (!CTransfer::OnRead()) {
        Close();
        return FALSE;
    }
    if (!m_bOnline) {
        // m_bShake lets a split handshake resume. If 60 bytes arrive first, the 48 of the header
        // are consumed and 12 stay; the next read skips this part and waits until 20 are there.
        // Messages that follow the peer id in the same read are handled by the ReadPackets call
        // below.
        if (!m_bShake) {
            if (m_pInput->m_nLength < kHeaderLength)
                return TRUE;
            if (!OnHandshake1())
                return FALSE;
        }
        if (m_pInput->m_nLength < kPeerIdLength)
            return TRUE;
        if (!OnHandshake2())
            return FALSE;
    }
    return ReadPackets();
}

BOOL CBTClient::OnHandshake1() {
    if (std::memcmp(m_pInput->m_pBuffer, kProtocolHeader, sizeof kProtocolHeader) != 0) {
        Close();
        return FALSE;
    }
    // The info hash starts at 28, after 20 header bytes and 8 reserved ones, which are not
    // examined. The pointer leads into the input buffer, so the header is removed only when the
    // hash is no longer needed.
    const BYTE* hash = m_pInput->m_pBuffer + 28;
    if (m_bInitiated) {
        if (std::memcmp(hash, m_pDownload->m_pBTH, sizeof m_pDownload->m_pBTH) != 0 ||
            !m_pDownload->IsShared()) {
            theApp.Message(MSG_ERROR, IDS_BT_CLIENT_WRONG_FILE, m_sAddress);
            Close();
            return FALSE;
        }
        if (!m_pDownload->IsTrying()) {
            theApp.Message(MSG_ERROR, u"Request of an inactive Torrent");
            Close();
            return FALSE;
        }
    } else {
        m_pDownload = Downloads.FindByInfoHash(hash, TRUE);
        if (!m_pDownload) {
            theApp.Message(MSG_ERROR, IDS_BT_CLIENT_UNKNOWN_FILE, m_sAddress);
            Close();
            return FALSE;
        }
        if (!m_pDownload->IsTrying()) {
            theApp.Message(MSG_ERROR, u"Request of Inactive Torrent");
            Close();
            return FALSE;
        }
        // An accepted peer gets our header only once its hash has named an active download.
        // SendHandshake also needs m_pDownload, which was set just above. Our peer id follows in
        // OnHandshake2.
        SendHandshake(TRUE, FALSE);
    }
    m_pInput->Remove(kHeaderLength);
    m_bShake = TRUE;
    return TRUE;
}

BOOL CBTClient::OnHandshake2() {
    std::memcpy(m_pPeerID, m_pInput->m_pBuffer, kPeerIdLength);
    m_pInput->Remove(kPeerIdLength);
    m_bExtended = IsExtendedPeerId(m_pPeerID);

    if (m_bInitiated) {
        // The peer's id names the source from now on.
        if (CDownloadSource* source = m_pDownloadTransfer ? m_pDownloadTransfer->m_pSource : nullptr) {
            std::memcpy(source->m_pGUID, m_pPeerID, sizeof source->m_pGUID);
            source->m_bGUID = TRUE;
        }
    } else if (!m_pDownload->IsMoving() && !m_pDownload->IsPaused()) {
        // While the download is moving or paused this step is skipped and m_pDownloadTransfer
        // stays null: the connection then only uploads, which is why the download side is tested
        // for null elsewhere.
        m_pDownloadTransfer = m_pDownload->AttachClient(this);
        if (!m_pDownloadTransfer) {
            m_pDownload = nullptr;
            theApp.Message(MSG_ERROR, IDS_BT_CLIENT_UNKNOWN_FILE, m_sAddress);
            Close();
            return FALSE;
        }
    }

    // The upload side is created for every connection that goes online, so OnPacket can use it
    // without a test. Both sides must be in place before IdentifyPeerClient, which copies the name
    // to them.
    m_pUploadTransfer = new CUploadTransferBT(this, m_pDownload);
    m_bOnline = TRUE;
    m_sUserAgent = u"BitTorrent";
    IdentifyPeerClient();
    if (!m_bInitiated)
        SendHandshake(FALSE, TRUE);
    return OnOnline();
}

BOOL CBTClient::OnOnline() {
    theApp.Message(MSG_INFO, IDS_BT_CLIENT_ONLINE, m_sAddress, m_pDownload->GetDisplayName());
    // The bit field goes out before either side starts, because the protocol allows it only as the
    // first message after the handshake.
    if (CBTPacket* bitfield = m_pDownload->CreateBitfieldPacket())
        Send(bitfield);
    if ((m_pDownloadTransfer && !m_pDownloadTransfer->OnConnected()) ||
        (m_pUploadTransfer && !m_pUploadTransfer->OnConnected())) {
        Close();
        return FALSE;
    }
    return TRUE;
}

void CBTClient::IdentifyPeerClient() { SetUserAgent(PeerClientName(m_pPeerID)); }

void CBTClient::SetUserAgent(const CString& name) {
    // The name is the peer's own text: it reaches the log and the views as one
    // line of printable characters.
    CString text = name;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < 0x20 || text[i] == 0x7F)
            text.SetAt(i, u'?');
    m_sUserAgent = text;
    if (m_pDownloadTransfer) {
        m_pDownloadTransfer->m_sUserAgent = text;
        if (m_pDownloadTransfer->m_pSource)
            m_pDownloadTransfer->m_pSource->m_sServer = text;
    }
    if (m_pUploadTransfer)
        m_pUploadTransfer->m_sUserAgent = text;
}
