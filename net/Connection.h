// CConnection: one non-blocking IPv4 TCP connection with an input and an
// output buffer and a rate meter each way. It does no protocol work: a service
// step turns the socket's network events into calls of the virtual operations,
// which the peer connections override to parse input and produce output.
//
// A connection has no lock. Its owner serves it on one thread at a time, and
// selects its socket onto the event it waits on.
#pragma once

#include <memory>

#include "net/Buffer.h"
#include "net/RateMeter.h"
#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "platform/net/winsock.h"

class CConnection {
public:
    // The most one read step takes from the socket, and the piece it takes at a
    // time, so that one busy connection cannot hold its thread for long.
    static constexpr DWORD kReadLimit = 1048575;
    static constexpr DWORD kReadChunk = 10240;

    CConnection();
    virtual ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // Starts an outgoing connect; the port is in host order. FALSE, with
    // nothing logged, unless the connection is closed and the address and port
    // are given; FALSE too when the connect fails at once.
    virtual BOOL Connect(const IN_ADDR* address, WORD port);
    // The same for an address and port in network order.
    virtual BOOL Connect(const SOCKADDR_IN* host);
    // Adopts an accepted socket.
    virtual void Accept(SOCKET socket, const SOCKADDR_IN* host);
    // Moves the other connection's socket, buffers and state into this one; the
    // other is left closed, so deleting it closes nothing.
    virtual void TakeOver(CConnection* other);
    // Closes the socket and deletes both buffers.
    virtual void Close();

    // One service step: the connect result, then sending, then receiving, then
    // the close or the periodic step. FALSE when the connection is finished.
    BOOL ServiceEvents();
    // Recomputes both meters' speeds over the last six seconds.
    void UpdateMeters();

    SOCKADDR_IN m_pHost = {}; // the peer
    CString m_sAddress;       // the peer's address as a dotted quad
    BOOL m_bInitiated = FALSE;
    BOOL m_bConnected = FALSE;
    DWORD m_tConnected = 0; // ticks of the connect attempt, the accept or the completed connect
    SOCKET m_hSocket = INVALID_SOCKET;
    std::unique_ptr<CBuffer> m_pInput;
    std::unique_ptr<CBuffer> m_pOutput;
    CString m_sUserAgent;
    CRateMeter m_mInput;
    CRateMeter m_mOutput;

protected:
    // The periodic step; FALSE ends the connection.
    virtual BOOL OnRun();
    // An outgoing connect completed.
    virtual BOOL OnConnected();
    // Receives into the input buffer; subclasses call this first, then parse.
    virtual BOOL OnRead();
    // Sends as much of the output buffer as the socket takes.
    virtual BOOL OnWrite();
    // The connect failed or the peer closed, with `error` for a failure or a
    // reset.
    virtual void OnDropped(BOOL error);
    // One HTTP-style header line: "User-Agent" names the peer's client, and
    // "Remote-IP" tells the network object the address the peer sees us at.
    virtual BOOL OnHeaderLine(const CString& name, const CString& value);
    virtual BOOL OnHeadersComplete();

private:
    void SetPeer(const SOCKADDR_IN& host);
    void CloseSocket();
};
