// CDATransfer: the body transfer of one plain HTTP download, on a thread of
// its own: one GET of the rest of the file from the received count on,
// streamed into the download's data file, whose result then finishes the
// download, counts a failure against its retries, or starts it over when the
// server cannot resume. The thread deletes its object when it ends, which
// takes it off the accelerator queue's running list.
#pragma once

#include "net/HttpRequest.h"
#include "platform/core/thread.h"

class CDownload;

class CDATransfer : public CWinThread {
public:
    // Sets up the request for the rest of the download, lists the transfer
    // as running and starts its thread. The caller holds the transfers lock.
    // FALSE when no thread could be started.
    static BOOL Start(CDownload* download);
    ~CDATransfer() override;

    BOOL IsFor(const CDownload* download) const { return m_pDownload == download; }
    // Ends the running request from another thread (shut-down).
    void Cancel();

private:
    explicit CDATransfer(CDownload* download);
    BOOL InitInstance() override;
    // Applies the result to the download, if it is still listed.
    void ProcessResponse();

    CHttpRequest m_pRequest;
    CDownload* const m_pDownload; // not owned; found again by its serial id
    const DWORD m_nSerial;
    CString m_sURL;
};
