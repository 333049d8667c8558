// CSimpleHttpRequest: the small GET client of the tracker requests. One call
// opens the URL (redirects are followed by the library), the whole body is read
// into memory and the response headers kept; a gzip or deflate body can be
// decoded in place. The request runs in the calling thread; another thread may
// cancel it.
#pragma once

#include <atomic>
#include <memory>

#include "net/Buffer.h"
#include "platform/core/map.h"
#include "platform/core/sync.h"
#include "platform/net/wininet.h"

class CSimpleHttpRequest {
public:
    CSimpleHttpRequest();
    ~CSimpleHttpRequest();
    CSimpleHttpRequest(const CSimpleHttpRequest&) = delete;
    CSimpleHttpRequest& operator=(const CSimpleHttpRequest&) = delete;

    // Setters do nothing while a request runs. SetURL takes only texts that
    // begin with "http".
    BOOL SetURL(LPCTSTR url);
    void SetUserAgent(LPCTSTR agent);
    // Appends "name: value" and CR LF to the extra request headers.
    void AddHeader(LPCTSTR name, LPCTSTR value);

    // Runs the request in this thread; TRUE for a final status of 200..299.
    // FALSE at once while a request runs.
    BOOL Execute();
    BOOL IsPending() const;
    DWORD GetStatusCode() const;
    // The body, owned by the request; null while a request runs or when none
    // was read.
    CBuffer* GetResponseBuffer() const;
    // The response header of that name (compared lower-cased); empty while a
    // request runs or when absent.
    CString GetHeader(LPCTSTR name) const;
    CString GetURL() const;
    // Decodes the body as its Content-Encoding says (deflate or gzip, in any
    // case); TRUE for any other encoding. FALSE while a request runs, without
    // a body, or when the body does not decode.
    BOOL InflateResponse();

    // Ends a running request from any thread: its library calls fail and it
    // ends with status 0.
    void Cancel();
    // Cancel, then forget the URL, extra headers and the last answer.
    void Clear();

private:
    void Run();
    void OpenUrl(HINTERNET session);
    void ReadResponse(HINTERNET url);

    mutable CCriticalSection m_pSection;
    HINTERNET m_hInternet = nullptr;
    std::atomic<BOOL> m_bCancel{FALSE};
    CString m_sURL;
    CString m_sUserAgent;
    CString m_sRequestHeaders;
    DWORD m_nStatusCode = 0;
    CString m_sStatusText;
    CMapStringToString m_pResponseHeaders;
    std::unique_ptr<CBuffer> m_pResponse;
};
