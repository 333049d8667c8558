/*
 * Accepts incoming connections and serves them on one thread until each is handed over or dropped.
 * Listen binds the socket, selects it onto m_pWakeup and starts the thread; accepted sockets are
 * selected onto the same event, so a single wait covers them all. Disconnect swaps out m_hListen,
 * which ends the loop, then waits for the thread and empties the list. m_pStartStop is taken
 * before m_pSection wherever both are needed.
 */
#include "net/Handshakes.h"

#include <cstring>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "net/CloseThreadWait.h"
#include "net/Network.h"
#include "net/NetworkMessages.h"
#include "net/Security.h"
#include "platform/core/codepage.h"
#include "platform/core/thread.h"

namespace {

// How long a stop waits for the thread before it abandons it, and the pause
// after that.
constexpr DWORD kStopWait = 1000;
constexpr DWORD kStopPause = 100;

CString Dotted(const IN_ADDR& address) { return platform::FromAnsi(inet_ntoa(address)); }

} // namespace

CHandshakes::~CHandshakes() {
    // At exit the log may be gone already: stop without a word.
    if (const SOCKET listening = m_hListen.exchange(INVALID_SOCKET); listening != INVALID_SOCKET)
        closesocket(listening);
    StopThread();
}

// The slots are atomic, so a taker can be set while the listener thread looks one up.
void CHandshakes::SetTarget(Kind kind, CHandshakeTarget* target) { s_pTargets[kind] = target; }

CHandshakeTarget* CHandshakes::GetTarget(Kind kind) { return s_pTargets[kind]; }

// m_pSection is held to the end, which keeps the new thread waiting in OnRun until m_hThread is
// stored.
BOOL CHandshakes::Listen() {
    std::lock_guard startStop(m_pStartStop);
    CSingleLock lock(&m_pSection, TRUE);
    if (m_hListen != INVALID_SOCKET)
        return FALSE;
    const SOCKET listening = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listening == INVALID_SOCKET)
        return FALSE;

    SOCKADDR_IN own = Network.GetOwnAddress();
    if (!own.sin_port)
        own.sin_port = htons(static_cast<u_short>(Options.Connection.dwIP));
    SOCKADDR_IN host = {};
    host.sin_family = AF_INET;
    host.sin_port = own.sin_port;
    // Without this option the address stays zero, which binds to all interfaces.
    if (Options.Connection.bIB)
        host.sin_addr = own.sin_addr;

    BOOL bound = FALSE;
    // Attempt 1 uses the wanted address and port, attempt 2 the same port on any address, and
    // attempts 3 to 5 a random port each.
    for (int attempt = 1; attempt <= kBindAttempts; ++attempt) {
        if (bind(listening, reinterpret_cast<const sockaddr*>(&host), sizeof host) == 0) {
            bound = TRUE;
            break;
        }
        theApp.Message(MSG_ERROR, IDS_LISTEN_BIND_FAILED, Dotted(host.sin_addr),
                       static_cast<int>(ntohs(host.sin_port)));
        if (attempt == 1) {
            host.sin_addr.s_addr = INADDR_ANY;
        } else {
            host.sin_port = htons(CNetwork::RandomPort());
            // Kept in step, so the address given to Network names the port that was bound.
            own.sin_port = host.sin_port;
        }
    }
    if (!own.sin_addr.s_addr) {
        int length = sizeof own;
        getsockname(listening, reinterpret_cast<sockaddr*>(&own), &length);
    }
    Network.SetOwnAddress(own);
    if (bound)
        theApp.Message(MSG_INFO, IDS_LISTEN_ACCEPTING, Dotted(own.sin_addr),
                       static_cast<int>(ntohs(own.sin_port)));

    // Without a bound socket the listen fails and no connection can arrive;
    // the thread runs all the same until the listener is stopped.
    WSAEventSelect(listening, m_pWakeup.m_hObject, FD_ACCEPT);
    listen(listening, kBacklog);
    // Set before the thread starts, since OnRun ends as soon as it finds INVALID_SOCKET here.
    m_hListen = listening;
    // The thread first takes the lock held here, so its object is still
    // there to read the handle from.
    CWinThread* thread = AfxBeginThread(ThreadStart, this);
    m_hThread = thread ? thread->m_hThread : nullptr;
    return TRUE;
}

void CHandshakes::Disconnect() {
    std::lock_guard startStop(m_pStartStop);
    // Closing the socket ends the thread's loop.
    if (const SOCKET listening = m_hListen.exchange(INVALID_SOCKET); listening != INVALID_SOCKET)
        closesocket(listening);
    if (StopThread()) {
        theApp.Message(MSG_DEBUG, u"WARNING: Terminating CHandshakes thread.");
        Sleep(kStopPause);
    }
    // Taken only after the wait: the thread needs this lock to serve handshakes and could not
    // finish its round if it were held earlier.
    CSingleLock lock(&m_pSection, TRUE);
    // Cleared with the first accept time, so that the next Listen starts its own record.
    m_nAccepted = 0;
    m_tFirstAccept = 0;
    m_pList.clear();
}

// The event is set because a sleeping thread could otherwise take up to kRoundWait, 1000 ms, to
// notice, which is as long as kStopWait allows. FALSE also when there is no thread.
BOOL CHandshakes::StopThread() {
    if (!m_hThread)
        return FALSE;
    m_pWakeup.SetEvent();
    return WaitThenStopThread(m_hThread, kStopWait);
}

UINT CHandshakes::ThreadStart(LPVOID param) {
    static_cast<CHandshakes*>(param)->OnRun();
    return 0;
}

void CHandshakes::OnRun() {
    { CSingleLock started(&m_pSection, TRUE); }
    while (m_hListen != INVALID_SOCKET && !platform::StopRequested()) {
        // A timeout runs a round too, so a silent connection still reaches its time limit check
        // about once a second.
        WaitForSingleObject(m_pWakeup.m_hObject, kRoundWait);
        while (AcceptConnection()) {
        }
        RunHandshakes();
        // Takes what arrived while the handshakes were served; these connections get their first
        // service in the next round.
        while (AcceptConnection()) {
        }
        MarkFirstAccept();
    }
}

BOOL CHandshakes::AcceptConnection() {
    SOCKADDR_IN host = {};
    int length = sizeof host;
    // WSAEventSelect made the listen socket non-blocking, so this fails at once when nothing is
    // pending and ends the caller's loop.
    const SOCKET socket = WSAAccept(m_hListen, reinterpret_cast<sockaddr*>(&host), &length, AcceptCheck,
                                    reinterpret_cast<DWORD_PTR>(this));
    if (socket == INVALID_SOCKET)
        return FALSE;
    // Counted before the filter below, so a caller denied there still sets the first accept time;
    // one refused by AcceptCheck does not.
    ++m_nAccepted;
    if (Security.IsDenied(&host.sin_addr)) {
        closesocket(socket);
        theApp.Message(MSG_ERROR, IDS_SECURITY_INCOMING_DENIED, Dotted(host.sin_addr));
    } else {
        CreateHandshake(socket, &host);
    }
    return TRUE;
}

// Called from within WSAAccept, on the listener thread. A caller without a complete address is
// refused, as there is nothing to test against the filter.
int CHandshakes::AcceptCheck(LPWSABUF callerId, LPWSABUF, LPQOS, LPQOS, LPWSABUF, LPWSABUF, GROUP*,
                             DWORD_PTR) {
    if (!callerId || !callerId->buf || callerId->len < sizeof(SOCKADDR_IN))
        return CF_REJECT;
    SOCKADDR_IN caller;
    // Copied out because the buffer is a plain char pointer with no promised alignment.
    std::memcpy(&caller, callerId->buf, sizeof caller);
    if (Security.IsDenied(&caller.sin_addr)) {
        theApp.Message(MSG_ERROR, IDS_SECURITY_INCOMING_DENIED, Dotted(caller.sin_addr));
        return CF_REJECT;
    }
    return CF_ACCEPT;
}

void CHandshakes::CreateHandshake(SOCKET socket, const SOCKADDR_IN* host) {
    CSingleLock lock(&m_pSection, TRUE);
    // Replaces the FD_ACCEPT selection that an accepted socket inherits from the listen socket.
    WSAEventSelect(socket, m_pWakeup.m_hObject, FD_READ | FD_WRITE | FD_CLOSE);
    m_pList.push_back(std::make_unique<CHandshake>(socket, host));
}

void CHandshakes::RunHandshakes() {
    CSingleLock lock(&m_pSection, TRUE);
    // The index moves only past a handshake that stays. If entry 1 of three is erased, the old
    // entry 2 becomes entry 1 and is served next.
    for (size_t i = 0; i < m_pList.size();) {
        // A finished handshake closes its socket with it, unless a taker has
        // taken it over.
        if (m_pList[i]->ServiceEvents())
            ++i;
        else
            m_pList.erase(m_pList.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Keeps the first time only; later rounds leave it until Disconnect sets it to 0.
void CHandshakes::MarkFirstAccept() {
    if (m_nAccepted && !m_tFirstAccept)
        m_tFirstAccept = std::time(nullptr);
}
