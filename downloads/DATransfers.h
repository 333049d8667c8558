// CDATransfers: the accelerator queue. Plain HTTP downloads whose data file is
// open wait here for a body transfer; the Transfers thread starts at most one
// per pass, and no more than "Downloads.MaxFiles" run at once. The queue also
// knows every running header probe and body transfer, so that shut-down can
// end them and wait for their threads.
//
// Its lock guards the lists only; it is taken inside the transfers lock,
// never around it.
#pragma once

#include <deque>
#include <vector>

#include "platform/core/sync.h"
#include "platform/core/types.h"

class CDownload;
class CDATransfer;
class CDAHeaderRequest;

class CDATransfers {
public:
    // How long shut-down waits for the cancelled threads to end.
    static constexpr DWORD kShutdownWait = 5000;

    CDATransfers() = default;
    ~CDATransfers() = default;
    CDATransfers(const CDATransfers&) = delete;
    CDATransfers& operator=(const CDATransfers&) = delete;

    // Appends a listed download that is not queued yet. The caller holds the
    // transfers lock.
    void Enqueue(CDownload* download);
    // The running list, kept by the transfers themselves.
    void AddRunning(CDATransfer* transfer);
    void RemoveRunning(CDATransfer* transfer);
    // The running header probes, kept by the probes themselves.
    void AddHeader(CDAHeaderRequest* request);
    void RemoveHeader(CDAHeaderRequest* request);

    // Once per pass of the Transfers thread: starts a body transfer for the
    // first queued download that has none running yet, while fewer than
    // "Downloads.MaxFiles" run. Takes the transfers lock.
    void RunQueue();

    INT_PTR GetQueueCount() const;
    INT_PTR GetRunningCount() const;
    BOOL IsQueued(const CDownload* download) const;
    // The body transfers running for the download.
    int GetTransferCount(const CDownload* download) const;
    // TRUE while shut-down runs: results are no longer applied.
    BOOL IsStopping() const;

    // Cancels every running probe and transfer, whose results are then
    // dropped, and waits up to kShutdownWait for their threads to end. The
    // queue is emptied. Called at exit, without the transfers lock.
    void Shutdown();

private:
    struct Queued {
        CDownload* download; // found again by its serial id before use
        DWORD serial;
    };
    // The queued download of the entry when it is still listed as that
    // download; the transfers lock is held.
    static CDownload* FindListed(const Queued& entry);

    mutable CCriticalSection m_pSection;
    std::vector<CDATransfer*> m_pRunning;
    std::deque<Queued> m_pQueue;
    std::vector<CDAHeaderRequest*> m_pHeaders;
    BOOL m_bStopping = FALSE;
};

extern CDATransfers DATransfers;
