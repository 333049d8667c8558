// The feed manager's fetching: the Reload command, due reloads, the fetch pump
// of the Transfers thread, the completion of each request thread, the check of
// a fetched file, and the end of the running requests at exit.
#include <memory>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/PrivateMessages.h"
#include "app/XMLElement.h"
#include "net/CloseThreadWait.h"
#include "net/Network.h"
#include "net/Transfers.h"
#include "platform/core/thread.h"
#include "platform/fs/folder.h"
#include "platform/gui/window.h"
#include "rss/FeedFormat.h"
#include "rss/FeedMessages.h"
#include "rss/FeedText.h"
#include "rss/RSSDateParser.h"
#include "rss/RSSManager.h"
#include "rss/RSSRequest.h"

namespace {

// A fetched file up to this size must parse as a feed; a longer one is taken
// as it is.
constexpr QWORD kLargestCheckedFile = 81920;
// How long the running requests have at exit to end by themselves.
constexpr DWORD kStopWait = 5000;

} // namespace

BOOL CRSSManager::AddRequest(CRSSRequest* request) {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_bTerminating)
        return FALSE;
    m_pRequests.AddTail(request);
    return TRUE;
}

void CRSSManager::RemoveRequest(CRSSRequest* request) {
    CSingleLock lock(&m_pSection, TRUE);
    if (POSITION pos = m_pRequests.Find(request))
        m_pRequests.RemoveAt(pos);
    if (m_bTerminating && m_pRequests.IsEmpty())
        m_pStopEvent.SetEvent();
}

INT_PTR CRSSManager::GetRequestCount() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_pRequests.GetCount();
}

void CRSSManager::ReloadSelected() {
    {
        CSingleLock lock(&m_pSection, TRUE);
        m_bTerminating = FALSE;
    }
    if (!Network.IsEnabled()) {
        Network.Connect(FALSE);
        Transfers.StartThread();
        theApp.NotifyViews(2, 0);
    }
    if (m_pCurrentGroup)
        m_pCurrentGroup->Reload();
    SetModified();
}

void CRSSManager::QueueDueSites() {
    {
        CSingleLock lock(&m_pSection, TRUE);
        m_bTerminating = FALSE;
    }
    if (m_pNewsSite->IsDue())
        m_pNewsSite->Reload();
    if (m_pCurrentGroup)
        m_pCurrentGroup->QueueDueSites();
    SetModified();
}

void CRSSManager::RunQueue() {
    if (GetPendingCount() == 0)
        return;
    // The tree belongs to the user-interface thread: the walk for due reloads
    // runs there.
    if (HWND main = theApp.m_hMainWnd)
        PostMessage(main, WM_QUEUE_DUE_FEEDS, 0, 0);
    Sleep(Options.General.Transinterval);
    while (!platform::StopRequested()) {
        CString linkURL;
        {
            CSingleLock lock(&m_pSection, TRUE);
            if (m_pPending.IsEmpty() || m_pRequests.GetCount() >= static_cast<INT_PTR>(Options.RSS.dwRM))
                break;
            CRSSSite* site = m_pPending.RemoveHead();
            // A site whose earlier request still runs (cancelled, then reloaded)
            // waits for it: two requests would write one download file.
            if (m_pDownloading.Find(site)) {
                m_pPending.AddTail(site);
                break;
            }
            // A cancelled site is dropped; its status stays as the cancel left it.
            if (!site->m_bCancel) {
                AddDownloading(site);
                site->StartRequest();
                linkURL = site->m_sFeedURL;
            }
        }
        // The link is asked for without the lock: starting the network
        // service looks up the device's own name.
        if (!linkURL.IsEmpty() && !Network.IsLinkUp()) {
            Network.SetLinkURL(linkURL);
            Network.Connect(TRUE);
        }
        Sleep(Options.General.Transinterval);
    }
    SetModified();
}

BOOL CRSSManager::IsShownSite(const CRSSSite* site) const {
    return site == m_pCurrentSite || site == m_pNewsSite.get() || site == m_pGuideSite.get();
}

void CRSSManager::OnRequestDone(const CString& fileKey, DWORD status) {
    BOOL retry = FALSE;
    {
        CSingleLock lock(&m_pSection, TRUE);
        CRSSSite* site = nullptr;
        for (POSITION pos = m_pDownloading.GetHeadPosition(); pos && !site;) {
            CRSSSite* candidate = m_pDownloading.GetNext(pos);
            if (IsSameFeedName(candidate->m_sFileKey, fileKey))
                site = candidate;
        }
        if (!site)
            return;
        // The site stays alive while it is on the fetching list and the lock
        // is held: everything that reads or changes it happens before it leaves.
        if (site->m_bCancel) {
            site->m_bCancel = FALSE;
            RemoveDownloading(site);
            return;
        }
        site->m_nStatus = status;
        site->m_sLastDownload = FormatCurrentDate();
        if (status == CRSSSite::statusFailed) {
            theApp.Message(MSG_ERROR, IDS_RSS_FETCH_FAILED, site->m_sName.GetString());
            ++site->m_nRetries;
            if (site->m_nRetries < Options.Downloads.MaxRetries) {
                retry = AddPending(site);
                if (retry)
                    site->m_nStatus = CRSSSite::statusQueued;
            } else {
                theApp.Message(MSG_ERROR, IDS_RSS_RETRIES_EXCEEDED, site->m_sName.GetString(),
                               site->m_nRetries);
            }
        } else if (ValidateDownload(CRSSSite::DownloadFileOf(fileKey))) {
            // The download takes the news file's place when the site is next opened.
            DeleteFile(CRSSSite::NewsFileOf(fileKey));
            if (IsShownSite(site))
                theApp.NotifyViews(3, 0);
        }
        RemoveDownloading(site);
    }
    if (retry)
        Transfers.StartThread();
    theApp.NotifyViews(1, 0);
}

BOOL CRSSManager::ValidateDownload(LPCTSTR path) {
    CSingleLock lock(&m_pSection, TRUE);
    if (GetFileSize(path) > kLargestCheckedFile)
        return TRUE;
    const std::unique_ptr<CXMLElement> root(CXMLElement::FromFile(path));
    int format = 0;
    CString text;
    return root && DetectFeedFormat(root.get(), format, text);
}

void CRSSManager::StopRequests() {
    {
        CSingleLock lock(&m_pSection, TRUE);
        if (m_pRequests.IsEmpty())
            return;
        m_bTerminating = TRUE;
        m_pStopEvent.ResetEvent();
    }
    WaitForSingleObject(m_pStopEvent.m_hObject, kStopWait);
    for (;;) {
        HANDLE thread = nullptr;
        {
            CSingleLock lock(&m_pSection, TRUE);
            if (m_pRequests.IsEmpty())
                break;
            // Still listed, so still there: its thread takes itself off the
            // list, under the lock, before its object goes.
            CRSSRequest* request = m_pRequests.RemoveHead();
            thread = request->m_hThread;
            OnRequestDone(request->m_sFileKey, CRSSSite::statusIdle);
            // Its blocked call ends at once, and with it the thread; what it
            // reports then finds its site no longer fetching.
            request->Cancel();
        }
        CloseThreadWait(thread, u"RSSRequest");
    }
}
