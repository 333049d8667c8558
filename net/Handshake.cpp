#include "net/Handshake.h"

#include <cstring>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "net/Handshakes.h"
#include "net/NetworkMessages.h"
#include "net/Transfers.h"
#include "platform/core/time.h"

namespace {

// The length byte and the protocol name that begin a BitTorrent handshake.
constexpr char kProtocolHeader[] = "\x13"
                                   "BitTorrent protocol";
constexpr DWORD kProtocolHeaderLength = sizeof kProtocolHeader - 1;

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
        if (length >= kProtocolHeaderLength &&
            std::memcmp(m_pInput->m_pBuffer, kProtocolHeader, kProtocolHeaderLength) == 0) {
            HandOver(CHandshakes::GetTarget(CHandshakes::kindBitTorrent));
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
            HandOver(CHandshakes::GetTarget(CHandshakes::kindUpload));
        else
            theApp.Message(MSG_ERROR, IDS_HANDSHAKE_CORRUPT, m_sAddress);
        return FALSE;
    }
}

BOOL CHandshake::HandOver(CHandshakeTarget* target) {
    if (!target)
        return FALSE;
    CSingleLock lock(&Transfers.m_pSection);
    if (!lock.Lock(kHandOverWait))
        return FALSE;
    return target->OnAccept(this);
}
