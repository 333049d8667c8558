#include "downloads/DownloadWithAccelerator.h"

#include <algorithm>

#include "app/BrisvaneApp.h"
#include "downloads/ArchiveFields.h"
#include "downloads/DAHeaderRequest.h"
#include "downloads/Download.h"
#include "downloads/DownloadMessages.h"
#include "net/Network.h"
#include "net/TransferFile.h"
#include "platform/fs/find.h"
#include "platform/fs/folder.h"
#include "platform/net/wininet.h"

namespace {

// The length of the file at path; 0 when it cannot be read.
QWORD FileLength(const CString& path) {
    WIN32_FIND_DATA found = {};
    HANDLE search = FindFirstFile(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    return (static_cast<QWORD>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

} // namespace

CDownloadWithAccelerator::~CDownloadWithAccelerator() { CloseTransferFile(); }

BOOL CDownloadWithAccelerator::RunAccelerator(DWORD now) {
    if (m_bFileError || IsPaused() || !IsTrying() || !Network.IsEnabled())
        return FALSE;
    // A download just added or loaded: what it knows may spare the probe.
    if (!m_bHeaderStarted && !m_bReady)
        ResetHeaderState();
    const BOOL due = m_tNextHeader == 0 || static_cast<LONG>(now - m_tNextHeader) >= 0;
    if (NeedsHeader() && due && CDAHeaderRequest::Create(static_cast<CDownload*>(this)))
        m_bHeaderStarted = TRUE;
    return TRUE;
}

BOOL CDownloadWithAccelerator::NeedsHeader() const {
    return !m_bHeaderStarted && (!IsSizeKnown() || m_sEffectiveURL.IsEmpty());
}

void CDownloadWithAccelerator::ResetHeaderState() {
    // Received bytes are enough on their own; without them both the size and the final URL must be
    // known.
    if ((IsSizeKnown() && !m_sEffectiveURL.IsEmpty()) || m_nReceived)
        m_bReady = m_bHeaderStarted = TRUE;
    else
        m_bHeaderStarted = FALSE;
}

BOOL CDownloadWithAccelerator::IsComplete() const {
    return IsSizeKnown() && m_nSize && m_nReceived >= m_nSize;
}

double CDownloadWithAccelerator::GetReceivedProgress() const {
    if (!IsSizeKnown() || !m_nSize)
        return 0.0;
    return static_cast<double>(m_nReceived) / static_cast<double>(m_nSize);
}

DWORD CDownloadWithAccelerator::GetRemainingTime() const {
    if (!IsSizeKnown() || !m_nSpeed)
        return 0xFFFFFFFF;
    const QWORD left = m_nSize > m_nReceived ? m_nSize - m_nReceived : 0;
    return static_cast<DWORD>(std::min<QWORD>(left / m_nSpeed, 0xFFFFFFFE));
}

CString CDownloadWithAccelerator::GetTransferURL() const {
    return m_sEffectiveURL.IsEmpty() ? m_sURL : m_sEffectiveURL;
}

BOOL CDownloadWithAccelerator::CredentialsApplyTo(const CString& url) const {
    DWORD service = 0, linkService = 0;
    CString server, object, linkServer, linkObject;
    INTERNET_PORT port = 0, linkPort = 0;
    return AfxParseURL(url, service, server, object, port) &&
           AfxParseURL(m_sURL, linkService, linkServer, linkObject, linkPort) && service == linkService &&
           port == linkPort && server.CompareNoCase(linkServer) == 0;
}

void CDownloadWithAccelerator::OnAcceleratorWriteError() {
    OnWriteError();
    CloseTransferFile();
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
    if (!m_sLocalName.IsEmpty() && GetFileAttributes(m_sLocalName) != INVALID_FILE_ATTRIBUTES) {
        // Only what is on storage counts as received.
        m_nReceived = std::min(m_nReceived, FileLength(m_sLocalName));
        m_pTransferFile = TransferFiles.Open(m_sLocalName, TRUE, FALSE);
        if (m_pTransferFile)
            return TRUE;
        theApp.Message(MSG_ERROR, IDS_DOWNLOAD_FILE_OPEN_ERROR, m_sLocalName);
        return FALSE;
    }
    // A new file holds nothing yet: the body starts over.
    m_nReceived = 0;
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
