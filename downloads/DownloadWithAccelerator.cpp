/*
 * Readies a plain HTTP download for its body transfer and stores its link and progress.
 * PrepareTransfer settles first whether the received bytes can be continued and only then opens
 * the data file, which stays open in m_pTransferFile until CloseTransferFile releases it.
 * m_nReceived ties the parts together: it decides whether a header probe is needed and whether old
 * data must go.
 */
#include "downloads/DownloadWithAccelerator.h"

#include "app/BrisvaneApp.h"
#include "downloads/ArchiveFields.h"
#include "downloads/DownloadMessages.h"
#include "net/TransferFile.h"
#include "platform/fs/folder.h"

CDownloadWithAccelerator::~CDownloadWithAccelerator() { CloseTransferFile(); }

void CDownloadWithAccelerator::ResetHeaderState() {
    // Received bytes are enough on their own; without them both the size and the final URL must be
    // known.
    if ((IsSizeKnown() && !m_sEffectiveURL.IsEmpty()) || m_nReceived)
        m_bReady = m_bHeaderStarted = TRUE;
    else
        m_bHeaderStarted = FALSE;
}

BOOL CDownloadWithAccelerator::PrepareTransfer() {
    CheckResume();
    return OpenDataFile();
}

void CDownloadWithAccelerator::CheckResume() {
    if (!m_nReceived || m_bResume)
        return;
    // Released before the deletion, which an open handle could block.
    CloseTransferFile();
    ::DeleteFile(m_sLocalName);
    m_nReceived = 0;
    MarkModified();
    theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_RESUME_UNSUPPORTED, m_sLocalName);
}

BOOL CDownloadWithAccelerator::OpenDataFile() {
    if (m_pTransferFile)
        return TRUE;
    if (m_sDisplayName.IsEmpty())
        return FALSE;
    MarkModified();
    // A file already on disk is reopened or reported as an error; it is not swapped for a new
    // empty one under another name.
    if (!m_sLocalName.IsEmpty() && GetFileAttributes(m_sLocalName) != INVALID_FILE_ATTRIBUTES) {
        m_pTransferFile = TransferFiles.Open(m_sLocalName, TRUE, FALSE);
        if (m_pTransferFile)
            return TRUE;
        theApp.Message(MSG_ERROR, IDS_DOWNLOAD_FILE_OPEN_ERROR, m_sLocalName);
        return FALSE;
    }
    return CreateLocalFile([this](const CString& path) {
        m_pTransferFile = TransferFiles.Open(path, TRUE, TRUE);
        return m_pTransferFile != nullptr;
    });
}

void CDownloadWithAccelerator::CloseTransferFile() {
    if (m_pTransferFile) {
        m_pTransferFile->Release(TRUE);
        m_pTransferFile = nullptr;
    }
}

void CDownloadWithAccelerator::Serialize(CArchive& ar, int version) {
    CDownloadWithTorrent::Serialize(ar, version);
    SerializeField(ar, m_sUserName);
    // The password is never written in the clear: an empty text stands in for
    // it, so a set password lasts only until the program ends.
    CString password;
    SerializeField(ar, password);
    SerializeField(ar, m_sURL);
    SerializeField(ar, m_sEffectiveURL);
    SerializeFlag(ar, m_bResume);
    ULONGLONG received = m_nReceived;
    SerializeField(ar, received);
    // More bytes than the whole file has cannot be right, so such a state is refused before
    // m_nReceived is set.
    if (ar.IsLoading() && IsSizeKnown() && received > m_nSize)
        AfxThrowArchiveException(CArchiveException::badIndex);
    m_nReceived = received;
    SerializeField(ar, m_nPostAction);
    // postOpml is the highest action, so a stored 3 or more is refused.
    if (ar.IsLoading() && m_nPostAction > postOpml)
        AfxThrowArchiveException(CArchiveException::badIndex);
}
