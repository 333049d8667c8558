// CHandshakes: the listener. It owns the program's TCP listen socket and a
// thread that accepts incoming connections the address filter allows and
// serves them as handshakes until their first bytes hand them over to the
// taker of their kind, or they are dropped.
//
// The network service starts and stops it. The listener's lock guards the
// handshakes; it is taken inside the transfers lock, so code holding it takes
// the transfers lock only by a timed attempt.
#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "net/Handshake.h"
#include "platform/core/sync.h"
#include "platform/net/winsock.h"

// What takes an incoming connection over once its first bytes tell its kind.
// OnAccept runs on the listener thread with the listener's lock held, so it
// takes the transfers lock only by an attempt of at most 250 ms; with it, it
// moves the socket and both buffers into a transfer of its own
// (CTransfer::TakeOver) and answers TRUE. FALSE, when the lock could not be had
// or it does not want the connection, has the connection dropped.
class CHandshakeTarget {
public:
    virtual BOOL OnAccept(CConnection* connection) = 0;

protected:
    ~CHandshakeTarget() = default;
};

class CHandshakes {
public:
    enum Kind : int { kindBitTorrent, kindUpload, kindCount };
    static constexpr int kBindAttempts = 5;
    static constexpr int kBacklog = 256;
    // The listener thread's longest wait between rounds.
    static constexpr DWORD kRoundWait = 1000;

    CHandshakes() = default;
    ~CHandshakes();
    CHandshakes(const CHandshakes&) = delete;
    CHandshakes& operator=(const CHandshakes&) = delete;

    // Sets the taker of a kind of connection (null: nobody, and such
    // connections are dropped). The takers are kept in constant-initialised
    // storage, so a singleton built before the listener can name itself.
    static void SetTarget(Kind kind, CHandshakeTarget* target);
    static CHandshakeTarget* GetTarget(Kind kind);

    // Binds the listen socket to the network object's own address and port (or
    // fallbacks), listens and starts the thread. FALSE when a listen socket is
    // open already or none can be created.
    BOOL Listen();
    // Closes the listen socket, stops the thread and drops every handshake.
    void Disconnect();

    BOOL IsListening() const { return m_hListen != INVALID_SOCKET; }
    // The C time of the first listener round that saw an accepted connection;
    // 0 before.
    std::time_t GetFirstAcceptTime() const { return m_tFirstAccept; }

private:
    static UINT ThreadStart(LPVOID param);
    void OnRun();
    // FALSE when nothing was accepted: nothing pending, or a refused caller.
    BOOL AcceptConnection();
    static int AcceptCheck(LPWSABUF callerId, LPWSABUF callerData, LPQOS sqos, LPQOS gqos, LPWSABUF calleeId,
                           LPWSABUF calleeData, GROUP* g, DWORD_PTR callbackData);
    void CreateHandshake(SOCKET socket, const SOCKADDR_IN* host);
    void RunHandshakes();
    void MarkFirstAccept();
    // Ends the thread, abandoning it (TRUE) when it does not end in time.
    BOOL StopThread();

    static inline constinit std::atomic<CHandshakeTarget*> s_pTargets[kindCount] = {};

    std::atomic<LONG> m_nAccepted = 0;
    std::atomic<std::time_t> m_tFirstAccept = 0;
    mutable CCriticalSection m_pSection; // the listener's lock, over the handshakes
    CEvent m_pWakeup;                    // every socket of the listener is selected onto it
    std::mutex m_pStartStop;             // one start or stop at a time
    std::atomic<SOCKET> m_hListen = INVALID_SOCKET;
    HANDLE m_hThread = nullptr;
    std::vector<std::unique_ptr<CHandshake>> m_pList;
};

extern CHandshakes Handshakes;
