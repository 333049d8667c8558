#include "downloads/DownloadWithSources.h"

#include <memory>

#include "downloads/Download.h"
#include "downloads/DownloadSource.h"
#include "platform/fs/archive.h"

CDownloadWithSources::~CDownloadWithSources() { ClearSources(); }

void CDownloadWithSources::ClearSources() {
    while (m_pSourceFirst) {
        CDownloadSource* next = m_pSourceFirst->m_pNext;
        delete m_pSourceFirst;
        m_pSourceFirst = next;
    }
    m_pSourceLast = nullptr;
    m_nSourceCount = 0;
    MarkModified();
}

void CDownloadWithSources::AppendSource(CDownloadSource* source) {
    source->m_pPrev = m_pSourceLast;
    source->m_pNext = nullptr;
    (m_pSourceLast ? m_pSourceLast->m_pNext : m_pSourceFirst) = source;
    m_pSourceLast = source;
    ++m_nSourceCount;
}

void CDownloadWithSources::Serialize(CArchive& ar, int version) {
    CDownloadBase::Serialize(ar, version);
    if (ar.IsStoring()) {
        ar.WriteCount(m_nSourceCount);
        for (CDownloadSource* source = m_pSourceFirst; source; source = source->m_pNext)
            source->Serialize(ar, version);
        return;
    }
    // Records are made one at a time as they are read, so a count larger than
    // the file ends the load at the file's end, not in a large allocation.
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
        auto source = std::make_unique<CDownloadSource>(static_cast<CDownload*>(this));
        source->Serialize(ar, version);
        AppendSource(source.release());
    }
}
