#include "net/Handshake.h"

#include <cstring>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "bittorrent/BTClient.h"
#include "net/Handshakes.h"
#include "net/NetworkMessages.h"
#include "platform/core/time.h"

namespace {

// Offers the connection to the taker of its kind, if there is one. What it
// does not take is closed with the handshake.
void HandOver(CHandshakes::Kind kind, CConnection* connection) {
    if (CHandshakeTarget* target = CHandshakes::GetTarget(kind))
        target->OnAccept(connection);
}

BOOL StartsWith(const CString& line, LPCTSTR prefix) {
    const CString start(prefix);
    return line.Left(start.GetLength()) == start;
}

} // namespace

CHandshake::CHandshake(SOCKET socket, const SOCKADDR_IN* host) {
    Accept(socket, host);
    theApp.Message(MSG_INFO, IDS_HANDSHAKE_ACCEPTED, m_sAddress, static_cast<int>(ntohs(m_pHost.sin_port)));
}

BOOL CHandshake::OnRun() { return GetTickCount() - m_tConnected <= Options.Connection.dwTOH; }

BOOL CHandshake::OnRead() {
    if (!CConnection::OnRead())
        return FALSE;

    for (;;) {
        const DWORD length = m_pInput->m_nLength;
        if (length < kLeastToDecide)
            return TRUE;
        if (length >= sizeof CBTClient::kProtocolHeader &&
            std::memcmp(m_pInput->m_pBuffer, CBTClient::kProtocolHeader, sizeof CBTClient::kProtocolHeader) ==
                0) {
            HandOver(CHandshakes::kindBitTorrent, this);
            return FALSE;
        }

        CString line;
        if (!m_pInput->ReadLine(line, TRUE))
            return length < kMaxFirstLine;
        if (line.IsEmpty()) {
            // Blank lines before a request are skipped; what follows them may
            // already be here.
            m_pInput->ReadLine(line);
            continue;
        }

        theApp.Message(MSG_DEBUG, u"%s: HANDSHAKE: %s", m_sAddress, line);
        // The request line stays in the input, for the upload to read.
        if (StartsWith(line, u"GET") || StartsWith(line, u"HEAD"))
            HandOver(CHandshakes::kindUpload, this);
        else
            theApp.Message(MSG_ERROR, IDS_HANDSHAKE_CORRUPT, m_sAddress);
        return FALSE;
    }
}
