// The feed reader's one manager: the feed tree with its current group and
// site, the two built-in sites (the What's New feed of the Home view and the
// guide feed of the Guide view), the sort state of both feed views, the list
// of sites waiting for a fetch, and the feed state file that keeps all of it.
//
// The tree is used on the user-interface thread; the lock guards the fetch
// lists and the operations that say so. Fetches run on threads of their own:
// a worker touches a site only while the lock is held and the site is on one
// of the fetch lists (a site leaves them under the lock when it is destroyed),
// and only its fetch state (status, retries, cancel flag, last download, files).
// The lock is taken inside the transfers lock, never the other way round, so
// nothing that holds it starts the Transfers thread.
#pragma once

#include <atomic>
#include <memory>

#include "platform/core/list.h"
#include "platform/core/sync.h"
#include "rss/RSSGroup.h"
#include "rss/RSSSite.h"

class CArchive;
class CRSSRequest;
class CXMLElement;

class CRSSManager {
public:
    static constexpr int SortColumns = 5; // name, date, update, author, read

    CRSSManager();
    ~CRSSManager();
    CRSSManager(const CRSSManager&) = delete;
    CRSSManager& operator=(const CRSSManager&) = delete;

    // Every change to the tree raises the modification counter.
    void SetModified() { ++m_nModified; }
    int CountChecked() const;
    void DeleteChecked();

    // Flips the sites-first flag and the current column's direction, then
    // sorts the open site's items, or the current group's children, with the
    // direction it had before.
    void ToggleSort();
    // The column's name for the status line; empty for an unknown column.
    CString GetSortCaption() const;

    // The file's size, 0 when it cannot be opened for reading.
    static QWORD GetFileSize(LPCTSTR path);
    // Reads a feed into a new site of the current group, or imports an OPML
    // file; a search result takes only OPML.
    BOOL OpenXmlFile(LPCTSTR path, BOOL bSearchResult);

    // OPML: the current group's selection written as an outline to a file,
    // and an outline document read into the current group, or for a search
    // result into a new group of the root. A document that cannot be imported
    // whole imports nothing and gives FALSE with the reason.
    BOOL ExportOpml(LPCTSTR path);
    BOOL ImportOpml(const CXMLElement* root, BOOL bSearchResult, CString& reason);

    void SetupNewsSite();
    void SetupGuideSite();

    // The feed state file "Sorrelin.vrs" of the data folder, read at start-up
    // and written at exit. A file that does not read whole changes nothing.
    BOOL LoadState();
    BOOL SaveState();
    void Serialize(CArchive& ar);

    // The sites waiting for a fetch: the last one queued comes first. Adding
    // one is refused (FALSE) once shut-down has begun; the caller then starts
    // the Transfers thread, whose pass fetches them, without the lock.
    BOOL AddPending(CRSSSite* site);
    void RemovePending(CRSSSite* site);
    INT_PTR GetPendingCount() const;
    // The sites whose fetch has started.
    void AddDownloading(CRSSSite* site);
    void RemoveDownloading(CRSSSite* site);
    // The running requests; FALSE (not listed) once shut-down has begun.
    BOOL AddRequest(CRSSRequest* request);
    void RemoveRequest(CRSSRequest* request);
    INT_PTR GetRequestCount() const;

    // Fetching. The Reload command on the current group's taking sites, with
    // the network and the Transfers thread started for them.
    void ReloadSelected();
    // Queues the What's New site and the current group's sites whose reload is due.
    void QueueDueSites();
    // The fetch pump of the Transfers thread: starts queued fetches, at most
    // "RSS.dwRM" at a time, the last one queued first.
    void RunQueue();
    // The end of the fetch of the site with that file key: its status, a
    // retry after a failure, and a download that passed its check put in
    // place of the news file.
    void OnRequestDone(const CString& fileKey, DWORD status);
    // A fetched file of up to 80 KB must be a feed document of a known format.
    BOOL ValidateDownload(LPCTSTR path);
    // At exit: refuses new fetches and ends the running ones, giving them 5 s
    // to finish by themselves.
    void StopRequests();

    // Called by a record that is being destroyed: the current site or group
    // never points at a record that is gone.
    void OnSiteDeleted(CRSSSite* site);
    void OnGroupDeleted(CRSSGroup* group);

    CString m_sDateText;
    mutable CCriticalSection m_pSection;
    BOOL m_bTerminating = FALSE;
    CList<CRSSSite*, CRSSSite*> m_pPending;
    CList<CRSSSite*, CRSSSite*> m_pDownloading;
    CList<CRSSRequest*, CRSSRequest*> m_pRequests;
    CEvent m_pStopEvent;    // set when the last request leaves after shut-down began
    CString m_sLoadedGroup; // the current group's name as the state file had it
    CString m_sLoadedSite;  // the current site's name as the state file had it
    CString m_sStateFile;
    std::unique_ptr<CRSSGroup> m_pRoot;
    CRSSGroup* m_pCurrentGroup;
    std::unique_ptr<CRSSSite> m_pNewsSite;
    CRSSSite* m_pCurrentSite;
    std::unique_ptr<CRSSSite> m_pGuideSite;
    std::unique_ptr<CRSSSite> m_pBlankSite; // the current site while none of the tree is
    BOOL m_bSiteOpen = FALSE;
    DWORD m_nDirection[SortColumns];
    DWORD m_nSaved = 0;
    std::atomic<DWORD> m_nModified = 0;
    DWORD m_nSortColumn = 0;
    BOOL m_bSitesFirst = TRUE;

private:
    // The What's New site, the current site and the guide site show their feed.
    BOOL IsShownSite(const CRSSSite* site) const;

    // What the state file holds, moved out of the manager and back, so that
    // a file is read into a fresh tree and only a whole one replaces it.
    struct Persisted;
    void SwapPersisted(Persisted& other);
};

extern CRSSManager RSSManager;
