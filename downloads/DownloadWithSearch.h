// The eighth layer of a download: the gate that decides when it may ask for
// more sources.
#pragma once

#include "downloads/DownloadWithTiger.h"

class CDownloadWithSearch : public CDownloadWithTiger {
public:
    // The torrent's answer, or TRUE when a search may run: a quarter of
    // "Downloads.SearchPeriod" after the last one granted.
    BOOL RequestMoreSources() override;
    // A data file object exists and a hash is known.
    BOOL CanSearch() const { return m_pFile && (m_bSHA1 || m_bTorrent); }

    DWORD m_tSearchGranted = 0;
    BOOL m_bSearchGranted = FALSE;
};
