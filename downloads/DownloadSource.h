// One place a download can be fetched from: a BitTorrent peer or an HTTP
// server, with its address, its history and the byte ranges it delivered.
#pragma once

#include "downloads/Fragments.h"
#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CArchive;
class CDownload;
class CDownloadTransfer;

class CDownloadSource {
public:
    static constexpr DWORD kProtocolHTTP = 4;
    static constexpr DWORD kProtocolBT = 6;

    // A source to be read from a state file.
    explicit CDownloadSource(CDownload* download);
    virtual ~CDownloadSource();
    CDownloadSource(const CDownloadSource&) = delete;
    CDownloadSource& operator=(const CDownloadSource&) = delete;

    void Serialize(CArchive& ar, int version);
    // The next connection to this source may start at once.
    void ClearRetryTime() { m_tAttempt = 0; }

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
    int m_nSortOrder = -1;
    int m_nColour = -1;
    DWORD m_tAttempt = 0; // tick of the next attempt; 0: at once
    DWORD m_nFailures = 0;
    CFragmentNode* m_pPastFragment = nullptr; // the ranges it delivered

private:
    void SerializeReceived(CArchive& ar);
};
