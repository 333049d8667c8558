// The first layer of a download: its names, size and hashes, the change
// counter that tells when it must be saved, and its running task.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CArchive;
class CDownloadTask;

class CDownloadBase {
public:
    // The size of a download whose size is not known yet; the state file
    // stores it as it stands.
    static constexpr QWORD SIZE_UNKNOWN = 0xFFFFFFFFull;

    CDownloadBase() = default;
    virtual ~CDownloadBase() = default;
    CDownloadBase(const CDownloadBase&) = delete;
    CDownloadBase& operator=(const CDownloadBase&) = delete;

    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Remove(BOOL deleteCompleted = FALSE) = 0;
    virtual void Boost() = 0;
    virtual BOOL IsPaused() const = 0;
    virtual BOOL IsMoving() const = 0;
    virtual BOOL IsCompleted() const = 0;
    virtual BOOL IsTaskRunning() const { return m_pTask != nullptr; }
    virtual BOOL IsTrying() const = 0;
    virtual void Serialize(CArchive& ar, int version);
    // Unique among the listed downloads and never 0.
    virtual DWORD GetSerialId() const = 0;

    void MarkModified() { ++m_nCookie; }
    BOOL IsSizeKnown() const { return m_nSize != SIZE_UNKNOWN; }
    // Gives a download without a local name its name in "Downloads.Temp": the
    // hash (SHA-1, else info hash) or, without one, the serial id as hexadecimal
    // digits, then a space and the display name made safe. Two downloads thus
    // never share a data file or a state file.
    void MakeLocalName();

    DWORD m_nCookie = 1;
    CString m_sDisplayName;
    CString m_sLocalName; // the data file; the state file adds ".vd"
    QWORD m_nSize = SIZE_UNKNOWN;
    BOOL m_bSHA1 = FALSE;
    BYTE m_pSHA1[20] = {};
    BOOL m_bTorrent = FALSE;
    BYTE m_pBTH[20] = {}; // the info hash
    BOOL m_bAccelerated = FALSE;
    CDownloadTask* m_pTask = nullptr;
};
