// CHttpRequest: fetches one URL with GET in the calling thread. It follows
// redirects itself (credentials stay with their host), retries authentication
// and not-found answers, keeps the response headers, and delivers the body into
// memory (optionally saved to a file) or only probes its length.
#pragma once

#include "net/HttpRequestBase.h"

class CHttpRequest : public CHttpRequestBase {
public:
    // Setters do nothing while a request runs.
    void SetCredentials(LPCTSTR userName, LPCTSTR password);
    void SetReadToBuffer(BOOL read);
    // Writes a successful memory body to the path.
    void SetSaveFile(BOOL save, LPCTSTR path);

    // Runs the request in this thread; TRUE for a final status of 200..299.
    // FALSE at once while a request runs.
    BOOL Execute();
    BOOL IsSuccess() const;
    CString GetStatusText() const;
    // What a probe found: the body's length (0 while a request runs) and
    // whether it was found by seeking to the end.
    QWORD GetContentLength() const;
    BOOL IsSeekable() const;

private:
    // The most redirects one request follows; the redirect past it stands as
    // the answer.
    static constexpr int kMaxRedirects = 10;

    BOOL Start();
    void Run();
    BOOL ParseURL();
    HINTERNET Connect(HINTERNET session);
    HINTERNET OpenRequest(HINTERNET connection);
    BOOL SendRequest(HINTERNET request);
    void ProcessResponse(HINTERNET request);
    // TRUE when a nested request to the new URL gave the answer.
    BOOL Redirect(HINTERNET request);
    void ReadBody(HINTERNET request);
    BOOL ReadToBuffer(HINTERNET request);
    void Probe(HINTERNET request);
    void SaveToFile();
    void CloseSession();

    BOOL m_bSeekable = FALSE;
    BOOL m_bSaveToFile = FALSE;
    BOOL m_bReadToBuffer = TRUE;
    DWORD m_nRetryCount = 0;
    int m_nRedirects = 0;
    DWORD m_nService = 0;
    INTERNET_PORT m_nPort = 0;
    QWORD m_nContentLength = 0;
    CString m_sUserName;
    CString m_sPassword;
    CString m_sSavePath;
    CString m_sReferer;
    CString m_sServer;
    CString m_sObject;
};
