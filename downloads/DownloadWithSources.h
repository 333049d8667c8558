// The second layer of a download: its sources, in a doubly linked list, and
// the links that may not be added again.
#pragma once

#include "downloads/DownloadBase.h"
#include "platform/core/list.h"

class CDownloadSource;

class CDownloadWithSources : public CDownloadBase {
public:
    // A source whose next attempt lies at most this far ahead counts as due.
    static constexpr DWORD kDueWithin = 900000;

    CDownloadWithSources() = default;
    ~CDownloadWithSources() override;

    // With neither flag, every source; otherwise only those that are not
    // push-only (noPush) and whose next attempt is due soon (dueSoon).
    DWORD GetSourceCount(BOOL noPush = FALSE, BOOL dueSoon = FALSE) const;
    // Appends a source as it is, without looking for duplicates.
    void AppendSource(CDownloadSource* source);
    void ClearSources();
    // Unlinks and deletes the source; with ban its link is refused from now on.
    void RemoveSource(CDownloadSource* source, BOOL ban);
    void Serialize(CArchive& ar, int version) override;

    CDownloadSource* m_pSourceFirst = nullptr;
    CDownloadSource* m_pSourceLast = nullptr;
    DWORD m_nSourceCount = 0;
    CStringList m_pFailedSources;
};
