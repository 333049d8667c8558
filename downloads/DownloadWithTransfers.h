// The third layer of a download: the connections that fetch its data, one per
// source. Download connections add themselves to this list when they are made
// and leave it when they close.
#pragma once

#include "downloads/DownloadWithSources.h"

class CDownloadTransfer;

class CDownloadWithTransfers : public CDownloadWithSources {
public:
    ~CDownloadWithTransfers() override;

    DWORD GetTransferCount() const { return m_nTransferCount; }
    // The sum of the downloading transfers' rates, in bytes per second.
    DWORD GetMeasuredRate() const { return 0; }
    // Closes every transfer; their sources keep their standing.
    void CloseTransfers();
    // The transfer's constructor and its close.
    void AddTransfer(CDownloadTransfer* transfer);
    void RemoveTransfer(CDownloadTransfer* transfer);
    void RemoveBandwidthLimit() {}
    // TRUE when a new connection was started.
    BOOL StartNewTransfer(DWORD /*now*/) { return FALSE; }

    CDownloadTransfer* m_pTransferFirst = nullptr;
    CDownloadTransfer* m_pTransferLast = nullptr;
    DWORD m_nTransferCount = 0;
    DWORD m_tTransferStart = 0;
};
