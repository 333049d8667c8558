#include "net/Network.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "net/CloseThreadWait.h"
#include "net/Handshakes.h"
#include "net/NetworkMessages.h"
#include "platform/core/codepage.h"
#include "platform/core/random.h"
#include "platform/core/scan.h"
#include "platform/core/thread.h"
#include "platform/core/time.h"
#include "platform/net/connmgr.h"

namespace {

// Each Connection Manager call is paced by this pause, as the device wants.
constexpr DWORD kLinkPause = 300;
constexpr DWORD kPollInterval = 10000;
// The network thread's turn: a pause, then a short wait for a wake-up.
constexpr DWORD kTurnPause = 300;
constexpr DWORD kTurnWait = 100;
// How long a stop waits for the network thread before it abandons it.
constexpr DWORD kStopWait = 1000;
constexpr size_t kMaxHostName = 64;
constexpr size_t kMaxLinkURL = 1024;
// The priority a link connection is given before it is released.
constexpr DWORD kReleasePriority = CONNMGR_PRIORITY_USERIDLE;

// The bytes go in as the address is written, so 192, 168, 1, 5 gives a value already in network
// order.
ULONG AddressFromBytes(int a, int b, int c, int d) {
    IN_ADDR address;
    address.S_un.S_un_b = {static_cast<u_char>(a), static_cast<u_char>(b), static_cast<u_char>(c),
                           static_cast<u_char>(d)};
    return address.s_addr;
}

} // namespace

CNetwork::CNetwork() { m_pHost.sin_family = AF_INET; }

CNetwork::~CNetwork() {
    m_bEnabled = FALSE;
    StopThread();
}

WORD CNetwork::RandomPort() { return static_cast<WORD>(6800 + std::rand() % 100); }

void CNetwork::SetLinkURL(const CString& url) {
    std::lock_guard lock(m_pFields);
    m_sLinkURL = url;
}

CString CNetwork::GetLinkURL() const {
    std::lock_guard lock(m_pFields);
    return m_sLinkURL;
}

SOCKADDR_IN CNetwork::GetOwnAddress() const {
    std::lock_guard lock(m_pFields);
    return m_pHost;
}

void CNetwork::SetOwnAddress(const SOCKADDR_IN& host) {
    std::lock_guard lock(m_pFields);
    m_pHost = host;
    m_pHost.sin_family = AF_INET;
}

BOOL CNetwork::IsListening() const {
    const SOCKADDR_IN own = GetOwnAddress();
    return m_bEnabled && own.sin_addr.s_addr && own.sin_port && Handshakes.IsListening();
}

DWORD CNetwork::GetIncomingUptime() const {
    const std::time_t first = Handshakes.GetFirstAcceptTime();
    if (!IsListening() || !first)
        return 0;
    const std::time_t now = std::time(nullptr);
    return now > first ? static_cast<DWORD>(now - first) : 0;
}

BOOL CNetwork::Connect(BOOL link) {
    if (link && m_bEnabled) {
        if (GetLinkURL().IsEmpty())
            return FALSE;
        m_bLinkWanted = TRUE;
        m_pWakeup.SetEvent();
        return TRUE;
    }

    std::lock_guard startStop(m_pStartStop);
    if (m_bEnabled)
        return TRUE;
    theApp.Message(MSG_NOTICE, IDS_NETWORK_STARTING);

    SOCKADDR_IN own = {};
    own.sin_family = AF_INET;
    char name[kMaxHostName + 1] = {};
    if (gethostname(name, sizeof name) == 0) {
        if (const hostent* entry = gethostbyname(name); entry && entry->h_addr_list[0]) {
            IN_ADDR first;
            std::memcpy(&first, entry->h_addr_list[0], sizeof first);
            Resolve(platform::FromAnsi(inet_ntoa(first)), static_cast<int>(Options.Connection.dwIP), &own,
                    TRUE);
        }
    }
    {
        std::lock_guard lock(m_pFields);
        m_pHost = own;
    }
    Handshakes.Listen(); // may move the own port

    m_pStopping.ResetEvent();
    m_bLinkWanted = FALSE;
    m_tLastPoll = GetTickCount() - kPollInterval - 1; // the first poll is due at once
    m_bEnabled = TRUE;
    // The thread pauses before it looks at anything, so its object is still
    // there to read the handle from.
    CWinThread* thread = AfxBeginThread(ThreadStart, this);
    m_hThread = thread ? thread->m_hThread : nullptr;
    return TRUE;
}

void CNetwork::Disconnect() {
    std::lock_guard startStop(m_pStartStop);
    if (!m_bEnabled)
        return;
    // A status poll that waits for the Connection Manager gives up at once.
    m_pStopping.SetEvent();
    {
        CSingleLock lock(&m_pSection, TRUE);
        theApp.Message(MSG_INFO, u"");
        theApp.Message(MSG_NOTICE, IDS_NETWORK_DISCONNECTING);
        m_bEnabled = FALSE;
    }
    if (StopThread())
        theApp.Message(MSG_DEBUG, u"Closing Down Network thread.");
    Handshakes.Disconnect();
    {
        CSingleLock lock(&m_pSection, TRUE);
        ReleaseLink();
    }
    theApp.Message(MSG_NOTICE, IDS_NETWORK_DISCONNECTED);
    theApp.Message(MSG_INFO, u"");
}

BOOL CNetwork::StopThread() {
    if (!m_hThread)
        return FALSE;
    m_pStopping.SetEvent();
    m_pWakeup.SetEvent();
    return WaitThenStopThread(m_hThread, kStopWait);
}

UINT CNetwork::ThreadStart(LPVOID param) {
    static_cast<CNetwork*>(param)->ThreadRun();
    return 0;
}

void CNetwork::ThreadRun() {
    while (m_bEnabled && !platform::StopRequested()) {
        if (!Pause(kTurnPause))
            break;
        // The outcome does not matter: a wake-up only shortens the wait, and m_bLinkWanted tells
        // whether there is a request.
        WaitForSingleObject(m_pWakeup, kTurnWait);
        if (!m_bEnabled)
            break;

        CSingleLock lock(&m_pSection, TRUE);
        // Takes and clears the request in one step. Several requests made before this point become
        // one, and one made during the link change stays set for the next turn.
        if (m_bLinkWanted.exchange(FALSE)) {
            ReleaseLink();
            EstablishLink();
        }
        if (!m_hLink)
            continue;
        const DWORD now = GetTickCount();
        // The unsigned difference holds across the tick count's wrap: the value stored at the
        // start gives at least 10001, above the 10000 needed. The time is stored before the poll,
        // which may itself last long, so the interval counts from the poll's beginning.
        if (now - m_tLastPoll > kPollInterval) {
            m_tLastPoll = now;
            m_bLinkUp = PollLinkStatus();
        }
    }
}

// Running out of time is the good case here, as it means that nobody set the stop event. The event
// is reset by hand, so once it is set each later Pause fails at once too, until Connect clears it.
BOOL CNetwork::Pause(DWORD ms) { return WaitForSingleObject(m_pStopping, ms) == WAIT_TIMEOUT; }

BOOL CNetwork::EstablishLink() {
    CString url = GetLinkURL().Left(kMaxLinkURL - 1);
    GUID destination = {};
    if (!Pause(kLinkPause))
        return FALSE;
    if (ConnMgrMapURL(url, &destination, nullptr) == E_FAIL) {
        theApp.Message(MSG_DEBUG, IDS_NETWORK_LINK_FAILED, url);
        return FALSE;
    }

    CONNMGR_CONNECTIONINFO info = {};
    info.cbSize = sizeof info;
    // Tells the Connection Manager that guidDestNet is the field to choose the connection by.
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.guidDestNet = destination;
    if (!Pause(kLinkPause))
        return FALSE;
    // The request is only handed over here; whether the link came up is found out later by
    // PollLinkStatus.
    return ConnMgrEstablishConnection(&info, &m_hLink) != E_FAIL;
}

void CNetwork::ReleaseLink() {
    if (!m_hLink)
        return;
    // Only a link that was up has its priority lowered first. When this or the release fails, the
    // handle stays in m_hLink.
    if (m_bLinkUp && FAILED(ConnMgrSetConnectionPriority(m_hLink, kReleasePriority))) {
        theApp.Message(MSG_DEBUG, IDS_NETWORK_LINK_RELEASE_FAILED);
        return;
    }
    if (SUCCEEDED(ConnMgrReleaseConnection(m_hLink, 0))) {
        m_hLink = nullptr;
        // A released connection is no link, whatever the last poll said.
        m_bLinkUp = FALSE;
    }
}

// Goes round every 300 ms until the link is connected or disconnected, the query fails or a stop
// begins; other states mean another round. The caller's mutex is held throughout, which is why
// each round starts with a Pause that a stop can end.
BOOL CNetwork::PollLinkStatus() {
    if (!m_hLink)
        return FALSE;
    for (;;) {
        if (!Pause(kLinkPause))
            return FALSE;
        DWORD status = 0;
        if (FAILED(ConnMgrConnectionStatus(m_hLink, &status)))
            return FALSE;
        if (status & CONNMGR_STATUS_CONNECTED)
            return TRUE;
        if (status & CONNMGR_STATUS_WAITINGCONNECTION)
            theApp.Message(MSG_DEBUG, IDS_NETWORK_LINK_WAITING, GetLinkURL());
        if (status & CONNMGR_STATUS_DISCONNECTED) {
            theApp.Message(MSG_DEBUG, IDS_NETWORK_LINK_LOST, GetLinkURL());
            return FALSE;
        }
    }
}

BOOL CNetwork::Resolve(const CString& text, int defaultPort, SOCKADDR_IN* host, BOOL allowLookup) {
    *host = {};
    host->sin_family = AF_INET;
    host->sin_port = htons(static_cast<u_short>(defaultPort));
    if (text.IsEmpty())
        return FALSE;

    CString name = text;
    if (const int colon = name.Find(u':'); colon >= 0) {
        int port = 0;
        // A port out of range leaves the default, but the name is cut all the same: "host:70000"
        // with default 6881 gives "host" and 6881.
        if (_stscanf(name.Mid(colon + 1), u"%i", &port) == 1 && port >= 0 && port <= 0xFFFF)
            host->sin_port = htons(static_cast<u_short>(port));
        name = name.Left(colon);
    }

    const std::string bytes = platform::ToAnsi(name.view());
    host->sin_addr.s_addr = inet_addr(bytes.c_str());
    if (host->sin_addr.s_addr != INADDR_NONE)
        return TRUE;
    host->sin_addr.s_addr = 0;
    if (!allowLookup)
        return TRUE;
    const hostent* entry = gethostbyname(bytes.c_str());
    if (!entry || !entry->h_addr_list[0])
        return FALSE;
    std::memcpy(&host->sin_addr, entry->h_addr_list[0], sizeof host->sin_addr);
    return TRUE;
}

BOOL CNetwork::IsReservedAddress(const IN_ADDR* address, BOOL includeOwn) const {
    // Comes before the setting is looked at, so no address counts as reserved even while bILIP is
    // clear.
    if (!address)
        return TRUE;
    if (!Options.Connection.bILIP)
        return FALSE;
    const auto& b = address->S_un.S_un_b;
    if (address->s_addr == 0 || b.s_b1 == 10 || b.s_b1 == 127 || (b.s_b1 == 192 && b.s_b2 == 168))
        return TRUE;
    return includeOwn && address->s_addr == GetOwnAddress().sin_addr.s_addr;
}

void CNetwork::SetOwnAddressText(const CString& text) {
    int a = -1, b = -1, c = -1, d = -1;
    if (_stscanf(text, u"%i.%i.%i.%i", &a, &b, &c, &d) != 4)
        return;
    for (int part : {a, b, c, d}) {
        if (part < 0 || part > 255)
            return;
    }
    IN_ADDR address;
    address.s_addr = AddressFromBytes(a, b, c, d);
    if (IsReservedAddress(&address))
        return;
    // Only the address is replaced. The port from the start stays, and the next start works both
    // out anew.
    std::lock_guard lock(m_pFields);
    m_pHost.sin_addr = address;
}
