/*
 * Decodes a tracker's bencoded answer into a result code, a reason, an interval and a list of
 * peers. Parse picks the branch by the type of the root, and the peers come either as a packed
 * string or as a list of dictionaries. Peers listed by host name leave Parse with address 0, so
 * ResolvePeers has to run before the addresses are used. Parsing itself does not touch the
 * network.
 */
#include "bittorrent/BTTrackerReply.h"

#include <algorithm>
#include <cstring>

#include "bittorrent/BENode.h"
#include "downloads/SourceLink.h"
#include "net/Network.h"

namespace {

constexpr size_t kCompactPeerSize = 6;

// Letters, digits, dots, hyphens and underscores: a name the resolver may be
// asked about. Anything else (blanks, colons, controls) is no host name.
BOOL IsHostName(const CString& text) {
    if (text.IsEmpty() || text.GetLength() > CBTTrackerReply::kMaxHostLength)
        return FALSE;
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR c = text[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && !(c >= u'0' && c <= u'9') && c != u'.' && c != u'-' && c != u'_')
            return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL CBTTrackerReply::IsUsableAddress(const IN_ADDR& address, WORD port) {
    const BYTE first = address.S_un.S_un_b.s_b1;
    return port != 0 && first != 0 && first < 224;
}

CString CBTTrackerReply::ReasonText(const CBENode& node) {
    // Cut first; the loop then replaces characters one for one, so the length stays within the
    // limit.
    CString text = node.GetString().Left(kMaxReasonLength);
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < 0x20 || text[i] == 0x7F)
            text.SetAt(i, u' ');
    return text;
}

// Starting again from a default reply drops the results of an earlier call, and makes each early
// return below mean resultUnreadable.
void CBTTrackerReply::Parse(const BYTE* data, size_t length) {
    *this = CBTTrackerReply();
    if (length > kMaxBody)
        return;
    const std::unique_ptr<CBENode> root = CBENode::Decode(data, length);
    if (!root)
        return;
    if (root->IsType(CBENode::beString)) {
        m_nResult = resultError;
        m_sReason = ReasonText(*root);
    } else if (root->IsType(CBENode::beDict)) {
        ParseDictionary(*root);
    }
}

void CBTTrackerReply::ParseDictionary(const CBENode& root) {
    // A failure reason wins over everything else: an interval or peers in the same dictionary are
    // not read.
    if (const CBENode* reason = root.GetNode("failure reason"); reason && reason->IsType(CBENode::beString)) {
        m_nResult = resultFailure;
        m_sReason = ReasonText(*reason);
        return;
    }
    const CBENode* interval = root.GetNode("interval");
    if (!interval || !interval->IsType(CBENode::beInt)) {
        m_nResult = resultNoInterval;
        return;
    }
    // Set before the peers are looked at: an answer with an interval but missing or malformed
    // peers still counts as a success, with an empty list.
    m_nResult = resultPeers;
    m_nInterval = interval->GetInt();
    if (const CBENode* peers = root.GetNode("peers")) {
        if (peers->IsType(CBENode::beList))
            ParsePeerList(*peers);
        else if (peers->IsType(CBENode::beString))
            ParseCompactPeers(*peers);
    }
}

void CBTTrackerReply::ParseCompactPeers(const CBENode& peers) {
    const std::string& bytes = peers.GetBytes();
    // A length that is no multiple of 6 means the entries cannot be told apart, so none is taken.
    if (bytes.size() % kCompactPeerSize != 0)
        return;
    for (size_t at = 0; at < bytes.size() && m_pPeers.size() < kMaxPeers; at += kCompactPeerSize) {
        const auto* entry = reinterpret_cast<const BYTE*>(bytes.data() + at);
        Peer peer;
        std::memcpy(&peer.address, entry, 4);
        // The port is big-endian: bytes 1A E1 give 6881. The address above is copied unchanged, as
        // it is already in network order.
        peer.port = static_cast<WORD>((entry[4] << 8) | entry[5]);
        if (IsUsableAddress(peer.address, peer.port))
            m_pPeers.push_back(peer);
    }
}

void CBTTrackerReply::ParsePeerList(const CBENode& peers) {
    for (size_t i = 0; i < peers.GetCount() && m_pPeers.size() < kMaxPeers; ++i) {
        Peer peer;
        if (ParsePeer(*peers.GetChild(i), peer))
            m_pPeers.push_back(peer);
    }
}

BOOL CBTTrackerReply::ParsePeer(const CBENode& entry, Peer& peer) const {
    if (!entry.IsType(CBENode::beDict))
        return FALSE;
    const CBENode* ip = entry.GetNode("ip");
    const CBENode* port = entry.GetNode("port");
    if (!ip || !ip->IsType(CBENode::beString) || !port || !port->IsType(CBENode::beInt))
        return FALSE;
    // Checked at full width, before the cast to WORD: 65537 would otherwise turn into port 1.
    if (port->GetInt() < 1 || port->GetInt() > 0xFFFF)
        return FALSE;
    peer.port = static_cast<WORD>(port->GetInt());
    // The id is optional: one of the wrong type or length is ignored and the peer is kept without
    // it.
    if (const CBENode* id = entry.GetNode("peer id");
        id && id->IsType(CBENode::beString) && id->GetBytes().size() == 20) {
        peer.hasPeerId = TRUE;
        std::memcpy(peer.peerId, id->GetBytes().data(), sizeof peer.peerId);
    }
    peer.host = ip->GetString();
    if (ParseDottedAddress(peer.host, &peer.address))
        return IsUsableAddress(peer.address, peer.port);
    // Address 0 marks the peer as a host name still to be looked up; ResolvePeers tests for
    // exactly this.
    peer.address.s_addr = 0;
    return IsHostName(peer.host);
}

void CBTTrackerReply::ResolvePeers(const std::atomic<BOOL>& cancel) {
    size_t lookups = 0;
    // The predicate does the work too: it fills in the address of a peer that stays, and returns
    // true for one to be dropped.
    std::erase_if(m_pPeers, [&](Peer& peer) {
        if (peer.host.IsEmpty() || peer.address.s_addr != 0)
            return false;
        // Once 16 names have been looked up, failed lookups included, the remaining names are
        // dropped unasked. Peers with a numeric address are kept by the test above, even after a
        // cancel.
        if (cancel || lookups == kMaxHostNames)
            return true;
        ++lookups;
        SOCKADDR_IN host = {};
        if (!CNetwork::Resolve(peer.host, peer.port, &host, TRUE) ||
            !IsUsableAddress(host.sin_addr, peer.port))
            return true;
        peer.address = host.sin_addr;
        return false;
    });
}

DWORD CBTTrackerReply::GetIntervalMs() const {
    // Clamped before the multiplication, so the product fits a DWORD: 30 seconds become 120000 ms,
    // 86400 become 3600000 ms.
    return static_cast<DWORD>(std::clamp(m_nInterval, kMinInterval, kMaxInterval) * 1000);
}
