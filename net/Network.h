// CNetwork: the on/off switch of the network side. Starting it works out the
// device's own address and listen port and starts the listener and the network
// thread, which asks the Connection Manager for a data link when one is wanted
// and watches its status. It also resolves host texts with an optional port and tells
// reserved (private) addresses apart.
//
// Any thread may ask IsEnabled, IsLinkUp, Resolve and IsReservedAddress. The
// network mutex guards the link connection, its requests and status polls;
// code may take it while holding the transfers lock, never the other way
// round. Link requests and status polls run on the network thread, so that a
// caller holding the transfers lock never waits for the Connection Manager.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/core/sync.h"
#include "platform/core/types.h"
#include "platform/net/winsock.h"

class CNetwork {
public:
    CNetwork();
    ~CNetwork();
    CNetwork(const CNetwork&) = delete;
    CNetwork& operator=(const CNetwork&) = delete;

    BOOL IsEnabled() const { return m_bEnabled; }
    // On, with an own address and port, and the listener's socket open.
    BOOL IsListening() const;
    // Seconds since the listener first saw an accepted connection; 0 while not
    // listening or before the first.
    DWORD GetIncomingUptime() const;
    // The result of the last status poll of the link connection.
    BOOL IsLinkUp() const { return m_bLinkUp; }

    // A port from 6800 to 6899.
    static WORD RandomPort();

    // Without link: starts the service, or leaves a running one as it is.
    // With link while the service runs: asks the network thread to replace the
    // link connection by one for the link URL; FALSE when that URL is empty.
    BOOL Connect(BOOL link = FALSE);
    // Stops the service and releases the link; nothing while it is off.
    void Disconnect();

    // The URL whose destination network the next link request maps.
    void SetLinkURL(const CString& url);
    CString GetLinkURL() const;

    // The device's own address and listen port (network order).
    SOCKADDR_IN GetOwnAddress() const;
    // Set by the listener to the address and port it listens at.
    void SetOwnAddress(const SOCKADDR_IN& host);
    // Takes a dotted address ("%i.%i.%i.%i" of four numbers up to 255) as the
    // own address unless it is reserved.
    void SetOwnAddressText(const CString& text);

    // Reads "host" or "host:port" into an address, with defaultPort (host
    // order) when no port from 0 to 65535 follows the colon. A dotted host is
    // read as it stands; another one is looked up when allowLookup is set
    // (this blocks: keep it off the transfers lock), else the result is TRUE
    // with address 0. FALSE for an empty text or a name without an address.
    static BOOL Resolve(const CString& text, int defaultPort, SOCKADDR_IN* host, BOOL allowLookup = TRUE);
    // 0.0.0.0, 10.x, 127.x and 192.168.x, and with includeOwn the own address;
    // none at all while "Connection.bILIP" is clear. TRUE without an address.
    BOOL IsReservedAddress(const IN_ADDR* address, BOOL includeOwn = FALSE) const;

private:
    static UINT ThreadStart(LPVOID param);
    void ThreadRun();
    // Ends the network thread, abandoning it (TRUE) when it does not end in time.
    BOOL StopThread();
    // The link steps, with the network mutex held: on the network thread, and
    // the release at the stop too.
    BOOL EstablishLink();
    void ReleaseLink();
    BOOL PollLinkStatus();
    // Waits ms, or less when the service is being stopped: FALSE then.
    BOOL Pause(DWORD ms);

    CMutex m_pSection;               // the network mutex
    CEvent m_pWakeup;                // ends the network thread's wait early
    CEvent m_pStopping{FALSE, TRUE}; // set while the service is being stopped
    std::mutex m_pStartStop;         // one start or stop at a time
    mutable std::mutex m_pFields;    // the own address and the link URL
    SOCKADDR_IN m_pHost = {};
    CString m_sLinkURL;
    std::atomic<BOOL> m_bEnabled = FALSE;
    std::atomic<BOOL> m_bLinkWanted = FALSE;
    std::atomic<BOOL> m_bLinkUp = FALSE;
    DWORD m_tLastPoll = 0;
    HANDLE m_hThread = nullptr;
    HANDLE m_hLink = nullptr;
};

extern CNetwork Network;
