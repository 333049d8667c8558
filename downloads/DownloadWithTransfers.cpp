#include "downloads/DownloadWithTransfers.h"

#include "downloads/DownloadTransfer.h"

CDownloadWithTransfers::~CDownloadWithTransfers() { CloseTransfers(); }

void CDownloadWithTransfers::CloseTransfers() {
    // Each close takes the transfer off the list.
    while (m_pTransferFirst)
        m_pTransferFirst->Close(CDownloadTransfer::closeKeep);
}

void CDownloadWithTransfers::AddTransfer(CDownloadTransfer* transfer) {
    transfer->m_pDlPrev = m_pTransferLast;
    transfer->m_pDlNext = nullptr;
    if (m_pTransferLast)
        m_pTransferLast->m_pDlNext = transfer;
    else
        m_pTransferFirst = transfer;
    m_pTransferLast = transfer;
    ++m_nTransferCount;
}

void CDownloadWithTransfers::RemoveTransfer(CDownloadTransfer* transfer) {
    (transfer->m_pDlPrev ? transfer->m_pDlPrev->m_pDlNext : m_pTransferFirst) = transfer->m_pDlNext;
    (transfer->m_pDlNext ? transfer->m_pDlNext->m_pDlPrev : m_pTransferLast) = transfer->m_pDlPrev;
    transfer->m_pDlPrev = transfer->m_pDlNext = nullptr;
    --m_nTransferCount;
}
