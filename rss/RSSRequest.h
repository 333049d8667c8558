// One feed fetch on a thread of its own: the site's feed fetched with the HTTP
// client into the site's download file, then reported to the feed manager by
// the site's file key. The thread deletes its object when it ends.
#pragma once

#include "net/HttpRequest.h"
#include "platform/core/thread.h"

class CRSSSite;

class CRSSRequest : public CWinThread {
public:
    // A running request for the site, on the manager's request list; null when
    // shut-down has begun or no thread could be started. Called with the
    // manager's lock held.
    static CRSSRequest* Create(CRSSSite* site);

    // Ends the running fetch from another thread: it completes as failed.
    // Called with the manager's lock held while the request is on its list.
    void Cancel() { m_pRequest.Cancel(); }

    CString m_sFileKey;

private:
    explicit CRSSRequest(const CRSSSite* site);

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Reports the fetch's status to the manager.
    void Complete(BOOL result);

    CHttpRequest m_pRequest;
};
