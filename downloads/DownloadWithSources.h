// The second layer of a download: its sources, in a doubly linked list, and
// the links that may not be added again.
#pragma once

#include "downloads/DownloadBase.h"
#include "platform/core/list.h"

class CDownloadSource;

class CDownloadWithSources : public CDownloadBase {
public:
    CDownloadWithSources() = default;
    ~CDownloadWithSources() override;

    DWORD GetSourceCount() const { return m_nSourceCount; }
    // Appends a source as it is, without looking for duplicates.
    void AppendSource(CDownloadSource* source);
    void ClearSources();
    void Serialize(CArchive& ar, int version) override;

    CDownloadSource* m_pSourceFirst = nullptr;
    CDownloadSource* m_pSourceLast = nullptr;
    DWORD m_nSourceCount = 0;
    CStringList m_pFailedSources;
};
