// CBTTrackerRequest: one announce to a torrent's HTTP tracker, on a worker
// thread of its own so that the Transfers thread never waits for the network.
// The torrent layer decides when to announce and with which event; the request
// builds the announce URL, fetches it, takes the answer apart and, holding the
// transfers lock, adds the peers it lists as sources and reports success or
// failure to the download. The thread deletes its object when it ends.
//
// Running requests are kept on a list so that shut-down can wait for them, and
// end those still running by cancelling their fetch.
#pragma once

#include <atomic>

#include "bittorrent/BTTrackerReply.h"
#include "net/SimpleHttpRequest.h"
#include "platform/core/thread.h"

class CDownload;

class CBTTrackerRequest : public CWinThread {
public:
    // A number of wanted peers at or above this is not sent.
    static constexpr WORD kNoNumWant = 300;
    // How long the answer tries for the transfers lock before it is dropped.
    static constexpr DWORD kLockWait = 250;
    // How long shut-down waits for running requests before it cancels them.
    static constexpr DWORD kShutdownWait = 5000;

    // Each does nothing when the torrent has no tracker URL; otherwise starts
    // one request. Called with the transfers lock held.
    static void AnnounceStarted(CDownload* download, WORD numWant);
    static void AnnounceUpdate(CDownload* download, WORD numWant);
    static void AnnounceCompleted(CDownload* download);
    // The answer to "stopped" is not read.
    static void AnnounceStopped(CDownload* download);

    // The announce URL: the tracker URL and the parameters of the download's
    // counters, the own port and address, the event, the number of wanted
    // peers and the tracker key.
    static CString GetAnnounceURL(const CDownload* download, LPCTSTR event, WORD numWant);
    // Letters and digits as they are, every other byte as "%" and two
    // upper-case hexadecimal digits.
    static CString EscapeHashForUrl(const BYTE* hash);

    // Waits up to kShutdownWait for the running requests, then cancels each
    // one left and waits for its thread. Called at exit, without the
    // transfers lock.
    static void ShutdownRequests();
    static INT_PTR GetRequestCount();

    ~CBTTrackerRequest() override;

private:
    CBTTrackerRequest(CDownload* download, LPCTSTR event, BOOL process, WORD numWant);
    // Makes, lists and starts a request.
    static void Start(CDownload* download, LPCTSTR event, BOOL process, WORD numWant);

    BOOL InitInstance() override;
    // Takes the answer apart, then hands it to the download under the lock.
    void OnComplete(BOOL result);
    void OnReply(CDownload* download, const CBTTrackerReply& reply);
    // Ends the running fetch and the lookups after it from another thread.
    void Cancel();

    CDownload* m_pDownload; // not owned; found again in the list before use
    DWORD m_nSerial;        // the download's serial id, to find it again
    BOOL m_bProcess;
    std::atomic<BOOL> m_bCancel{FALSE};
    CSimpleHttpRequest m_pRequest;
};
