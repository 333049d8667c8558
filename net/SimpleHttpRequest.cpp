/*
 * Runs one blocking GET as a chain: Execute prepares the state, Run opens the session, OpenUrl the
 * address, and ReadResponse collects the answer. The steps report nothing upwards; a failing one
 * returns early, and Execute judges the outcome by the status alone. Decoding the body is a
 * separate call for afterwards.
 */
#include "net/SimpleHttpRequest.h"

#include "app/Options.h"
#include "net/HttpResponse.h"

BOOL CSimpleHttpRequest::Execute() {
    if (IsPending())
        return FALSE;
    Cancel();
    {
        CSingleLock lock(&m_pSection, TRUE);
        m_bCancel = FALSE;
        ForgetAnswer();
    }
    Run();
    return HasSuccessStatus();
}

void CSimpleHttpRequest::Run() {
    HINTERNET session = OpenSessionFromOptions(m_sUserAgent, Options.Internet.dwConnectionType);
    if (!session)
        return;
    AttachSession(session);
    CString proxyUser = Options.Internet.strProxyUserName.Get();
    if (!proxyUser.IsEmpty()) {
        SetTextOption(session, INTERNET_OPTION_PROXY_USERNAME, proxyUser);
        SetTextOption(session, INTERNET_OPTION_PROXY_PASSWORD, Options.Internet.strProxyPassword.Get());
    }
    OpenUrl(session);
    EndRequest(session);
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
    if (!ReadBodyToBuffer(url, *m_pResponse, m_bCancel))
        return;
    ReadResponseHeaders(url, m_pResponseHeaders);
    // Stored last, so a body that breaks off or is cancelled midway never gets this far and leaves
    // no status of its own.
    m_nStatusCode = QueryStatusCode(url);
}

BOOL CSimpleHttpRequest::InflateResponse() {
    CSingleLock lock(&m_pSection, TRUE);
    // A session handle still attached means the body may still be growing.
    if (m_hInternet || !m_pResponse)
        return FALSE;
    CString encoding;
    // Without this header the text stays empty, matches neither name, and the body is left as it
    // came. Nothing records a decoding, so call this once per answer.
    m_pResponseHeaders.Lookup(u"content-encoding", encoding);
    if (encoding.CompareNoCase(u"deflate") == 0)
        return m_pResponse->Inflate();
    if (encoding.CompareNoCase(u"gzip") == 0)
        return m_pResponse->Ungzip();
    return TRUE;
}
