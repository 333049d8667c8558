// Takes any bytes apart as a tracker's answer; whatever it holds, the peers
// taken from it are bounded and each has a usable address or a host name to
// look up.
#include <cstdint>
#include <cstdlib>

#include "bittorrent/BTTrackerReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    CBTTrackerReply reply;
    reply.Parse(data, size);
    if (reply.m_pPeers.size() > CBTTrackerReply::kMaxPeers)
        std::abort();
    if (reply.m_sReason.GetLength() > CBTTrackerReply::kMaxReasonLength)
        std::abort();
    for (const CBTTrackerReply::Peer& peer : reply.m_pPeers) {
        if (reply.m_nResult != CBTTrackerReply::resultPeers || peer.port == 0)
            std::abort();
        if (peer.address.s_addr == 0 ? peer.host.IsEmpty()
                                     : !CBTTrackerReply::IsUsableAddress(peer.address, peer.port))
            std::abort();
    }
    if (reply.m_nResult == CBTTrackerReply::resultPeers) {
        const DWORD interval = reply.GetIntervalMs();
        if (interval < CBTTrackerReply::kMinInterval * 1000 ||
            interval > CBTTrackerReply::kMaxInterval * 1000)
            std::abort();
    }
    return 0;
}
