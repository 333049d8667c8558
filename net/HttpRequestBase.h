// CHttpRequestBase: what both HTTP clients keep of a request: the URL, user
// agent and extra headers of the next one, the session handle of the running
// one (which Cancel closes from any thread), and the answer it left: status,
// headers and body.
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>

#include "net/Buffer.h"
#include "platform/core/map.h"
#include "platform/core/sync.h"
#include "platform/net/wininet.h"

class CHttpRequestBase {
public:
    CHttpRequestBase(const CHttpRequestBase&) = delete;
    CHttpRequestBase& operator=(const CHttpRequestBase&) = delete;

    // Setters do nothing while a request runs. SetURL takes only texts that
    // begin with "http".
    BOOL SetURL(LPCTSTR url);
    void SetUserAgent(LPCTSTR agent);
    // Appends "name: value" and CR LF to the extra request headers.
    void AddHeader(LPCTSTR name, LPCTSTR value);

    BOOL IsPending() const;
    // The request's URL; a client that follows redirects itself leaves the
    // final one here.
    CString GetURL() const;
    DWORD GetStatusCode() const;
    // The response header of that name (compared lower-cased); empty while a
    // request runs or when absent.
    CString GetHeader(LPCTSTR name) const;
    // The body read into memory, owned by the request; null while a request
    // runs or when none was read.
    CBuffer* GetResponseBuffer() const;

    // Ends a running request from any thread: its library calls fail and it
    // ends with status 0.
    void Cancel();
    // Cancel, then forget the URL, extra headers and the last answer.
    void Clear();

protected:
    CHttpRequestBase();
    ~CHttpRequestBase();

    // Forgets the last answer; m_pSection is held.
    void ForgetAnswer();
    // The running request's session, for Cancel.
    void AttachSession(HINTERNET session);
    // Takes the running request's session away; null when none runs.
    HINTERNET DetachSession();
    // Ends the request that ran on the session: a cancelled one has status 0.
    // Unless a cancel or a nested request closed the session meanwhile (and
    // took its children with it), closes the handles opened on it, then it.
    void EndRequest(HINTERNET session, std::initializer_list<HINTERNET> children = {});
    // TRUE for a status of 200..299.
    BOOL HasSuccessStatus() const;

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
