// The third layer of a download: the connections that fetch its data, one per
// source. Download connections add themselves to this list when they are made
// and leave it when they close; until that connection class exists the list
// stays empty, so there is nothing to count, close or start.
#pragma once

#include "downloads/DownloadWithSources.h"

class CDownloadTransfer;

class CDownloadWithTransfers : public CDownloadWithSources {
public:
    DWORD GetTransferCount() const { return m_nTransferCount; }
    // The sum of the downloading transfers' rates, in bytes per second.
    DWORD GetMeasuredRate() const { return 0; }
    void CloseTransfers() {}
    void RemoveBandwidthLimit() {}
    // TRUE when a new connection was started.
    BOOL StartNewTransfer(DWORD /*now*/) { return FALSE; }

    CDownloadTransfer* m_pTransferFirst = nullptr;
    CDownloadTransfer* m_pTransferLast = nullptr;
    DWORD m_nTransferCount = 0;
    DWORD m_tTransferStart = 0;
};
