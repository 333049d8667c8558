#include "net/HttpRequestBase.h"

#include "app/Options.h"
#include "net/HttpResponse.h"

CHttpRequestBase::CHttpRequestBase() : m_sUserAgent(Options.GetUserAgent()) {}

CHttpRequestBase::~CHttpRequestBase() { Clear(); }

BOOL CHttpRequestBase::SetURL(LPCTSTR url) {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_hInternet || !IsHttpUrl(url))
        return FALSE;
    m_sURL = url;
    return TRUE;
}

void CHttpRequestBase::SetUserAgent(LPCTSTR agent) {
    CSingleLock lock(&m_pSection, TRUE);
    if (!m_hInternet)
        m_sUserAgent = agent;
}

void CHttpRequestBase::AddHeader(LPCTSTR name, LPCTSTR value) {
    CSingleLock lock(&m_pSection, TRUE);
    if (!m_hInternet)
        m_sRequestHeaders += CString(name) + u": " + value + u"\r\n";
}

BOOL CHttpRequestBase::IsPending() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_hInternet != nullptr;
}

CString CHttpRequestBase::GetURL() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_sURL;
}

DWORD CHttpRequestBase::GetStatusCode() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_hInternet ? 0 : m_nStatusCode;
}

CString CHttpRequestBase::GetHeader(LPCTSTR name) const {
    CSingleLock lock(&m_pSection, TRUE);
    CString value;
    if (!m_hInternet)
        m_pResponseHeaders.Lookup(CString(name).MakeLower(), value);
    return value;
}

CBuffer* CHttpRequestBase::GetResponseBuffer() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_hInternet ? nullptr : m_pResponse.get();
}

void CHttpRequestBase::Cancel() {
    m_bCancel = TRUE;
    if (HINTERNET session = DetachSession())
        InternetCloseHandle(session);
    else
        m_bCancel = FALSE; // nothing ran: the next request is not cancelled
}

void CHttpRequestBase::Clear() {
    Cancel();
    CSingleLock lock(&m_pSection, TRUE);
    m_sURL.Empty();
    m_sRequestHeaders.Empty();
    ForgetAnswer();
}

void CHttpRequestBase::ForgetAnswer() {
    m_nStatusCode = 0;
    m_sStatusText.Empty();
    m_pResponseHeaders.RemoveAll();
    m_pResponse.reset();
}

void CHttpRequestBase::AttachSession(HINTERNET session) {
    CSingleLock lock(&m_pSection, TRUE);
    m_hInternet = session;
}

HINTERNET CHttpRequestBase::DetachSession() {
    CSingleLock lock(&m_pSection, TRUE);
    HINTERNET session = m_hInternet;
    m_hInternet = nullptr;
    return session;
}

void CHttpRequestBase::EndRequest(HINTERNET session, std::initializer_list<HINTERNET> children) {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_bCancel)
        m_nStatusCode = 0;
    BOOL ours = m_hInternet == session;
    if (ours)
        m_hInternet = nullptr;
    lock.Unlock();
    if (!ours)
        return;
    for (HINTERNET child : children)
        if (child)
            InternetCloseHandle(child);
    InternetCloseHandle(session);
}

BOOL CHttpRequestBase::HasSuccessStatus() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_nStatusCode >= 200 && m_nStatusCode <= 299;
}
