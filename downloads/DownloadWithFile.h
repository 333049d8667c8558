// The fourth layer of a download: its data file with the ranges still empty,
// the tick of the last data received, and the file-error flag that pauses the
// download at its next step.
#pragma once

#include <functional>

#include "downloads/DownloadWithTransfers.h"

class CFragmentedFile;
struct CFragmentNode;

class CDownloadWithFile : public CDownloadWithTransfers {
public:
    CDownloadWithFile();
    ~CDownloadWithFile() override;

    // No data file object: the download is finishing, moving or finished.
    BOOL IsMoving() const override { return m_pFile == nullptr; }
    // "bytes " and the present ranges as "first-last" joined by ","; empty
    // while the data file has no size.
    virtual CString GetDownloadedRanges() const;
    CString GetDisplayName() const;
    QWORD GetVolumeComplete() const;
    QWORD GetVolumeRemaining() const;
    CFragmentNode* GetEmptyFragments() const;
    // Seconds left at the measured rate; 0xFFFFFFFF when nothing is flowing.
    DWORD GetTimeRemaining() const;
    double GetProgress() const;
    BOOL IsFileComplete() const;
    // TRUE when at least one byte of the block was stored. The BitTorrent
    // transfers first withdraw their requests for the range.
    BOOL WriteReceivedData(QWORD offset, const void* data, QWORD length);
    // Opens the data file; TRUE while bytes are still missing.
    BOOL PrepareFile();
    // Opens the data file, or creates it under a fresh local name.
    BOOL OpenFile();
    void CloseFile();
    // Deletes the local file (and its metadata file). Without a data file object
    // that needs deleteWithoutFile; otherwise the download is only marked modified.
    void DeleteFile(BOOL deleteWithoutFile);
    // Received data could not be stored: logged, and the next step pauses
    // the download.
    void OnWriteError();
    // Data reported as written that the data file found lost sets the
    // file-error flag, once for each data file.
    void CheckFileError();
    void Serialize(CArchive& ar, int version) override;

    CFragmentedFile* m_pFile;
    DWORD m_tReceived;
    BOOL m_bFileError = FALSE;

protected:
    // Creates the local file under a fresh local name through create, trying
    // the name and then up to four variants of it; the old state file follows
    // the name. Needs room for the size when it is known.
    BOOL CreateLocalFile(const std::function<BOOL(const CString&)>& create);

private:
    BOOL m_bWriteErrorSeen = FALSE;
};
