// CHttpRequest: fetches one URL with GET in the calling thread. It follows
// redirects itself (credentials stay with their host), retries authentication
// and not-found answers, keeps the response headers, and delivers the body into
// memory (optionally saved to a file), streams it into a plain HTTP download's
// data file, or only probes its length.
#pragma once

#include "net/HttpRequestBase.h"

class CDownload;

class CHttpRequest : public CHttpRequestBase {
public:
    // Setters do nothing while a request runs.
    void SetCredentials(LPCTSTR userName, LPCTSTR password);
    void SetReadToBuffer(BOOL read);
    // Writes a successful memory body to the path.
    void SetSaveFile(BOOL save, LPCTSTR path);
    // Streams the body into the download's data file (with read to buffer
    // off), one block per pause under the transfers lock. A block is written
    // only where the answer puts it: a 206 whose range begins at the
    // download's received count, or a 200 while nothing was received; the
    // stream stops at the download's size. Null streams nothing.
    void SetDownloadTarget(CDownload* download);

    // Runs the request in this thread; TRUE for a final status of 200..299.
    // FALSE at once while a request runs.
    BOOL Execute();
    BOOL IsSuccess() const;
    CString GetStatusText() const;
    // What a probe found: the body's length (0 while a request runs) and
    // whether it was found by seeking to the end.
    QWORD GetContentLength() const;
    BOOL IsSeekable() const;
    // The stream ended because its download was paused or left the list, or
    // the data file was no longer the one the stream wrote.
    BOOL IsDownloadStopped() const;
    // The streamed body was stored to its end, or to the download's size.
    BOOL IsBodyComplete() const;
    // The server answered a request from a later offset with the whole file.
    BOOL IsRangeIgnored() const;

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
    void ReadToDownload(HINTERNET request);
    // Where the answer's body begins in the file, and the file's length when
    // the answer gives it (0 otherwise); FALSE for an answer that is no part
    // of the file.
    BOOL GetBodyPlacement(QWORD* offset, QWORD* total) const;
    // With the transfers lock held: the target when it is still listed as itself.
    CDownload* FindTarget() const;
    // Notes a stored block for the speed and, at most once a second, updates it.
    void AddToSpeed(DWORD length, DWORD now);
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

    // Streaming into a download.
    struct SpeedSlot {
        DWORD bytes;
        DWORD tick;
    };
    static constexpr int kSpeedSlots = 64;
    CDownload* m_pDownload = nullptr; // not owned
    DWORD m_nDownloadSerial = 0;
    std::atomic<BOOL> m_bDownloadStopped{FALSE};
    BOOL m_bBodyComplete = FALSE;
    BOOL m_bRangeIgnored = FALSE;
    DWORD m_nSpeed = 0;
    SpeedSlot m_pSpeedRing[kSpeedSlots] = {};
    int m_nSpeedPos = 0;
    DWORD m_tSpeedUpdate = 0;
    QWORD m_nStreamed = 0;
};
