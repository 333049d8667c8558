// The worker thread of one slow file job of a download: pre-allocating its
// data file, moving the finished file into the download folder (copying when
// the move fails), or splitting a multi-file torrent's data file into its
// files. It reports to the download as it ends, under the transfers lock.
#pragma once

#include <atomic>
#include <memory>

#include "platform/core/cstring.h"
#include "platform/core/sync.h"
#include "platform/core/thread.h"
#include "platform/core/types.h"

class CBTInfo;
class CDownload;

class CDownloadTask final : public CWinThread {
public:
    enum : int { dtAllocate = 0, dtMove = 1, dtSplit = 2 };

    // Takes what the job needs from the download, becomes its task and starts
    // at once; the thread deletes the task when it ends. A move of a torrent
    // with more than one file becomes a split. The caller holds the transfers
    // lock.
    CDownloadTask(CDownload* download, int kind);
    ~CDownloadTask() override;

    BOOL InitInstance() override { return TRUE; }
    int Run() override;

    // Asked to end early, by Abort or by the program's stop.
    BOOL IsAborted() const;
    // Called with the transfers lock held: asks the task to end and waits for
    // it, giving up the lock meanwhile so that the task can report.
    void Abort();

    static void CreateFolders(LPCTSTR base, LPCTSTR relativePath);
    // Copies length bytes from the source's position into a new file at
    // target, flushed; no partial target is left when anything fails.
    BOOL CopyFileRange(HANDLE source, LPCTSTR target, QWORD length);

    const int m_nTask;
    CDownload* const m_pDownload;
    BOOL m_bSuccess = FALSE;
    const QWORD m_nSize;
    const CString m_sName;
    CString m_sPath;
    CString m_sDestination;

private:
    void RunAllocate();
    BOOL RunMove();
    BOOL RunSplit();
    BOOL CopyIntoFolder(const CString& base, const CString& extension);

    std::unique_ptr<CBTInfo> m_pTorrent;
    std::atomic<HANDLE> m_hAbort{nullptr};
};
