// Source exchange on the download side: the sources an extended peer lists in
// its reply become sources of the download.
#include <memory>

#include "app/BrisvaneApp.h"
#include "bittorrent/BENode.h"
#include "bittorrent/BTPacket.h"
#include "bittorrent/DownloadTransferBT.h"
#include "downloads/Download.h"
#include "downloads/DownloadMessages.h"
#include "net/Network.h"

namespace {

constexpr size_t kPeerIdLength = 20;

// A string of the dictionary, or null.
const CBENode* StringOf(const CBENode* dict, LPCSTR key) {
    const CBENode* node = dict->GetNode(key);
    return node && node->IsType(CBENode::beString) ? node : nullptr;
}

} // namespace

BOOL CDownloadTransferBT::OnSourceResponse(CBTPacket* packet) {
    const std::unique_ptr<CBENode> root = CBENode::Decode(packet->m_pBuffer.get(), packet->m_nLength);
    if (!root || !root->IsType(CBENode::beDict))
        return TRUE;
    const CBENode* peers = root->GetNode("peers");
    if (!peers || !peers->IsType(CBENode::beList))
        return TRUE;

    int added = 0;
    for (size_t i = 0; i < peers->GetCount(); ++i) {
        const CBENode* peer = peers->GetChild(i);
        if (!peer->IsType(CBENode::beDict))
            continue;
        if (const CBENode* url = StringOf(peer, "url")) {
            // Only a name already looked up gives a source: we hold the
            // transfers lock.
            if (m_pDownload->AddUrlSource(url->GetString(), FALSE))
                ++added;
            continue;
        }
        const CBENode* peerId = StringOf(peer, "peer id");
        const CBENode* ip = StringOf(peer, "ip");
        const CBENode* port = peer->GetNode("port");
        if (!peerId || peerId->GetBytes().size() != kPeerIdLength || !ip || !port ||
            !port->IsType(CBENode::beInt) || port->GetInt() < 1 || port->GetInt() > 0xFFFF)
            continue;
        // A dotted address as it stands; a host name is not looked up under
        // the transfers lock, and so gives no address.
        SOCKADDR_IN host = {};
        if (!CNetwork::Resolve(ip->GetString(), static_cast<int>(port->GetInt()), &host, FALSE) ||
            !host.sin_addr.s_addr)
            continue;
        const WORD hostPort = ntohs(host.sin_port);
        theApp.Message(MSG_DEBUG, u"Peer response: %s: %s:%i", m_sAddress, ip->GetString(), hostPort);
        if (m_pDownload->AddPeerSource(reinterpret_cast<const BYTE*>(peerId->GetBytes().data()),
                                       &host.sin_addr, hostPort))
            ++added;
    }
    theApp.Message(MSG_INFO, IDS_DOWNLOAD_TORRENT_SOURCES, added, m_sAddress);
    return TRUE;
}
