// The peer wire messages of an online peer connection: framing, dispatch and
// the extension messages of extended peers.
#include <memory>

#include "app/BrisvaneApp.h"
#include "bittorrent/BENode.h"
#include "bittorrent/BTClient.h"
#include "bittorrent/BTMessages.h"
#include "bittorrent/BTPacket.h"
#include "bittorrent/DownloadTransferBT.h"
#include "bittorrent/SHA1.h"
#include "downloads/Download.h"
#include "downloads/DownloadSource.h"
#include "downloads/SourceLink.h"
#include "net/UploadTransferBT.h"

namespace {

// The peer id a "btc://host:port/peer-id/info-hash/" link carries.
BOOL PeerIdOfLink(const CString& url, BYTE* peerId) {
    const int host = url.Find(u"://");
    const int start = host < 0 ? -1 : url.Find(u'/', host + 3);
    const int end = start < 0 ? -1 : url.Find(u'/', start + 1);
    return end > start + 1 && HashFromBase32(url.Mid(start + 1, end - start - 1), peerId);
}

} // namespace

// One read can bring several messages or only part of one, so the loop runs until ReadBuffer has
// no complete message left.
BOOL CBTClient::ReadPackets() {
    for (;;) {
        CBTPacket* packet = nullptr;
        try {
            packet = CBTPacket::ReadBuffer(m_pInput.get());
        } catch (const CPacketException&) {
            // A frame longer than any message: the peer is not speaking the
            // protocol, and its input is not kept.
            theApp.Message(MSG_ERROR, u"BT %s sent a message longer than %u bytes.", m_sAddress,
                           CBTPacket::kMaxFrame);
            Close();
            return FALSE;
        }
        if (!packet)
            return TRUE;
        BOOL result = TRUE;
        try {
            result = OnPacket(packet);
        } catch (const CException&) {
            // A malformed payload is one bad message; the connection stays
            // online and the next one is read.
        }
        // The reference is dropped before the result is looked at, so the packet is released even
        // when its handler closed the connection. After a FALSE this object may be gone, and the
        // input must not be read again.
        packet->DropReference();
        if (!result)
            return FALSE;
    }
}

BOOL CBTClient::OnPacket(CBTPacket* packet) {
    // Messages for the download side count as handled when there is none. The upload side is used
    // untested because OnHandshake2 creates it before any message is read.
    switch (packet->m_nType) {
    case CBTPacket::BT_CHOKE:
        // The order of the && matters: RunChoking uses members, so it may run only if the handler
        // has kept the connection.
        return (!m_pDownloadTransfer || m_pDownloadTransfer->OnChoke(packet)) && RunChoking();
    case CBTPacket::BT_UNCHOKE:
        return (!m_pDownloadTransfer || m_pDownloadTransfer->OnUnchoke(packet)) && RunChoking();
    case CBTPacket::BT_INTERESTED:
        return m_pUploadTransfer->OnInterested(packet) && RunChoking();
    case CBTPacket::BT_NOT_INTERESTED:
        return m_pUploadTransfer->OnNotInterested(packet) && RunChoking();
    case CBTPacket::BT_HAVE:
        return !m_pDownloadTransfer || m_pDownloadTransfer->OnHave(packet);
    // The size is rounded up to whole bytes: 10 pieces need (10 + 7) / 8 = 2 bytes, so 3 close the
    // connection. A shorter field is passed on to OnBitfield.
    case CBTPacket::BT_BITFIELD:
        // A bit field longer than the torrent's pieces need is no bit field
        // of this torrent.
        if (packet->m_nLength > (m_pDownload->m_nPieceCount + 7) / 8) {
            theApp.Message(MSG_ERROR, u"BT %s sent a bit field of %u bytes for %u pieces.", m_sAddress,
                           packet->m_nLength, m_pDownload->m_nPieceCount);
            Close();
            return FALSE;
        }
        return !m_pDownloadTransfer || m_pDownloadTransfer->OnBitfield(packet);
    case CBTPacket::BT_REQUEST:
        return m_pUploadTransfer->OnRequest(packet);
    case CBTPacket::BT_PIECE:
        return !m_pDownloadTransfer || m_pDownloadTransfer->OnPiece(packet);
    case CBTPacket::BT_CANCEL:
        return m_pUploadTransfer->OnCancel(packet);
    case CBTPacket::BT_EXTENSION_HANDSHAKE:
        if (m_bExtended)
            OnExtendedHandshake(packet);
        return TRUE;
    // Source messages are ignored until the peer's extension handshake has set m_bExchange.
    case CBTPacket::BT_SOURCE_REQUEST:
        return !m_bExchange || OnSourceRequest(packet);
    case CBTPacket::BT_SOURCE_RESPONSE:
        return !m_bExchange || !m_pDownloadTransfer || m_pDownloadTransfer->OnSourceResponse(packet);
    // Keep-alives and unknown types end here and leave the connection open.
    default:
        return TRUE;
    }
}

BOOL CBTClient::RunChoking() {
    if (m_pDownload)
        m_pDownload->RunChoking();
    return TRUE;
}

// An oversized or undecodable handshake is ignored and the connection goes on. Each key is
// optional and has its type checked on its own, so one bad entry does not spoil the others.
void CBTClient::OnExtendedHandshake(CBTPacket* packet) {
    if (packet->m_nLength > kMaxExtendedHandshake)
        return;
    const std::unique_ptr<CBENode> root = CBENode::Decode(packet->m_pBuffer.get(), packet->m_nLength);
    if (!root || !root->IsType(CBENode::beDict))
        return;

    // Replaces the name that was derived from the peer id.
    if (const CBENode* agent = root->GetNode("user-agent"); agent && agent->IsType(CBENode::beString))
        SetUserAgent(agent->GetString());
    if (const CBENode* nick = root->GetNode("nickname");
        nick && nick->IsType(CBENode::beString) && m_pDownloadTransfer && m_pDownloadTransfer->m_pSource)
        m_pDownloadTransfer->m_pSource->m_sNick = nick->GetString();
    if (const CBENode* exchange = root->GetNode("source-exchange");
        exchange && exchange->IsType(CBENode::beInt) && exchange->GetInt() >= 2) {
        // From here on the peer's source requests are answered. Ours is sent at once, but only
        // with a download side, since OnPacket would otherwise discard the response.
        m_bExchange = TRUE;
        if (m_pDownloadTransfer)
            Send(CBTPacket::New(CBTPacket::BT_SOURCE_REQUEST));
    }
    theApp.Message(MSG_INFO, IDS_BT_CLIENT_EXTENDED, m_sAddress, m_sUserAgent);
}

// Builds a dictionary whose "peers" list has one dictionary per usable source: address and port
// for BitTorrent sources whose transfer is past connecting, a URL for HTTP sources that have
// delivered content and are not push-only.
BOOL CBTClient::OnSourceRequest(CBTPacket*) {
    CBENode root;
    // The node starts out null and becomes a list with the first keyless Add, so its count stays 0
    // when no source qualifies and no reply is sent.
    CBENode* peers = root.Add("peers");
    for (const CDownloadSource* source = m_pDownload->m_pSourceFirst; source; source = source->m_pNext) {
        if (source->m_nProtocol == CDownloadSource::kProtocolBT && source->m_pTransfer &&
            source->m_pTransfer->m_nState > CDownloadTransfer::dtsConnecting) {
            CBENode* peer = peers->Add();
            BYTE peerId[20];
            // A link without a readable peer id only loses that entry; the address and port are
            // still listed.
            if (PeerIdOfLink(source->m_sURL, peerId))
                peer->Add("peer id")->SetString(peerId, sizeof peerId);
            IN_ADDR address = {};
            address.s_addr = source->m_pAddress;
            peer->Add("ip")->SetString(DottedAddress(address));
            peer->Add("port")->SetInt(source->m_nPort);
        } else if (source->m_nProtocol == CDownloadSource::kProtocolHTTP && source->m_bReadContent &&
                   !source->m_bPushOnly) {
            peers->Add()->Add("url")->SetString(source->m_sURL);
        }
    }
    if (!peers->GetCount())
        return TRUE;

    CBuffer encoded;
    if (!root.Encode(encoded))
        return TRUE;
    CBTPacket* reply = CBTPacket::New(CBTPacket::BT_SOURCE_RESPONSE);
    reply->Write(encoded.m_pBuffer, encoded.m_nLength);
    // Send drops the reference that New gave, so the reply must not be used after this.
    Send(reply);
    return TRUE;
}
