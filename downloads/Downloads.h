// The download list: owns every download in display order, counts and limits
// them, and keeps the registry list of files still to be deleted.
#pragma once

#include "platform/core/list.h"
#include "platform/core/types.h"

class CDownload;

class CDownloads {
public:
    CDownloads() = default;
    // Empties the list without destroying the downloads: at exit they outlive it.
    virtual ~CDownloads() = default;
    CDownloads(const CDownloads&) = delete;
    CDownloads& operator=(const CDownloads&) = delete;

    // Takes the download out of the list and destroys it.
    void Remove(CDownload* download);
    // Downloads that are trying, neither completed nor paused; torrents only
    // when asked.
    DWORD CountTrying(BOOL torrentsOnly = FALSE) const;
    // Random, non-zero and not the id of a listed download.
    DWORD NewSerialId() const;
    // Room for size bytes (and a margin) in the temporary and download folders.
    BOOL HasSpace(QWORD size) const;

    // Loads every state file of "Downloads.Temp" into the list, a ".vd.sav"
    // twin whose ".vd" is missing included; a file that does not load is
    // logged and left alone. Then saves what the load changed.
    void LoadAll();
    // Saves every download whose state changed since its last save, or all.
    void SaveChanged(BOOL all);

    // Deletes the files on the list; those gone leave it.
    static void PurgePendingDeletes();
    static void AddPendingDelete(LPCTSTR path);
    static void RemovePendingDelete(LPCTSTR path);

    CList<CDownload*> m_pList;
};

extern CDownloads Downloads;
