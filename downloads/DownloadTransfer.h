// CDownloadTransfer: the connection that fetches a download's data from one
// of its sources. It lives in its download's transfer list from construction
// until Close, which settles the source and deletes the transfer. Each change
// of state re-sorts its source, so the most useful sources come first.
#pragma once

#include "downloads/Fragments.h"
#include "net/Transfers.h"

class CDownload;
class CDownloadSource;

class CDownloadTransfer : public CTransfer {
public:
    enum : DWORD {
        dtsNull = 0,
        dtsConnecting = 1,
        dtsRequesting = 2,
        dtsHeaders = 3,
        dtsDownloading = 4,
        dtsFlushing = 5,
        dtsTiger = 7,
        dtsMetadata = 8,
        dtsBusy = 9,
        dtsEnqueue = 10,
        dtsQueued = 11,
        dtsTorrent = 12, // a BitTorrent peer online with no request running
    };
    // How Close settles the source.
    enum CloseReason : int {
        closeFailure = 0, // the source waits longer before its next attempt
        closeRemoval = 1, // the source goes, its link refused
        closeKeep = 2,    // a failure that is not held against the source
    };
    // The offset of a transfer that has no request.
    static constexpr QWORD kNoRequest = 0xFFFFFFFF;

    // Joins the source's download's list.
    CDownloadTransfer(CDownloadSource* source, DWORD protocol);
    ~CDownloadTransfer() override;

    virtual BOOL StartConnection() = 0;
    // Closes the connection, settles and detaches the source, leaves the
    // download's list and deletes the transfer.
    virtual void Close(CloseReason reason);
    // Bytes per second received, measured now.
    virtual DWORD GetRate() { return MeasureRate(); }
    virtual DWORD MeasureRate();
    // Takes the ranges this transfer has asked for out of the wanted list;
    // TRUE when it has asked for any.
    virtual BOOL SubtractRequests(CFragmentNode** /*wanted*/) { return FALSE; }
    // Withdraws the requests that overlap the range; TRUE when any went.
    virtual BOOL CancelRequests(QWORD /*offset*/, QWORD /*length*/) { return FALSE; }
    // The state as the Download view shows it, long or short.
    virtual CString GetStateText(BOOL longText) const;

    // Stores the state; while the download runs, the source is re-sorted for it.
    void SetState(DWORD state);
    // Cuts the wanted range [offset, offset + length) down to one request.
    void ChunkRange(QWORD& offset, QWORD& length, QWORD chunk, BOOL pieceAligned) const;

    DWORD m_nProtocol;
    CDownload* m_pDownload;
    CDownloadTransfer* m_pDlPrev = nullptr;
    CDownloadTransfer* m_pDlNext = nullptr;
    CDownloadSource* m_pSource;
    DWORD m_nState = dtsNull;
    DWORD m_nQueuePos = 0;
    DWORD m_nQueueLen = 0;
    CString m_sQueueName;
    QWORD m_nOffset = kNoRequest; // the current request
    QWORD m_nLength = 0;
    QWORD m_nDownloaded = 0; // bytes this transfer received

private:
    // The source's sort key for the state: lower sorts nearer the head.
    DWORD SortKey(DWORD state) const;
    using CTransfer::Close;
};
