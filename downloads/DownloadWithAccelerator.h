// The sixth layer of a download: a plain HTTP download's link, its progress
// and its retry state. The header probe and the body transfers that drive it
// run on threads of their own through the HTTP client.
#pragma once

#include "downloads/DownloadWithTorrent.h"

class CTransferFile;

class CDownloadWithAccelerator : public CDownloadWithTorrent {
public:
    // What is done with the finished file.
    enum : DWORD { postNone = 0, postTorrent = 1, postOpml = 2 };

    CDownloadWithAccelerator() = default;
    ~CDownloadWithAccelerator() override;

    // After a pause: a download that knows its size and final URL, or has
    // data, is ready for a body transfer at once; others probe again.
    void ResetHeaderState();
    // Drops data that a server without resume support cannot continue, then
    // opens the data file.
    BOOL PrepareTransfer();
    void CheckResume();
    // Opens the data file, or creates it under a fresh local name; TRUE when
    // it is open afterwards.
    BOOL OpenDataFile();
    void CloseTransferFile();
    void Serialize(CArchive& ar, int version) override;

    CString m_sUserName;
    CString m_sPassword; // kept only in memory
    BOOL m_bHeaderStarted = FALSE;
    BOOL m_bReady = FALSE; // may be queued for a body transfer
    DWORD m_nPostAction = postNone;
    CString m_sURL;
    CString m_sEffectiveURL;
    BOOL m_bResume = TRUE;
    DWORD m_nRetry = 0;
    DWORD m_tNextHeader = 0;
    QWORD m_nReceived = 0;
    CTransferFile* m_pTransferFile = nullptr;
    DWORD m_nSpeed = 0;
};
