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

    // The readiness step of the download's pass: FALSE with a file error,
    // paused, not trying or with the network off. Otherwise starts the header
    // probe when one is needed and due, and answers TRUE.
    BOOL RunAccelerator(DWORD now);
    // No probe has run for this attempt, and the size or the final URL is
    // still to be learnt.
    BOOL NeedsHeader() const;
    // After a pause, a load or an add: a download that knows its size and
    // final URL, or has data, is ready for a body transfer at once; others
    // probe again.
    void ResetHeaderState();
    // The size is known and non-zero, and every byte of it was received.
    BOOL IsComplete() const;
    QWORD GetReceived() const { return m_nReceived; }
    // Received divided by the size (the data file layer has its own progress).
    double GetReceivedProgress() const;
    // Seconds left at the current speed; 0xFFFFFFFF while the size is
    // unknown or nothing flows.
    DWORD GetRemainingTime() const;
    // The URL the body transfers fetch: the final one, or the link itself
    // while none was learnt.
    CString GetTransferURL() const;
    // The credentials go only to the host they were given for: the link's.
    BOOL CredentialsApplyTo(const CString& url) const;
    // A block that could not be stored whole: the data file is in error,
    // which pauses the download at its next step.
    void OnAcceleratorWriteError();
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
