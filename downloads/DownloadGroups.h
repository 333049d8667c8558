// The download groups: "All", which holds every download, and named groups
// with a destination folder each, saved with the list's order in the groups
// file "dgs.dat".
#pragma once

#include <atomic>

#include "platform/core/cstring.h"
#include "platform/core/list.h"
#include "platform/core/sync.h"
#include "platform/core/types.h"

class CArchive;
class CDownload;
class CDownloadGroup;

class CDownloadGroups {
public:
    // The layout this program writes; a file of kOldestVersion on is read.
    static constexpr DWORD kVersion = 3;
    static constexpr DWORD kOldestVersion = 2;

    CDownloadGroups() = default;
    virtual ~CDownloadGroups();
    CDownloadGroups(const CDownloadGroups&) = delete;
    CDownloadGroups& operator=(const CDownloadGroups&) = delete;

    // Replaces every group by "All", "Audio", "Video" and "BitTorrent", and
    // puts the listed downloads into them again.
    void CreateDefaults();
    CDownloadGroup* Add(LPCTSTR name = nullptr);
    // The super group, made as "All" when missing.
    CDownloadGroup* GetAllGroup();
    void Clear();

    // Puts a download into "All" and offers it to every group.
    void LinkDownload(CDownload* download);
    // Takes it out of every group, "All" only with includeSuper.
    void Unlink(CDownload* download, BOOL includeSuper);
    // The folder of the first named group holding the download that has one,
    // else "Downloads.Download".
    CString GetCompletedFolder(CDownload* download);

    // The groups file under the program's own folder.
    static CString GetFilePath();
    // Reads the groups file; a missing or damaged one changes nothing.
    BOOL LoadGroups();
    // Writes the groups file, through its ".tmp" twin that replaces it in one
    // step, when forced or anything changed since the last load or save.
    BOOL SaveGroups(BOOL force);

    // Something changed that the groups file holds.
    void Changed() { ++m_nBaseCookie; }
    DWORD GetCookie() const { return m_nBaseCookie; }
    INT_PTR GetCount() const { return m_pList.GetCount(); }

    CCriticalSection m_pSection;
    CList<CDownloadGroup*> m_pList; // owned
    CDownloadGroup* m_pSuper = nullptr;

private:
    void Store(CArchive& ar);
    void Load(CArchive& ar);

    std::atomic<DWORD> m_nBaseCookie = 1;
    DWORD m_nSaveCookie = 0;
};

extern CDownloadGroups DownloadGroups;
