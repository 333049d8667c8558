// CHttpRequest: fetches one URL with GET in the calling thread. It follows
// redirects itself (credentials stay with their host), retries authentication
// and not-found answers, keeps the response headers, and delivers the body into
// memory (optionally saved to a file) or only probes its length.
#pragma once

#include <atomic>
#include <memory>

#include "net/Buffer.h"
#include "platform/core/map.h"
#include "platform/core/sync.h"
#include "platform/net/wininet.h"

class CHttpRequest {
public:
    CHttpRequest();
    ~CHttpRequest();
    CHttpRequest(const CHttpRequest&) = delete;
    CHttpRequest& operator=(const CHttpRequest&) = delete;

    // Setters do nothing while a request runs. SetURL takes only texts that
    // begin with "http".
    BOOL SetURL(LPCTSTR url);
    void SetUserAgent(LPCTSTR agent);
    void SetCredentials(LPCTSTR userName, LPCTSTR password);
    void SetReadToBuffer(BOOL read);
    // Writes a successful memory body to the path.
    void SetSaveFile(BOOL save, LPCTSTR path);
    // Appends "name: value" and CR LF to the extra request headers.
    void AddHeader(LPCTSTR name, LPCTSTR value);

    // Runs the request in this thread; TRUE for a final status of 200..299.
    // FALSE at once while a request runs.
    BOOL Execute();
    BOOL IsPending() const;
    BOOL IsSuccess() const;
    // After redirects, the final URL.
    CString GetURL() const;
    DWORD GetStatusCode() const;
    CString GetStatusText() const;
    // The response header of that name (compared lower-cased); empty while a
    // request runs or when absent.
    CString GetHeader(LPCTSTR name) const;
    // The body read into memory; null while a request runs or when none was.
    CBuffer* GetResponseBuffer() const;
    // What a probe found: the body's length (0 while a request runs) and
    // whether it was found by seeking to the end.
    QWORD GetContentLength() const;
    BOOL IsSeekable() const;

    // Ends a running request from any thread: its library calls fail and it
    // ends with status 0.
    void Cancel();
    // Cancel, then forget the URL, extra headers and the last answer.
    void Clear();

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

    mutable CCriticalSection m_pSection;
    HINTERNET m_hInternet = nullptr;
    std::atomic<BOOL> m_bCancel{FALSE};
    BOOL m_bSeekable = FALSE;
    BOOL m_bSaveToFile = FALSE;
    BOOL m_bReadToBuffer = TRUE;
    DWORD m_nRetryCount = 0;
    int m_nRedirects = 0;
    DWORD m_nService = 0;
    INTERNET_PORT m_nPort = 0;
    QWORD m_nContentLength = 0;
    CString m_sURL;
    CString m_sUserAgent;
    CString m_sUserName;
    CString m_sPassword;
    CString m_sRequestHeaders;
    CString m_sSavePath;
    CString m_sReferer;
    CString m_sServer;
    CString m_sObject;
    DWORD m_nStatusCode = 0;
    CString m_sStatusText;
    std::unique_ptr<CBuffer> m_pResponse;
    CMapStringToString m_pResponseHeaders;
};
