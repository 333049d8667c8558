// One place a download can be fetched from: a BitTorrent peer or an HTTP
// server, with its address, its history and the byte ranges it delivered.
#pragma once

#include "downloads/Fragments.h"
#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "platform/net/winsock.h"

class CArchive;
class CDownload;
class CDownloadTransfer;

class CDownloadSource {
public:
    static constexpr DWORD kProtocolHTTP = 4;
    static constexpr DWORD kProtocolBT = 6;
    static constexpr int kColourCount = 6;
    // The display colours of the ranges a source delivered, by colour index.
    static constexpr COLORREF kColours[kColourCount] = {0xEFF2DA, 0xACCC9D, 0x8AF0F0,
                                                        0xD2CCF0, 0xFF9999, 0xFF87A0};
    // The sort key of a source whose transfer has not given it one: it sorts last.
    static constexpr DWORD kUnsortedOrder = 0xFFFFFFFF;

    // A source to be read from a state file.
    explicit CDownloadSource(CDownload* download);
    // A BitTorrent peer, with its 20-byte peer id when known.
    CDownloadSource(CDownload* download, const BYTE* peerId, const IN_ADDR* address, WORD port);
    // A source named by a link; lastSeen, when given and not in the future,
    // replaces the time of construction.
    CDownloadSource(CDownload* download, LPCTSTR url, BOOL hashAuth, const FILETIME* lastSeen);
    virtual ~CDownloadSource();
    CDownloadSource(const CDownloadSource&) = delete;
    CDownloadSource& operator=(const CDownloadSource&) = delete;

    // Takes address, port and protocol from the URL; logs and FALSE when it
    // does not parse.
    BOOL ParseURL();
    // The same peer or server: equal GUIDs, else equal addresses and ports.
    BOOL IsSameSource(const CDownloadSource* other) const;

    // Whether this program connects to such a source: only to BitTorrent peers.
    BOOL CanHaveTransfer() const { return m_nProtocol == kProtocolBT; }
    // A new transfer for the source, which becomes its transfer; null unless
    // CanHaveTransfer.
    CDownloadTransfer* CreateTransfer();
    // Whether a connection to the source may start: always when forced, else
    // while the download list allows one more transfer to its address.
    BOOL CanInitiate(BOOL connected, BOOL force) const;
    // A connection failed: a transfer still attached is detached. The wait before the next attempt doubles
    // with each failure; past the limit of failures the source is dropped and its link refused, so the object
    // may be gone when this returns. With keep the failure is not counted.
    void OnFailure(BOOL keep);
    void OnSuccess();
    void SetLastSeen();
    // The next connection to this source may start at once.
    void ClearRetryTime() { m_tAttempt = 0; }
    // Whether the source is due within ms of now: it has no wait, or its wait
    // ends by then.
    BOOL IsDueWithin(DWORD now, DWORD ms) const;
    void AddReceivedRange(QWORD offset, QWORD length);
    // The source delivered, or is downloading, at least one byte of the range.
    BOOL TouchesRange(QWORD offset, QWORD length) const;
    // The colour index, chosen on first use.
    int GetColour();
    // Leaves the download (and with ban, its link is refused from then on).
    // A transfer is closed (without counting a failure) with closeTransfer,
    // else only detached. The object is gone when this returns.
    void Remove(BOOL closeTransfer, BOOL ban);

    void Serialize(CArchive& ar, int version);

    CDownload* m_pDownload;
    CDownloadSource* m_pPrev = nullptr;
    CDownloadSource* m_pNext = nullptr;
    CDownloadTransfer* m_pTransfer = nullptr;

    CString m_sURL;
    DWORD m_nProtocol = 0;
    BOOL m_bGUID = FALSE;
    BYTE m_pGUID[16] = {};
    DWORD m_pAddress = 0; // IPv4, network order
    WORD m_nPort = 0;     // 0: no address
    DWORD m_pServerAddress = 0;
    WORD m_nServerPort = 0;
    CString m_sName;
    DWORD m_nIndex = 0;
    BOOL m_bHashAuth = FALSE;
    BOOL m_bSHA1 = FALSE;
    CString m_sServer; // the client's name
    CString m_sNick;
    DWORD m_nSpeed = 0;
    BOOL m_bPushOnly = FALSE;   // reachable only when it connects to us
    BOOL m_bWholeRange = FALSE; // requests are not cut into chunks
    BOOL m_bReadContent = FALSE;
    FILETIME m_tLastSeen = {};
    DWORD m_nSortOrder = kUnsortedOrder;
    int m_nColour = -1;
    DWORD m_tAttempt = 0; // tick of the next attempt; 0: at once
    DWORD m_nFailures = 0;
    CFragmentNode* m_pPastFragment = nullptr; // the ranges it delivered

private:
    void SerializeReceived(CArchive& ar);
};
