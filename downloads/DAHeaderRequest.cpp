/*
 * Asks a link's server about the file without holding up the transfers. Create lists the request
 * and starts its thread, InitInstance runs the whole exchange without taking the transfers lock,
 * and ProcessResponse takes it only to deliver the outcome. The download is found again by URL,
 * because it may have been removed while the request ran.
 */
#include "downloads/DAHeaderRequest.h"

#include <new>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "downloads/DATransfers.h"
#include "downloads/Download.h"
#include "downloads/DownloadMessages.h"
#include "downloads/Downloads.h"
#include "downloads/SourceLink.h"
#include "net/Transfers.h"
#include "ui/Skin.h"

namespace {

// A file name no longer than this from the server is not taken.
constexpr int kMaxServerName = 255;

// The name in double quotes after "filename" in a Content-Disposition value;
// empty when there is none, or its closing quote is missing.
CString ServerFileName(const CString& disposition) {
    // In attachment; filename="a.txt" the key is at 12 and the quotes at 21 and 27, which leaves
    // 27 - 21 - 1 = 5 characters.
    const int key = disposition.Find(u"filename");
    if (key < 0)
        return CString();
    const int open = disposition.Find(u'"', key);
    const int close = open < 0 ? -1 : disposition.Find(u'"', open + 1);
    if (close < 0 || close - open - 1 > kMaxServerName)
        return CString();
    return disposition.Mid(open + 1, close - open - 1);
}

} // namespace

BOOL CDAHeaderRequest::Create(CDownload* download) {
    auto* request = new (std::nothrow) CDAHeaderRequest(download);
    if (!request)
        return FALSE;
    // Listed before its thread runs, so that shut-down always knows of it.
    DATransfers.AddHeader(request);
    // If the thread fails to start, the destructor takes the request off the list again. Once it
    // has started, the object belongs to the thread and may already be gone, so it is not touched
    // here.
    if (!request->CreateThread()) {
        delete request;
        return FALSE;
    }
    return TRUE;
}

// What the thread needs is taken from the download here, under the caller's lock; the pointer
// itself is not kept.
CDAHeaderRequest::CDAHeaderRequest(CDownload* download) : m_sURL(download->m_sURL) {
    m_pRequest.SetURL(m_sURL);
    m_pRequest.SetCredentials(download->m_sUserName, download->m_sPassword);
    m_pRequest.SetUserAgent(Options.GetUserAgent());
    m_pRequest.SetReadToBuffer(FALSE);
}

CDAHeaderRequest::~CDAHeaderRequest() { DATransfers.RemoveHeader(this); }

void CDAHeaderRequest::Cancel() { m_pRequest.Cancel(); }

BOOL CDAHeaderRequest::InitInstance() {
    if (DATransfers.IsStopping())
        return FALSE;
    theApp.Message(MSG_DEBUG, u"Start Header Request: %s", WithoutUserInfo(m_sURL));
    const BOOL success = m_pRequest.Execute();
    ProcessResponse(success);
    return FALSE;
}

void CDAHeaderRequest::ProcessResponse(BOOL success) {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    // Checked again under the lock, since shut-down may have begun during Execute.
    if (DATransfers.IsStopping())
        return;
    // The lookup uses the URL first asked for; the one reached after redirects is only passed on
    // with the result.
    CDownload* download = Downloads.FindByURL(m_sURL);
    if (!download)
        return;
    if (success) {
        const CString name = ServerFileName(m_pRequest.GetHeader(u"content-disposition"));
        if (!name.IsEmpty())
            download->Rename(name);
        download->HandleHeaderResult(TRUE, m_pRequest.GetContentLength(), m_pRequest.IsSeekable(), CString(),
                                     m_pRequest.GetURL());
    } else {
        CString reason;
        Skin.LoadString(reason, IDS_DOWNLOAD_HEADER_FAIL);
        download->HandleHeaderResult(FALSE, 0, FALSE, reason, CString());
    }
    theApp.NotifyViews(1, 0);
}
