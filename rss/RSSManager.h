// The feed reader's one manager: the feed tree with its current group and
// site, the two built-in sites (the What's New feed of the Home view and the
// guide feed of the Guide view), the sort state of both feed views, the list
// of sites waiting for a fetch, and the feed state file that keeps all of it.
//
// The tree is used on the user-interface thread; the lock guards the fetch
// lists and the operations that say so.
#pragma once

#include <atomic>
#include <memory>

#include "platform/core/list.h"
#include "platform/core/sync.h"
#include "rss/RSSGroup.h"
#include "rss/RSSSite.h"

class CArchive;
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

    // The sites waiting for a fetch: the last one queued comes first.
    void AddPending(CRSSSite* site);
    void RemovePending(CRSSSite* site);
    INT_PTR GetPendingCount() const;
    // The sites whose fetch has started.
    void AddDownloading(CRSSSite* site);
    void RemoveDownloading(CRSSSite* site);

    // Called by a record that is being destroyed: the current site or group
    // never points at a record that is gone.
    void OnSiteDeleted(CRSSSite* site);
    void OnGroupDeleted(CRSSGroup* group);

    CString m_sDateText;
    mutable CCriticalSection m_pSection;
    BOOL m_bTerminating = FALSE;
    CList<CRSSSite*, CRSSSite*> m_pPending;
    CList<CRSSSite*, CRSSSite*> m_pDownloading;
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
    // What the state file holds, moved out of the manager and back, so that
    // a file is read into a fresh tree and only a whole one replaces it.
    struct Persisted;
    void SwapPersisted(Persisted& other);
};

extern CRSSManager RSSManager;
