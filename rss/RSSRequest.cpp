#include "rss/RSSRequest.h"

#include <new>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "rss/RSSManager.h"
#include "rss/RSSSite.h"

CRSSRequest::CRSSRequest(const CRSSSite* site) : m_sFileKey(site->m_sFileKey) {
    m_pRequest.SetURL(site->m_sFeedURL);
    m_pRequest.SetCredentials(site->m_sUserName, site->m_sPassword);
    m_pRequest.SetUserAgent(Options.GetUserAgent());
    m_pRequest.AddHeader(u"Accept", u"*/*");
    m_pRequest.SetSaveFile(TRUE, CRSSSite::DownloadFileOf(m_sFileKey));
}

CRSSRequest* CRSSRequest::Create(CRSSSite* site) {
    auto* request = new (std::nothrow) CRSSRequest(site);
    if (!request)
        return nullptr;
    if (!RSSManager.AddRequest(request)) {
        delete request;
        return nullptr;
    }
    // On the list before the thread runs, so that the manager always knows of
    // it; the thread cannot take itself off before the caller lets go of the lock.
    if (!request->CreateThread()) {
        RSSManager.RemoveRequest(request);
        delete request;
        return nullptr;
    }
    return request;
}

BOOL CRSSRequest::InitInstance() {
    theApp.Message(MSG_DEBUG, u"Start RSS Request: %s", m_pRequest.GetURL().GetString());
    Complete(m_pRequest.Execute());
    return FALSE;
}

void CRSSRequest::Complete(BOOL result) {
    const DWORD status = result && m_pRequest.IsSuccess() ? CRSSSite::statusFetched : CRSSSite::statusFailed;
    RSSManager.OnRequestDone(m_sFileKey, status);
}

int CRSSRequest::ExitInstance() {
    RSSManager.RemoveRequest(this);
    return CWinThread::ExitInstance();
}
