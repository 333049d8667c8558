#include "net/UploadTransferBT.h"

#include <algorithm>

#include "bittorrent/BTClient.h"
#include "downloads/Download.h"

CUploadTransferBT::CUploadTransferBT(CBTClient* client, CDownload* download)
    : m_pClient(client), m_pDownload(download) {
    m_pDownload->m_pUploads.push_back(this);
}

CUploadTransferBT::~CUploadTransferBT() {
    auto& uploads = m_pDownload->m_pUploads;
    uploads.erase(std::remove(uploads.begin(), uploads.end(), this), uploads.end());
}

BOOL CUploadTransferBT::OnInterested(CBTPacket*) {
    m_bInterested = TRUE;
    return TRUE;
}

BOOL CUploadTransferBT::OnNotInterested(CBTPacket*) {
    m_bInterested = FALSE;
    return TRUE;
}

BOOL CUploadTransferBT::OnRequest(CBTPacket*) { return TRUE; }

BOOL CUploadTransferBT::OnCancel(CBTPacket*) { return TRUE; }

void CUploadTransferBT::Close() {
    if (CBTClient* client = m_pClient) {
        m_pClient = nullptr;
        client->m_pUploadTransfer = nullptr;
        client->Close();
    }
    delete this;
}
