// CTransfer: a connection that carries a transfer and is served by the
// Transfers thread while its socket is open. CTransfers: the list of every
// such connection, the program-wide transfers lock and the Transfers thread,
// whose pass serves each transfer once, round-robin, and then runs the
// downloads, the accelerator queue, the deferred file writes and the feed
// fetch pump.
//
// The transfers lock is outermost: code holding it may take the other locks,
// never the other way round. The list is changed and walked only under it.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "net/Connection.h"
#include "platform/core/list.h"
#include "platform/core/sync.h"

class CTransfer : public CConnection {
public:
    CTransfer() = default;
    ~CTransfer() override;

    // Connects and, when the connect started, joins the transfer list.
    BOOL Connect(const IN_ADDR* address, WORD port) override;
    using CConnection::Connect;
    // Takes over the other connection and joins the transfer list.
    void TakeOver(CConnection* other) override;
    // Leaves the transfer list and closes the socket.
    void Close() override;
    void ClearHeaders();

    // The header lines received so far; index i of one matches index i of the other.
    std::vector<CString> m_pHeaderName;
    std::vector<CString> m_pHeaderValue;
    // The pass of the Transfers thread that last served this transfer.
    DWORD m_nRunCookie = 0;

protected:
    BOOL OnHeaderLine(const CString& name, const CString& value) override;
};

class CTransfers {
public:
    // The scratch buffer of the piece verification step on the Transfers thread.
    static constexpr DWORD kBufferSize = 262144;

    CTransfers();
    ~CTransfers();
    CTransfers(const CTransfers&) = delete;
    CTransfers& operator=(const CTransfers&) = delete;

    // Selects the transfer's socket onto the transfers event, puts it at the
    // head of the list unless it is there already and starts the thread.
    void Add(CTransfer* transfer);
    // Removes the socket's selection and takes the transfer off the list.
    void Remove(CTransfer* transfer);
    INT_PTR GetCount() const;

    // TRUE when the thread runs or was started because there is work.
    BOOL StartThread();
    // Asks the thread to end and waits for it, then zeroes the totals.
    void StopThread();
    BOOL IsRunning() const;

    DWORD m_nBuffer = kBufferSize;
    std::unique_ptr<BYTE[]> m_pBuffer;
    mutable CMutex m_pSection; // the transfers lock

private:
    static UINT ThreadStart(LPVOID param);
    void OnRun();
    void OnRunTransfers();
    // With the transfers lock held: clears the run flag when nothing is left.
    void OnCheckExit();
    BOOL HasWork() const;
    // Ends when `thread` has ended (its handle is no longer a running thread's).
    static BOOL HasEnded(HANDLE thread);

    CList<CTransfer*> m_pList;
    HANDLE m_hThread = nullptr;
    std::atomic<BOOL> m_bThread = FALSE;
    CEvent m_pWakeup;
    DWORD m_nRunCookie = 0;
};

extern CTransfers Transfers;
