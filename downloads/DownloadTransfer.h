// CDownloadTransfer: the connection that fetches a download's data from one
// of its sources. It lives in its download's transfer list from construction
// until Close, which settles the source and deletes the transfer.
#pragma once

#include "net/Transfers.h"

class CDownload;
class CDownloadSource;

class CDownloadTransfer : public CTransfer {
public:
    enum : DWORD {
        dtsNull = 0,
        dtsConnecting = 1,
        dtsRequesting = 2,
        dtsDownloading = 4,
        dtsTorrent = 12, // a BitTorrent peer online with no request running
    };
    // How Close settles the source.
    enum CloseReason : int {
        closeFailure = 0, // the source waits longer before its next attempt
        closeRemoval = 1, // the source goes, its link refused
        closeKeep = 2,    // a failure that is not held against the source
    };

    // Joins the source's download's list.
    CDownloadTransfer(CDownloadSource* source, DWORD protocol);
    ~CDownloadTransfer() override;

    virtual BOOL StartConnection() = 0;
    // Closes the connection, settles and detaches the source, leaves the
    // download's list and deletes the transfer.
    virtual void Close(CloseReason reason);
    void SetState(DWORD state) { m_nState = state; }

    DWORD m_nProtocol;
    CDownload* m_pDownload;
    CDownloadTransfer* m_pDlPrev = nullptr;
    CDownloadTransfer* m_pDlNext = nullptr;
    CDownloadSource* m_pSource;
    DWORD m_nState = dtsNull;
    QWORD m_nDownloaded = 0; // bytes this transfer received

private:
    using CTransfer::Close;
};
