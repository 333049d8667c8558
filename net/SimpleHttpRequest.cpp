/*
 * Fetches a URL through WinInet on the caller's own thread, while other threads may ask for its
 * state or cancel it. A set m_hInternet marks a running request: meanwhile the setters change
 * nothing and the response getters give nothing. Execute clears the last results and calls Run,
 * which opens the session and passes it down to ReadResponse. The status code is stored last, so a
 * code other than 0 means that the whole body was read.
 */
#include "net/SimpleHttpRequest.h"

#include "app/Options.h"
#include "net/HttpResponse.h"

CSimpleHttpRequest::CSimpleHttpRequest() : m_sUserAgent(Options.GetUserAgent()) {}

CSimpleHttpRequest::~CSimpleHttpRequest() { Clear(); }

BOOL CSimpleHttpRequest::SetURL(LPCTSTR url) {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_hInternet || !IsHttpUrl(url))
        return FALSE;
    m_sURL = url;
    return TRUE;
}

void CSimpleHttpRequest::SetUserAgent(LPCTSTR agent) {
    CSingleLock lock(&m_pSection, TRUE);
    if (!m_hInternet)
        m_sUserAgent = agent;
}

void CSimpleHttpRequest::AddHeader(LPCTSTR name, LPCTSTR value) {
    CSingleLock lock(&m_pSection, TRUE);
    // Lines add up over calls, with no check for a repeated name, and stay for later requests
    // until Clear.
    if (!m_hInternet)
        m_sRequestHeaders += CString(name) + u": " + value + u"\r\n";
}

BOOL CSimpleHttpRequest::Execute() {
    if (IsPending())
        return FALSE;
    Cancel();
    {
        CSingleLock lock(&m_pSection, TRUE);
        m_bCancel = FALSE;
        m_nStatusCode = 0;
        m_sStatusText.Empty();
        m_pResponseHeaders.RemoveAll();
        m_pResponse.reset();
    }
    // Run is called without the lock, so that Cancel and IsPending on other threads need not wait
    // for the transfer to end.
    Run();
    CSingleLock lock(&m_pSection, TRUE);
    return m_nStatusCode >= 200 && m_nStatusCode <= 299;
}

void CSimpleHttpRequest::Run() {
    HINTERNET session = OpenSessionFromOptions(m_sUserAgent, Options.Internet.dwConnectionType);
    if (!session)
        return;
    {
        CSingleLock lock(&m_pSection, TRUE);
        m_hInternet = session;
    }
    CString proxyUser = Options.Internet.strProxyUserName.Get();
    if (!proxyUser.IsEmpty()) {
        SetTextOption(session, INTERNET_OPTION_PROXY_USERNAME, proxyUser);
        SetTextOption(session, INTERNET_OPTION_PROXY_PASSWORD, Options.Internet.strProxyPassword.Get());
    }
    OpenUrl(session);

    CSingleLock lock(&m_pSection, TRUE);
    // A cancel that arrives after the body was read still voids the result, and Execute returns
    // FALSE.
    if (m_bCancel)
        m_nStatusCode = 0;
    // Whoever takes the handle out under the lock closes it. Null here means that Cancel took it
    // first, so the session is not closed twice.
    HINTERNET left = m_hInternet;
    m_hInternet = nullptr;
    lock.Unlock();
    if (left)
        InternetCloseHandle(left);
}

void CSimpleHttpRequest::OpenUrl(HINTERNET session) {
    HINTERNET url =
        InternetOpenUrl(session, m_sURL, m_sRequestHeaders, static_cast<DWORD>(m_sRequestHeaders.GetLength()),
                        INTERNET_FLAG_KEEP_CONNECTION, 0);
    if (!url)
        return;
    ReadResponse(url);
    InternetCloseHandle(url);
}

void CSimpleHttpRequest::ReadResponse(HINTERNET url) {
    if (!QueryStatusText(url, m_sStatusText))
        return;
    m_pResponse = std::make_unique<CBuffer>();
    // After a failed read the buffer keeps what had arrived, while the status code stays 0.
    if (!ReadBodyToBuffer(url, *m_pResponse, m_bCancel))
        return;
    ReadResponseHeaders(url, m_pResponseHeaders);
    m_nStatusCode = QueryStatusCode(url);
}

BOOL CSimpleHttpRequest::IsPending() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_hInternet != nullptr;
}

DWORD CSimpleHttpRequest::GetStatusCode() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_hInternet ? 0 : m_nStatusCode;
}

// The request still owns the buffer: the pointer goes stale at the next Execute or Clear.
CBuffer* CSimpleHttpRequest::GetResponseBuffer() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_hInternet ? nullptr : m_pResponse.get();
}

CString CSimpleHttpRequest::GetHeader(LPCTSTR name) const {
    CSingleLock lock(&m_pSection, TRUE);
    CString value;
    if (!m_hInternet)
        m_pResponseHeaders.Lookup(CString(name).MakeLower(), value);
    return value;
}

CString CSimpleHttpRequest::GetURL() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_sURL;
}

// Meant for one call per response: the header stays after unpacking, so a second call would try to
// unpack plain bytes. Other encodings, or none, leave the body as it is and count as success.
BOOL CSimpleHttpRequest::InflateResponse() {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_hInternet || !m_pResponse)
        return FALSE;
    CString encoding;
    m_pResponseHeaders.Lookup(u"content-encoding", encoding);
    if (encoding.CompareNoCase(u"deflate") == 0)
        return m_pResponse->Inflate();
    if (encoding.CompareNoCase(u"gzip") == 0)
        return m_pResponse->Ungzip();
    return TRUE;
}

void CSimpleHttpRequest::Cancel() {
    // Set before the lock is taken, so that a body read in progress can see it early. Closing the
    // session then makes the WinInet calls that depend on it fail.
    m_bCancel = TRUE;
    CSingleLock lock(&m_pSection, TRUE);
    HINTERNET session = m_hInternet;
    m_hInternet = nullptr;
    lock.Unlock();
    if (session)
        InternetCloseHandle(session);
    else
        m_bCancel = FALSE; // nothing ran: the next request is not cancelled
}

// The user agent is kept, so the object can be given a new URL and used again.
void CSimpleHttpRequest::Clear() {
    Cancel();
    CSingleLock lock(&m_pSection, TRUE);
    m_sURL.Empty();
    m_sRequestHeaders.Empty();
    m_nStatusCode = 0;
    m_sStatusText.Empty();
    m_pResponseHeaders.RemoveAll();
    m_pResponse.reset();
}
