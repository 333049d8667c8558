// A named group of downloads with the folder its completed members go to and
// its filters.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/list.h"
#include "platform/core/types.h"

class CDownload;

class CDownloadGroup {
public:
    explicit CDownloadGroup(LPCTSTR name = nullptr) : m_sName(name) {}
    virtual ~CDownloadGroup() = default;
    CDownloadGroup(const CDownloadGroup&) = delete;
    CDownloadGroup& operator=(const CDownloadGroup&) = delete;

    // Joins once; leaves. Each raises the groups' change cookie when the
    // membership changed.
    void Add(CDownload* download);
    void Remove(CDownload* download);
    BOOL Contains(CDownload* download) const { return m_pDownloads.Find(download) != nullptr; }
    // A torrent joins when a filter is ".torrent"; no other filter matches
    // anything, so other members come only from the groups file.
    void Link(CDownload* download);
    void AddFilter(LPCTSTR filter) { m_pFilters.AddTail(CString(filter)); }

    CList<CDownload*> m_pDownloads; // not owned
    CString m_sName;
    CString m_sFolder; // empty: the default download folder
    CStringList m_pFilters;
};
