/*
 * Runs the body request of one download on a thread of its own and applies the result.
 * InitInstance runs the request to its end, then ProcessResponse takes the transfers lock and
 * finishes the download, readies it for another attempt or pauses it. The download may go while
 * the request runs, so it is looked up by serial id before it is touched again.
 */
#include "downloads/DATransfer.h"

#include <new>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "downloads/DATransfers.h"
#include "downloads/Download.h"
#include "downloads/DownloadMessages.h"
#include "downloads/Downloads.h"
#include "downloads/SourceLink.h"
#include "net/Transfers.h"

BOOL CDATransfer::Start(CDownload* download) {
    auto* transfer = new (std::nothrow) CDATransfer(download);
    if (!transfer)
        return FALSE;
    // Listed before its thread runs: the thread takes it off as it ends.
    DATransfers.AddRunning(transfer);
    if (!transfer->CreateThread()) {
        // The destructor takes the transfer off the running list, so a failed start leaves no
        // entry behind.
        delete transfer;
        return FALSE;
    }
    return TRUE;
}

CDATransfer::CDATransfer(CDownload* download)
    : m_pDownload(download), m_nSerial(download->GetSerialId()), m_sURL(download->GetTransferURL()) {
    m_pRequest.SetURL(m_sURL);
    m_pRequest.SetReadToBuffer(FALSE);
    m_pRequest.SetDownloadTarget(download);
    if (download->CredentialsApplyTo(m_sURL))
        m_pRequest.SetCredentials(download->m_sUserName, download->m_sPassword);
    m_pRequest.SetUserAgent(Options.GetUserAgent());
    // The received count is the offset of the first missing byte: 1000 bytes on file give
    // "bytes=1000-", and none asks for the whole file.
    CString range;
    range.Format(u"bytes=%I64u-", download->m_nReceived);
    m_pRequest.AddHeader(u"Range", range);
}

CDATransfer::~CDATransfer() { DATransfers.RemoveRunning(this); }

void CDATransfer::Cancel() { m_pRequest.Cancel(); }

BOOL CDATransfer::InitInstance() {
    // Shutdown may have gone through the running list before this transfer joined it, so the flag
    // is tested before the request starts.
    if (DATransfers.IsStopping())
        return FALSE;
    theApp.Message(MSG_DEBUG, u"Start DA Request: %s", WithoutUserInfo(m_sURL));
    m_pRequest.Execute();
    ProcessResponse();
    return FALSE;
}

void CDATransfer::ProcessResponse() {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    if (DATransfers.IsStopping())
        return;
    CDownload* download = Downloads.FindBySerialId(m_nSerial);
    if (!download || download != m_pDownload)
        return;
    download->m_nSpeed = 0;
    theApp.NotifyViews(1, 0);
    const CString url = WithoutUserInfo(m_sURL);
    // A block that could not be stored has paused the download already.
    if (download->m_bFileError)
        return;
    if (m_pRequest.IsDownloadStopped()) {
        theApp.Message(MSG_ERROR, IDS_DOWNLOAD_PAUSED, url);
        return;
    }
    if (m_pRequest.IsRangeIgnored()) {
        // The server cannot resume: the next attempt starts the file over.
        download->m_bResume = FALSE;
        download->m_bReady = TRUE;
        download->MarkModified();
        return;
    }
    const BOOL finished = m_pRequest.IsSuccess() && m_pRequest.IsBodyComplete() && download->IsSizeKnown() &&
                          download->m_nReceived == download->m_nSize;
    if (finished) {
        download->FinishAccelerated();
        return;
    }
    theApp.Message(MSG_ERROR, IDS_DOWNLOAD_TRANSFER_ERROR, url);
    // With MaxRetries 3 the third failure raises the count to 3 and readies another attempt; the
    // fourth finds 3 + 1 > 3 and pauses.
    if (download->m_nRetry + 1 > Options.Downloads.MaxRetries) {
        download->Pause();
    } else {
        ++download->m_nRetry;
        download->m_bReady = TRUE;
    }
}
