/*
 * Carries one TCP connection from opening to close. Connect or Accept sets up the socket and both
 * buffers; the owner then calls ServiceEvents repeatedly, which turns the recorded network events
 * into the virtual steps, and a FALSE from it means the connection is finished. OnRead appends to
 * m_pInput for a subclass to parse, while OnWrite drains what was queued in m_pOutput.
 */
#include "net/Connection.h"

#include <algorithm>
#include <climits>

#include "app/BrisvaneApp.h"
#include "net/Network.h"
#include "net/NetworkMessages.h"
#include "net/Security.h"
#include "platform/core/codepage.h"
#include "platform/core/time.h"

CConnection::CConnection() = default;

CConnection::~CConnection() { CloseSocket(); }

// Port and address are copied as they are, in network order; the rest of the structure is zeroed.
void CConnection::SetPeer(const SOCKADDR_IN& host) {
    m_pHost = {};
    m_pHost.sin_family = AF_INET;
    m_pHost.sin_port = host.sin_port;
    m_pHost.sin_addr = host.sin_addr;
    m_sAddress = platform::FromAnsi(inet_ntoa(m_pHost.sin_addr));
}

// Can be called repeatedly. The buffers stay, unlike in Close.
void CConnection::CloseSocket() {
    if (m_hSocket != INVALID_SOCKET)
        closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}

// TRUE means only that the attempt is under way: m_bConnected stays FALSE until ServiceEvents sees
// FD_CONNECT, even if the connect succeeds at once.
BOOL CConnection::Connect(const IN_ADDR* address, WORD port) {
    if (m_hSocket != INVALID_SOCKET || !address || !address->s_addr || !port)
        return FALSE;
    if (Security.IsDenied(address)) {
        theApp.Message(MSG_ERROR, IDS_SECURITY_OUTGOING_DENIED, platform::FromAnsi(inet_ntoa(*address)));
        return FALSE;
    }

    SOCKADDR_IN host = {};
    host.sin_port = htons(port);
    host.sin_addr = *address;
    SetPeer(host);

    m_hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_hSocket == INVALID_SOCKET)
        return FALSE;
    // Set before connecting, so that the connect cannot block the calling thread.
    ULONG nonBlocking = 1;
    ioctlsocket(m_hSocket, FIONBIO, &nonBlocking);

    if (WSAConnect(m_hSocket, reinterpret_cast<const sockaddr*>(&m_pHost), sizeof m_pHost, nullptr, nullptr,
                   nullptr, nullptr) != 0) {
        const int error = WSAGetLastError();
        // WSAEWOULDBLOCK is the normal answer of a non-blocking connect in progress; any other
        // error ends the attempt.
        if (error != WSAEWOULDBLOCK) {
            theApp.Message(MSG_DEBUG, u"connect() error 0x%x", error);
            CloseSocket();
            return FALSE;
        }
    }

    m_pInput = std::make_unique<CBuffer>();
    m_pOutput = std::make_unique<CBuffer>();
    m_bInitiated = TRUE;
    m_bConnected = FALSE;
    m_tConnected = GetTickCount();
    return TRUE;
}

// The port is turned to host order because the other overload turns it back. host must not be
// null.
BOOL CConnection::Connect(const SOCKADDR_IN* host) { return Connect(&host->sin_addr, ntohs(host->sin_port)); }

// The connection is complete already, so no FD_CONNECT follows and OnConnected is not called.
void CConnection::Accept(SOCKET socket, const SOCKADDR_IN* host) {
    m_hSocket = socket;
    SetPeer(*host);
    m_pInput = std::make_unique<CBuffer>();
    m_pOutput = std::make_unique<CBuffer>();
    m_bInitiated = FALSE;
    m_bConnected = TRUE;
    m_tConnected = m_mInput.m_tLast = m_mOutput.m_tLast = GetTickCount();
    ULONG nonBlocking = 1;
    ioctlsocket(m_hSocket, FIONBIO, &nonBlocking);
}

// Bytes already received move along unparsed, so the new owner can read the stream from its start.
// The meters are not carried over; only their last-activity times are set, to now.
void CConnection::TakeOver(CConnection* other) {
    CloseSocket();
    m_pHost = other->m_pHost;
    m_sAddress = other->m_sAddress;
    m_hSocket = other->m_hSocket;
    m_bInitiated = other->m_bInitiated;
    m_bConnected = other->m_bConnected;
    m_tConnected = other->m_tConnected;
    m_pInput = std::move(other->m_pInput);
    m_pOutput = std::move(other->m_pOutput);
    m_sUserAgent = other->m_sUserAgent;
    m_mInput.m_tLast = m_mOutput.m_tLast = GetTickCount();

    // Otherwise the other's destructor would close the socket that now belongs here.
    other->m_hSocket = INVALID_SOCKET;
    other->m_mInput.Clear();
    other->m_mOutput.Clear();
}

void CConnection::Close() {
    CloseSocket();
    m_pInput.reset();
    m_pOutput.reset();
}

BOOL CConnection::ServiceEvents() {
    if (m_hSocket == INVALID_SOCKET)
        return OnRun();

    // Reading the events also clears them, so each is seen in one step only. The null event handle
    // leaves the event object alone, which other sockets may share.
    WSANETWORKEVENTS events = {};
    WSAEnumNetworkEvents(m_hSocket, nullptr, &events);

    if (events.lNetworkEvents & FD_CONNECT) {
        if (events.iErrorCode[FD_CONNECT_BIT]) {
            OnDropped(TRUE);
            return FALSE;
        }
        m_bConnected = TRUE;
        m_tConnected = m_mInput.m_tLast = m_mOutput.m_tLast = GetTickCount();
        if (!OnConnected())
            return FALSE;
    }

    // Noted now but acted on after OnRead, so that the last bytes sent before the close are still
    // received.
    const BOOL closed = (events.lNetworkEvents & FD_CLOSE) != 0;
    const int closeError = events.iErrorCode[FD_CLOSE_BIT];

    // Both run whatever events were reported, so output queued since the last step goes out
    // without waiting for FD_WRITE.
    if (!OnWrite() || !OnRead())
        return FALSE;

    if (closed) {
        OnDropped(closeError != 0);
        return FALSE;
    }
    return OnRun();
}

BOOL CConnection::OnRun() { return TRUE; }

BOOL CConnection::OnConnected() { return TRUE; }

BOOL CConnection::OnRead() {
    if (m_hSocket == INVALID_SOCKET)
        return FALSE;

    BYTE chunk[kReadChunk];
    DWORD total = 0;
    BOOL stored = TRUE;
    while (total < kReadLimit) {
        // The limit is no multiple of the chunk: after 102 chunks of 10240 bytes, 1044480 in all,
        // the last piece is at most 4095.
        const int want = static_cast<int>(std::min(kReadChunk, kReadLimit - total));
        const int got = recv(m_hSocket, reinterpret_cast<char*>(chunk), want, 0);
        // No data yet, an orderly end and an error all just stop the loop; ServiceEvents learns of
        // a close from FD_CLOSE.
        if (got <= 0)
            break;
        m_mInput.m_tLast = GetTickCount();
        total += static_cast<DWORD>(got);
        // Bytes that cannot be kept would leave a hole in the stream.
        if (!m_pInput->Add(chunk, static_cast<size_t>(got))) {
            stored = FALSE;
            break;
        }
    }
    if (total)
        m_mInput.Add(total, GetTickCount());
    return stored;
}

BOOL CConnection::OnWrite() {
    if (m_hSocket == INVALID_SOCKET)
        return FALSE;
    if (!m_pOutput->m_nLength)
        return TRUE;

    // The pointer must stay valid through the loop, so sent bytes are removed once, after it. With
    // 5000 bytes queued and 3000 taken, 2000 stay for the next step.
    const char* data = reinterpret_cast<const char*>(m_pOutput->m_pBuffer);
    const DWORD length = m_pOutput->m_nLength;
    DWORD sent = 0;
    while (sent < length) {
        // send takes an int length, so a larger remainder is cut to INT_MAX.
        const int n =
            send(m_hSocket, data + sent, static_cast<int>(std::min<DWORD>(length - sent, INT_MAX)), 0);
        if (n <= 0)
            break;
        sent += static_cast<DWORD>(n);
    }
    if (sent) {
        m_pOutput->Remove(sent);
        m_mOutput.m_tLast = GetTickCount();
        m_mOutput.Add(sent, m_mOutput.m_tLast);
    }
    return TRUE;
}

void CConnection::OnDropped(BOOL) {}

BOOL CConnection::OnHeaderLine(const CString& name, const CString& value) {
    if (name.CompareNoCase(u"User-Agent") == 0)
        m_sUserAgent = value;
    else if (name.CompareNoCase(u"Remote-IP") == 0)
        Network.SetOwnAddressText(value);
    return TRUE;
}

BOOL CConnection::OnHeadersComplete() { return TRUE; }

// Both meters get the same tick, so their speeds cover the same span.
void CConnection::UpdateMeters() {
    const DWORD now = GetTickCount();
    m_mInput.Measure(now);
    m_mOutput.Measure(now);
}
