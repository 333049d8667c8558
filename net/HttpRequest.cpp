#include "net/HttpRequest.h"

#include <cstdlib>

#include "app/Options.h"
#include "downloads/Download.h"
#include "net/HttpResponse.h"
#include "platform/core/utf8.h"

void CHttpRequest::SetCredentials(LPCTSTR userName, LPCTSTR password) {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_hInternet)
        return;
    m_sUserName = userName;
    m_sPassword = password;
}

void CHttpRequest::SetReadToBuffer(BOOL read) {
    CSingleLock lock(&m_pSection, TRUE);
    if (!m_hInternet)
        m_bReadToBuffer = read;
}

void CHttpRequest::SetSaveFile(BOOL save, LPCTSTR path) {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_hInternet)
        return;
    m_bSaveToFile = save;
    m_sSavePath = path;
}

void CHttpRequest::SetDownloadTarget(CDownload* download) {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_hInternet)
        return;
    m_pDownload = download;
    m_nDownloadSerial = download ? download->GetSerialId() : 0;
}

BOOL CHttpRequest::Execute() {
    if (IsPending())
        return FALSE;
    // Reset here and not in Start, which runs again for each redirect; there it would defeat
    // kMaxRedirects.
    m_nRedirects = 0;
    return Start();
}

BOOL CHttpRequest::Start() {
    Cancel();
    {
        CSingleLock lock(&m_pSection, TRUE);
        m_bCancel = FALSE;
        ForgetAnswer();
        m_nContentLength = 0;
        m_bSeekable = FALSE;
        m_bDownloadStopped = FALSE;
        m_bBodyComplete = FALSE;
        m_bRangeIgnored = FALSE;
    }
    Run();
    return HasSuccessStatus();
}

void CHttpRequest::Run() {
    DWORD type = Options.Internet.dwConnectionType;
    DWORD access = type == INTERNET_OPEN_TYPE_PROXY || type == INTERNET_OPEN_TYPE_DIRECT
                       ? type
                       : INTERNET_OPEN_TYPE_PRECONFIG;
    HINTERNET session = access == INTERNET_OPEN_TYPE_PROXY
                            ? OpenSessionFromOptions(m_sUserAgent, access)
                            : InternetOpen(m_sUserAgent, access, nullptr, nullptr, 0);
    if (!session)
        return;
    AttachSession(session);
    HINTERNET connection = nullptr, request = nullptr;
    if (ParseURL() && (connection = Connect(session)) != nullptr &&
        (request = OpenRequest(connection)) != nullptr && SendRequest(request))
        ProcessResponse(request);
    EndRequest(session, {request, connection});
}

BOOL CHttpRequest::ParseURL() {
    CString user, password;
    if (!AfxParseURLEx(m_sURL, m_nService, m_sServer, m_sObject, m_nPort, user, password))
        return FALSE;
    if (m_nService != AFX_INET_SERVICE_HTTP && m_nService != AFX_INET_SERVICE_HTTPS)
        return FALSE;
    // A user name and password inside the URL replace those from SetCredentials, but just as a
    // pair; with one of them missing the earlier ones stay.
    if (!user.IsEmpty() && !password.IsEmpty()) {
        m_sUserName = user;
        m_sPassword = password;
    }
    return TRUE;
}

HINTERNET CHttpRequest::Connect(HINTERNET session) {
    BOOL credentials = !m_sUserName.IsEmpty();
    // HTTPS uses the same service constant; the secure flag in OpenRequest makes the difference.
    return InternetConnect(session, m_sServer, m_nPort ? m_nPort : INTERNET_DEFAULT_HTTP_PORT,
                           credentials ? static_cast<LPCTSTR>(m_sUserName) : nullptr,
                           credentials ? static_cast<LPCTSTR>(m_sPassword) : nullptr, INTERNET_SERVICE_HTTP,
                           0, 0);
}

HINTERNET CHttpRequest::OpenRequest(HINTERNET connection) {
    BOOL secure = m_nService == AFX_INET_SERVICE_HTTPS;
    // The referer is the directory of the object: for "/a/b/c" the last slash is at 4, so Left(5)
    // gives "/a/b/". An object directly under the root has its slash at 0 and yields none.
    int slash = m_sObject.ReverseFind(u'/');
    if (slash > 0 && m_sReferer.IsEmpty())
        m_sReferer = CString(secure ? u"https://" : u"http://") + m_sServer + m_sObject.Left(slash + 1);
    LPCTSTR accept[] = {u"*/*", nullptr};
    // Automatic redirects are off so that the 3xx answer reaches Redirect, which limits their
    // number and drops credentials for another host.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT |
                  (secure ? INTERNET_FLAG_SECURE : 0);
    return HttpOpenRequest(connection, u"GET", m_sObject, nullptr,
                           m_sReferer.IsEmpty() ? nullptr : m_sReferer, accept, flags, 0);
}

BOOL CHttpRequest::SendRequest(HINTERNET request) {
    if (!m_sRequestHeaders.IsEmpty())
        HttpAddRequestHeaders(request, m_sRequestHeaders, static_cast<DWORD>(m_sRequestHeaders.GetLength()),
                              HTTP_ADDREQ_FLAG_ADD);
    // Runs again on the resend after a 401, which is why ProcessResponse sets options itself for
    // the proxy case alone.
    if (!m_sUserName.IsEmpty()) {
        SetTextOption(request, INTERNET_OPTION_USERNAME, m_sUserName);
        SetTextOption(request, INTERNET_OPTION_PASSWORD, m_sPassword);
    }
    return HttpSendRequest(request, nullptr, 0, nullptr, 0);
}

void CHttpRequest::ProcessResponse(HINTERNET request) {
    for (;;) {
        // On a second pass old entries would still hold their names, and ReadResponseHeaders would
        // store the new ones under names with underscores.
        m_pResponseHeaders.RemoveAll();
        if (!QueryStatusText(request, m_sStatusText))
            return;
        ReadResponseHeaders(request, m_pResponseHeaders);
        m_nStatusCode = QueryStatusCode(request);
        switch (m_nStatusCode) {
        case 300:
        case 301:
        case 302:
        case 307:
            // The result can be ignored: when the redirect is not followed, the 3xx status stands
            // as the answer.
            Redirect(request);
            return;
        case 401:
        case 407: {
            // The body is read to its end before the same handle is sent again; it also stays as
            // the response when no retry follows.
            ReadToBuffer(request);
            BOOL proxy = m_nStatusCode == 407;
            CString user = proxy ? Options.Internet.strProxyUserName.Get() : m_sUserName;
            // Counts 0 and 1 allow a resend and 2 gives up. Without a user name the function
            // returns before the count moves. The 403 and 404 case draws on the same counter.
            if (user.IsEmpty() || m_nRetryCount++ >= 2)
                return;
            if (proxy) {
                SetTextOption(request, INTERNET_OPTION_PROXY_USERNAME, user);
                SetTextOption(request, INTERNET_OPTION_PROXY_PASSWORD,
                              Options.Internet.strProxyPassword.Get());
            }
            if (!SendRequest(request)) {
                // A failed resend counts as no answer, so the earlier 401 or 407 and its headers
                // must not remain.
                m_nStatusCode = 0;
                m_pResponseHeaders.RemoveAll();
                return;
            }
            continue;
        }
        case 403:
        case 404:
            // This closes the request handle too, so it must not be used afterwards. Once the
            // retries are used up, the status and headers stay but there is no body.
            CloseSession();
            if (m_nRetryCount++ < 2)
                Start();
            return;
        default:
            ReadBody(request);
            return;
        }
    }
}

BOOL CHttpRequest::Redirect(HINTERNET request) {
    CString location = QueryHeader(request, HTTP_QUERY_LOCATION, 1041);
    if (location.IsEmpty() || m_nRedirects >= kMaxRedirects)
        return FALSE;
    CString target;
    DWORD service;
    CString server, object;
    INTERNET_PORT port;
    // A location that parses by itself is absolute; anything else is combined with the current URL
    // and parsed again.
    if (AfxParseURL(location, service, server, object, port)) {
        target =
            CString(location).Left(4).CompareNoCase(u"www.") == 0 ? CString(u"http://") + location : location;
    } else {
        TCHAR combined[2048];
        DWORD length = static_cast<DWORD>(std::size(combined));
        if (!InternetCombineUrl(m_sURL, location, combined, &length, ICU_BROWSER_MODE))
            return FALSE;
        target = CString(combined, static_cast<int>(length));
        if (!AfxParseURL(target, service, server, object, port))
            return FALSE;
    }
    if (service != AFX_INET_SERVICE_HTTP && service != AFX_INET_SERVICE_HTTPS)
        return FALSE;
    // Credentials belong to the host they were given for.
    if (service != m_nService || server.CompareNoCase(m_sServer) != 0 || port != m_nPort) {
        m_sUserName.Empty();
        m_sPassword.Empty();
    }
    ++m_nRedirects;
    // Must precede Start, whose ParseURL reads m_sURL.
    m_sURL = target;
    CloseSession();
    Start();
    return TRUE;
}

void CHttpRequest::ReadBody(HINTERNET request) {
    if (m_bReadToBuffer) {
        // A body that did not arrive whole is a failed request, not a
        // shorter success.
        if (!ReadToBuffer(request))
            m_nStatusCode = 0;
        else if (m_bSaveToFile)
            SaveToFile();
    } else if (m_pDownload) {
        ReadToDownload(request);
    } else {
        Probe(request);
    }
}

BOOL CHttpRequest::ReadToBuffer(HINTERNET request) {
    m_pResponse = std::make_unique<CBuffer>();
    // The flag is passed by reference, so the read loop sees a cancel made while it runs.
    return ReadBodyToBuffer(request, *m_pResponse, m_bCancel);
}

void CHttpRequest::Probe(HINTERNET request) {
    // Seeking to the end gives the length without reading the body. A failure or a length of 0
    // falls through to the header.
    DWORD end = InternetSetFilePointer(request, 0, nullptr, FILE_END, 0);
    if (end != INVALID_SET_FILE_POINTER && end > 0) {
        m_nContentLength = end;
        m_bSeekable = TRUE;
        return;
    }
    CString length;
    // The key is in lower case because ReadResponseHeaders stores names that way.
    if (m_pResponseHeaders.Lookup(u"content-length", length))
        m_nContentLength = std::strtoull(platform::ToUtf8(length).c_str(), nullptr, 10);
}

void CHttpRequest::SaveToFile() {
    // ReadBody also handles answers such as 500, whose body must not be written to the file.
    if (m_nStatusCode < 200 || m_nStatusCode > 299 || !m_pResponse)
        return;
    SaveBodyToFile(m_sSavePath, *m_pResponse);
}

void CHttpRequest::CloseSession() {
    if (HINTERNET session = DetachSession())
        InternetCloseHandle(session);
}

BOOL CHttpRequest::IsSuccess() const {
    CSingleLock lock(&m_pSection, TRUE);
    return !m_hInternet && m_nStatusCode >= 200 && m_nStatusCode <= 299;
}

CString CHttpRequest::GetStatusText() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_sStatusText;
}

QWORD CHttpRequest::GetContentLength() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_hInternet ? 0 : m_nContentLength;
}

BOOL CHttpRequest::IsSeekable() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_bSeekable;
}

BOOL CHttpRequest::IsDownloadStopped() const { return m_bDownloadStopped; }

BOOL CHttpRequest::IsBodyComplete() const {
    CSingleLock lock(&m_pSection, TRUE);
    return !m_hInternet && m_bBodyComplete;
}

BOOL CHttpRequest::IsRangeIgnored() const {
    CSingleLock lock(&m_pSection, TRUE);
    return !m_hInternet && m_bRangeIgnored;
}
