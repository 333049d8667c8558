/*
 * Keeps the downloads that wait for a body transfer and the lists of running transfers and header
 * probes. RunQueue takes the first startable download off the queue, and a transfer leaves the
 * running list in its destructor, which frees a place for the next. One lock guards the lists and
 * the stopping flag; RunQueue takes the transfers lock before it. Shutdown sets the flag, cancels
 * what is listed and polls until the lists are empty or the time is up.
 */
#include "downloads/DATransfers.h"

#include <algorithm>

#include "app/Options.h"
#include "downloads/DAHeaderRequest.h"
#include "downloads/DATransfer.h"
#include "downloads/Download.h"
#include "downloads/Downloads.h"
#include "net/Network.h"
#include "net/Transfers.h"
#include "platform/core/thread.h"
#include "platform/core/time.h"

namespace {

constexpr DWORD kShutdownPoll = 10;

} // namespace

// The stored pointer is compared but not followed, so an entry whose download has been destroyed
// yields null instead of a dangling pointer.
CDownload* CDATransfers::FindListed(const Queued& entry) {
    CDownload* download = Downloads.FindBySerialId(entry.serial);
    return download == entry.download ? download : nullptr;
}

void CDATransfers::Enqueue(CDownload* download) {
    if (!Downloads.m_pList.Find(download))
        return;
    CSingleLock lock(&m_pSection, TRUE);
    // IsQueued takes the same lock again on this thread, so the lock has to be re-entrant.
    if (m_bStopping || IsQueued(download))
        return;
    m_pQueue.push_back({download, download->GetSerialId()});
}

void CDATransfers::AddRunning(CDATransfer* transfer) {
    CSingleLock lock(&m_pSection, TRUE);
    if (std::find(m_pRunning.begin(), m_pRunning.end(), transfer) == m_pRunning.end())
        m_pRunning.push_back(transfer);
}

void CDATransfers::RemoveRunning(CDATransfer* transfer) {
    CSingleLock lock(&m_pSection, TRUE);
    std::erase(m_pRunning, transfer);
}

void CDATransfers::AddHeader(CDAHeaderRequest* request) {
    CSingleLock lock(&m_pSection, TRUE);
    m_pHeaders.push_back(request);
}

void CDATransfers::RemoveHeader(CDAHeaderRequest* request) {
    CSingleLock lock(&m_pSection, TRUE);
    std::erase(m_pHeaders, request);
}

void CDATransfers::RunQueue() {
    CSingleLock transfers(&Transfers.m_pSection, TRUE);
    if (!Transfers.IsRunning() || platform::StopRequested())
        return;
    CDownload* next = nullptr;
    {
        CSingleLock lock(&m_pSection, TRUE);
        if (m_bStopping || m_pRunning.size() >= Options.Downloads.MaxFiles)
            return;
        // An entry whose previous transfer is still listed keeps its place, while later ones may
        // start ahead of it.
        for (auto it = m_pQueue.begin(); it != m_pQueue.end();) {
            CDownload* download = FindListed(*it);
            if (!download || download->IsComplete() || download->IsCompleted()) {
                it = m_pQueue.erase(it);
            } else if (download->IsPaused() || !download->IsTrying()) {
                // Queued again once it takes part again.
                download->m_bReady = TRUE;
                it = m_pQueue.erase(it);
            } else if (GetTransferCount(download) > 0) {
                // One stream per data file: it waits for the last one to end.
                ++it;
            } else {
                next = download;
                m_pQueue.erase(it);
                break;
            }
        }
    }
    if (!next)
        return;
    if (!Network.IsLinkUp()) {
        Network.SetLinkURL(next->GetTransferURL());
        Network.Connect(TRUE);
    }
    CDATransfer::Start(next);
}

INT_PTR CDATransfers::GetQueueCount() const {
    CSingleLock lock(&m_pSection, TRUE);
    return static_cast<INT_PTR>(m_pQueue.size());
}

INT_PTR CDATransfers::GetRunningCount() const {
    CSingleLock lock(&m_pSection, TRUE);
    return static_cast<INT_PTR>(m_pRunning.size());
}

// Address and serial must both match, so an old entry does not stand for a newer download at the
// same address.
BOOL CDATransfers::IsQueued(const CDownload* download) const {
    CSingleLock lock(&m_pSection, TRUE);
    return std::any_of(m_pQueue.begin(), m_pQueue.end(), [&](const Queued& entry) {
        return entry.download == download && entry.serial == download->GetSerialId();
    });
}

// A transfer counts until its destructor delists it, even after its result is applied; a download
// readied by that result waits in the queue until then.
int CDATransfers::GetTransferCount(const CDownload* download) const {
    CSingleLock lock(&m_pSection, TRUE);
    return static_cast<int>(
        std::count_if(m_pRunning.begin(), m_pRunning.end(),
                      [&](const CDATransfer* transfer) { return transfer->IsFor(download); }));
}

BOOL CDATransfers::IsStopping() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_bStopping;
}

void CDATransfers::Shutdown() {
    {
        CSingleLock lock(&m_pSection, TRUE);
        m_bStopping = TRUE;
        m_pQueue.clear();
        // Still listed, so still there: each thread takes its object off the
        // list, under this lock, before the request it owns goes.
        for (CDATransfer* transfer : m_pRunning)
            transfer->Cancel();
        for (CDAHeaderRequest* request : m_pHeaders)
            request->Cancel();
    }
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 4294967000
    // to 704 is 1000 ms.
    const DWORD start = GetTickCount();
    for (;;) {
        {
            // The lock is released before each sleep, since an ending thread needs it to leave its
            // list.
            CSingleLock lock(&m_pSection, TRUE);
            if (m_pRunning.empty() && m_pHeaders.empty()) {
                // No thread is left whose result must be dropped, so the queue accepts downloads
                // again; after a timeout the flag stays TRUE.
                m_bStopping = FALSE;
                return;
            }
        }
        // Threads still running are left to the program's last wait, and
        // their results stay dropped.
        if (GetTickCount() - start >= kShutdownWait)
            return;
        Sleep(kShutdownPoll);
    }
}
