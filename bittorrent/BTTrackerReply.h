// CBTTrackerReply: a tracker's answer to an announce, taken apart before the
// download is touched: a failure (with or without the tracker's reason), or
// the interval until the next announce and the peers the tracker listed.
//
// The answer is outside input. Its size, the number of peers taken from it,
// the length of its texts and the host names looked up for it are bounded;
// peers without a usable address or port are left out.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "platform/net/winsock.h"

class CBENode;

class CBTTrackerReply {
public:
    enum Result {
        resultUnreadable, // not bencoded, too large, or neither a dictionary nor a string
        resultError,      // a bencoded string instead of a dictionary: its text is the reason
        resultFailure,    // a dictionary with a "failure reason"
        resultNoInterval, // a dictionary with neither a reason nor an integer "interval"
        resultPeers,      // an interval and the peers listed
    };

    struct Peer {
        IN_ADDR address = {}; // network order; 0 while a host name is not resolved
        WORD port = 0;        // host order
        CString host;         // a listed peer's "ip" text; empty for a compact one
        BOOL hasPeerId = FALSE;
        BYTE peerId[20] = {};
    };

    // The largest answer read: a few hundred peers take a few kilobytes.
    static constexpr size_t kMaxBody = 1u << 20;
    // No more peers are taken from one answer than the most an announce asks for.
    static constexpr size_t kMaxPeers = 300;
    // Host names looked up for one answer; each lookup may block for a while.
    static constexpr size_t kMaxHostNames = 16;
    // Texts longer than a host name can be are no host names.
    static constexpr int kMaxHostLength = 253;
    // The tracker's texts shown and logged are cut to this many characters.
    static constexpr int kMaxReasonLength = 256;
    // The interval is taken within these bounds, in seconds.
    static constexpr LONGLONG kMinInterval = 120;
    static constexpr LONGLONG kMaxInterval = 3600;

    // Takes the decompressed body apart; an empty or malformed one is unreadable.
    void Parse(const BYTE* data, size_t length);
    // Looks up the listed peers given by host name (blocking: never under the
    // transfers lock) and drops those that do not resolve to a usable address,
    // and those left when cancel is set.
    void ResolvePeers(const std::atomic<BOOL>& cancel);

    // The interval clamped to its bounds, in milliseconds.
    DWORD GetIntervalMs() const;

    Result m_nResult = resultUnreadable;
    CString m_sReason; // for resultError and resultFailure
    LONGLONG m_nInterval = 0;
    std::vector<Peer> m_pPeers;

    // A peer may be connected to: an address of a host (not 0.x, multicast,
    // reserved or broadcast) and a port other than 0.
    static BOOL IsUsableAddress(const IN_ADDR& address, WORD port);

private:
    void ParseDictionary(const CBENode& root);
    void ParseCompactPeers(const CBENode& peers);
    void ParsePeerList(const CBENode& peers);
    BOOL ParsePeer(const CBENode& entry, Peer& peer) const;
    // A tracker's text for the log and the status: control characters become
    // blanks, and it is cut to kMaxReasonLength.
    static CString ReasonText(const CBENode& node);
};
