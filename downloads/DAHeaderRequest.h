// CDAHeaderRequest: the probe of a plain HTTP download's link, on a thread of
// its own. It learns the body's length, whether it can be fetched from an
// offset, the final URL after redirects and the server's file name, and hands
// them to the download under the transfers lock. The thread deletes its object
// when it ends.
#pragma once

#include "net/HttpRequest.h"
#include "platform/core/thread.h"

class CDownload;

class CDAHeaderRequest : public CWinThread {
public:
    // Starts a probe of the download's link. The caller holds the transfers
    // lock. FALSE when no thread could be started.
    static BOOL Create(CDownload* download);
    ~CDAHeaderRequest() override;

    // Ends the running probe from another thread (shut-down).
    void Cancel();

private:
    explicit CDAHeaderRequest(CDownload* download);
    BOOL InitInstance() override;
    // Applies the result to the download of the probed URL, if it is still listed.
    void ProcessResponse(BOOL success);

    CString m_sURL;
    CHttpRequest m_pRequest;
};
