#include "downloads/DownloadTransfer.h"

#include "downloads/Download.h"
#include "downloads/DownloadSource.h"

CDownloadTransfer::CDownloadTransfer(CDownloadSource* source, DWORD protocol)
    : m_nProtocol(protocol), m_pDownload(source->m_pDownload), m_pSource(source) {
    m_pDownload->AddTransfer(this);
}

CDownloadTransfer::~CDownloadTransfer() = default;

void CDownloadTransfer::Close(CloseReason reason) {
    SetState(dtsNull);
    CTransfer::Close();
    if (CDownloadSource* source = m_pSource) {
        m_pSource = nullptr;
        source->m_pTransfer = nullptr;
        if (reason == closeRemoval)
            source->Remove(TRUE);
        else
            source->OnFailure(reason == closeKeep);
    }
    m_pDownload->RemoveTransfer(this);
    delete this;
}
