// CHandshake: an accepted connection that waits for its first bytes, which
// tell what it is. A BitTorrent handshake goes to the BitTorrent peers, an
// HTTP "GET" or "HEAD" request line to the uploads; a line of anything else is
// logged as corrupt and dropped. The listener thread serves handshakes under
// the listener's lock; a handshake never joins the transfer list.
#pragma once

#include "net/Connection.h"

class CHandshake : public CConnection {
public:
    // The least input that is looked at, and the most taken without a line end.
    static constexpr DWORD kLeastToDecide = 7;
    static constexpr DWORD kMaxFirstLine = 2048;

    // Adopts the accepted socket and logs the accept.
    CHandshake(SOCKET socket, const SOCKADDR_IN* host);

protected:
    // FALSE, which ends the handshake, once "Connection.dwTOH" has passed since
    // the accept.
    BOOL OnRun() override;
    // FALSE once the first bytes decided: handed over or dropped.
    BOOL OnRead() override;
};
