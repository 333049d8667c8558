/*
 * Drives one download through trying, pausing, finishing and removal. RunStep does the work of one
 * pass: it pauses on a file error, gives up a stalled slot, runs the torrent or HTTP part, takes a
 * free slot and saves torrents from time to time. Finishing closes the data file and starts a move
 * task, whose end comes back through OnTaskEnded to HandleMoveResult, which marks the download
 * complete. For HTTP, m_bReady is the signal that a body transfer may be queued. Remove destroys
 * the object, so nothing may use it afterwards.
 */
#include "downloads/Download.h"

#include <algorithm>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/PrivateMessages.h"
#include "bittorrent/BTTrackerRequest.h"
#include "downloads/DATransfers.h"
#include "downloads/DownloadGroups.h"
#include "downloads/DownloadMessages.h"
#include "downloads/DownloadSource.h"
#include "downloads/DownloadTask.h"
#include "downloads/Downloads.h"
#include "downloads/FragmentedFile.h"
#include "downloads/RetryDelay.h"
#include "downloads/SourceLink.h"
#include "net/Network.h"
#include "platform/core/time.h"
#include "platform/fs/folder.h"
#include "rss/RSSManager.h"

namespace {

constexpr DWORD kHour = 3600000;
constexpr DWORD kStallAfter = 3 * kHour;
constexpr DWORD kSourcesPerStallHour = 50;
constexpr DWORD kMaxStallSourceHours = 9;
constexpr DWORD kSourcesForSlowSaves = 20;
constexpr DWORD kSlowSaveFactor = 5;

} // namespace

CDownload::CDownload()
    : m_nSerID(Downloads.NewSerialId()), m_bExpanded(Options.Downloads.bExp != 0),
      m_bShared(Options.Uploads.bPart != 0) {
    DownloadGroups.LinkDownload(this);
}

CDownload::~CDownload() {
    // The task must not outlive its download.
    if (m_pTask)
        m_pTask->Abort();
    // The tracker is told we leave while the whole download is still there
    // for its announce.
    SendStoppedAnnounce();
    // The groups hold bare pointers, so the download leaves "All" as well, or that list would keep
    // a dangling one.
    DownloadGroups.Unlink(this, TRUE);
}

void CDownload::Pause() {
    m_bPauseRequested = FALSE;
    if (m_bPaused)
        return;
    m_bPaused = TRUE;
    if (m_bComplete && !IsSeeding())
        return;
    StopTrying();
    theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_PAUSED, GetDisplayName());
    ClearSources();
}

void CDownload::Resume() {
    if (m_bComplete && !IsSeeding())
        return;
    // On a download that is not paused this is a start request: it begins trying without asking
    // CanStartTrying for room.
    if (!m_bPaused) {
        if (!IsTrying() && GetSourceCount() < 2)
            RequestMoreSources();
        StartTrying();
        return;
    }
    theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_RESUMED, GetDisplayName());
    if (m_pFile)
        for (CDownloadSource* source = m_pSourceFirst; source; source = source->m_pNext)
            source->ClearRetryTime();
    m_bPaused = FALSE;
    // Left set, the file error would make RunStep pause the download again on its next pass.
    m_bFileError = FALSE;
    m_bTrackerError = FALSE;
    m_nTrackerFailures = 0;
    // Time spent paused must not count as time without data in IsStalled.
    m_tReceived = GetTickCount();
    if (CanStartTrying())
        StartTrying();
    if (!m_bTorrent) {
        // A download the server gave up on starts its probes afresh.
        ResetHeaderState();
        // A count left at or over the limit would pause the download again at its first failure.
        m_nRetry = 0;
        m_tNextHeader = 0;
    }
    MarkModified();
    CloseUploads();
}

void CDownload::StopTrying() {
    if (m_bComplete && !IsSeeding())
        return;
    m_bTrying = FALSE;
    m_tBegan = 0;
    m_bDownloading = FALSE;
    if (m_bTorrent)
        StopTorrent();
    if (m_bAccelerated)
        m_nSpeed = 0;
    if (m_bTorrent) {
        CloseTransfers();
        CloseFile();
    }
    MarkModified();
}

// Makes no slot check of its own. The new start time gives the download three hours before
// IsStalled can apply.
void CDownload::StartTrying() {
    m_bTrying = TRUE;
    m_tBegan = GetTickCount();
    MarkModified();
}

void CDownload::Boost() {
    if (!m_pFile || m_bBoosted)
        return;
    theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_BOOST, GetDisplayName());
    RemoveBandwidthLimit();
    m_bBoosted = TRUE;
    MarkModified();
}

void CDownload::SetShared(BOOL shared) {
    m_bShared = shared;
    MarkModified();
}

BOOL CDownload::Rename(LPCTSTR name) {
    if (!name || m_sDisplayName.Compare(name) == 0)
        return FALSE;
    m_sDisplayName = name;
    MarkModified();
    return TRUE;
}

BOOL CDownload::MarkVerified(LPCTSTR path, BOOL verified) {
    // The first result stands, and none is taken while the data file object exists. The path must
    // name the finished file, in any letter case.
    if (m_nVerifyState != verifyNone || m_pFile || !path || m_sLocalName.CompareNoCase(path) != 0)
        return FALSE;
    m_nVerifyState = verified ? verifyPassed : verifyFailed;
    MarkModified();
    return TRUE;
}

void CDownload::Remove(BOOL deleteCompleted) {
    if (m_bTorrent) {
        CloseUploads();
        CloseTransfers();
        CloseFile();
    }
    if (m_bAccelerated) {
        Pause();
        CloseTransferFile();
    }
    if (!m_bComplete || deleteCompleted)
        theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_REMOVE, GetDisplayName());
    if (m_bTorrent) {
        DeleteFile(deleteCompleted);
        DeleteStateFiles();
    } else if (m_bAccelerated && !m_bComplete && !m_sLocalName.IsEmpty()) {
        if (m_pFile)
            m_pFile->Close();
        ::DeleteFile(m_sLocalName);
        DeleteStateFiles();
    }
    Downloads.Remove(this);
}

void CDownload::DeleteStateFiles() {
    // With no local name the paths below would be a bare ".vd" and ".vd.sav" in the current
    // folder.
    if (m_sLocalName.IsEmpty())
        return;
    ::DeleteFile(m_sLocalName + u".vd");
    ::DeleteFile(m_sLocalName + u".vd.sav");
}

BOOL CDownload::CanStartTrying() const {
    if (m_bTorrent)
        return Downloads.CountTrying(TRUE) < Options.Torrent.DLIMIT;
    return Downloads.CountTrying(FALSE) < Options.Downloads.MaxFiles;
}

BOOL CDownload::IsStalled(DWORD now) const {
    if (now - m_tBegan <= kStallAfter)
        return FALSE;
    DWORD hours = Options.Downloads.SGU;
    if (m_bTorrent) {
        // One hour for each 50 sources or part of them, at most 9: 120 sources give 120 / 50 = 2,
        // plus 1 for the remainder, so 3 hours on top of SGU; 500 sources give 10, cut to 9.
        const DWORD sources = GetSourceCount();
        hours += std::min(sources / kSourcesPerStallHour + (sources % kSourcesPerStallHour != 0),
                          kMaxStallSourceHours);
    } else {
        hours += 1;
    }
    // The product is taken in 64 bits, as 1194 hours in milliseconds no longer fit in 32.
    if (static_cast<QWORD>(now - m_tReceived) <= static_cast<QWORD>(hours) * kHour)
        return FALSE;
    // While a slot of this kind is free, giving one up would help no other download.
    return !CanStartTrying();
}

void CDownload::RunStep() {
    const DWORD now = GetTickCount();
    BOOL downloading = FALSE;
    if (!m_bPaused) {
        CheckFileError();
        if (m_bFileError) {
            Pause();
        } else {
            // A torrent's first connections, and those to sources that came
            // since: only while it is trying, as a peer refuses an idle torrent.
            if (m_bTorrent && IsTrying() && Network.IsEnabled() &&
                (IsSeeding() || (!m_bComplete && !IsMoving())))
                StartDueConnections(now);
            if (IsTrying()) {
                if (!m_bComplete && IsStalled(now)) {
                    // The return matters: without it the CanStartTrying test below could take the
                    // freed slot straight back in the same pass.
                    StopTrying();
                    return;
                }
                if (m_bTorrent) {
                    RunTorrentStep(now);
                    downloading = GetTransferCount() > 0;
                } else if (m_bAccelerated) {
                    downloading = RunAcceleratedStep(now);
                }
            }
            // A seed takes part too, so that it announces and takes peers.
            if (!IsTrying() && (!m_bComplete || IsSeeding()) && CanStartTrying())
                StartTrying();
        }
    }
    m_bDownloading = downloading;
    // Runs for paused torrents too, so changes made while paused still reach the state file.
    RunPeriodicSave(now);
}

BOOL CDownload::RunAcceleratedStep(DWORD now) {
    if (!RunAccelerator(now))
        return FALSE;
    // While the last transfer is still listed, its own ProcessResponse is left to finish the
    // download.
    if (IsComplete()) {
        // Every byte is on file: a finish that was lost (the program ended
        // before the last transfer's result) is done now.
        if (!m_bComplete && !IsTaskRunning() && !DATransfers.GetTransferCount(this))
            FinishAccelerated();
    } else if (m_bReady && PrepareTransfer()) {
        DATransfers.Enqueue(this);
        // One readiness gives one queue entry. A header answer, a transfer to be retried or
        // RunQueue dropping a paused entry sets it again.
        m_bReady = FALSE;
    }
    return TRUE;
}

void CDownload::RunTorrentStep(DWORD now) {
    if (!RunTorrent(now))
        return;
    if (IsSeeding()) {
        RunVerification(TRUE);
    } else if (m_pFile) {
        RunVerification(FALSE);
        if (IsFileComplete()) {
            if (IsFullyVerified())
                FinishTorrent();
        } else if (CanFinish()) {
            StartNewTransfer(now);
        }
    }
}

void CDownload::RunPeriodicSave(DWORD now) {
    if (!m_bTorrent || m_bFileError)
        return;
    // A period of 60000 ms becomes 300000 ms from 21 sources on.
    DWORD period = Options.Downloads.SavePeriodGU;
    if (GetSourceCount() > kSourcesForSlowSaves)
        period *= kSlowSaveFactor;
    if (now - m_tSaved < period)
        return;
    if (m_pFile && m_pFile->Flush()) {
        m_tSaved = now;
        CheckFileError();
    }
    if (m_nCookie != m_nSaveCookie) {
        SaveState();
        // Set whatever SaveState returns, so a failed save waits a full period instead of being
        // tried on every pass.
        m_tSaved = now;
    }
}

void CDownload::FinishTorrent() {
    // Once: the data file object goes, and the finished file waits for its move.
    if (!m_pFile)
        return;
    theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_COMPLETED, GetDisplayName());
    m_tCompleted = GetTickCount();
    m_bDownloading = FALSE;
    CloseTransfers();
    CloseFile();
    // Data found lost while closing is missing again: not finished after all.
    if (m_bFileError)
        return;
    delete m_pFile;
    m_pFile = nullptr;
    // The move task completes the download as it ends.
    new CDownloadTask(this, CDownloadTask::dtMove);
    MarkModified();
}

void CDownload::FinishAccelerated() {
    // Once: the move task completes the download as it ends.
    if (m_bComplete || IsTaskRunning())
        return;
    theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_COMPLETED, GetDisplayName());
    m_tCompleted = GetTickCount();
    m_bDownloading = FALSE;
    CloseTransferFile();
    new CDownloadTask(this, CDownloadTask::dtMove);
    MarkModified();
}

void CDownload::OnTaskEnded(CDownloadTask* task) {
    // Cleared first, since HandleMoveResult can end in Remove: the destructor would otherwise
    // abort the very task that is reporting.
    m_pTask = nullptr;
    if (!task->IsAborted() && task->m_nTask != CDownloadTask::dtAllocate)
        HandleMoveResult(task->m_bSuccess, task->m_sPath);
}

void CDownload::HandleMoveResult(BOOL moved, const CString& destination) {
    // The state files are named after the old path, which a successful move replaces in
    // m_sLocalName.
    const CString oldName = m_sLocalName;
    if (moved) {
        m_sLocalName = destination;
        theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_MOVED, GetDisplayName(), destination);
    } else {
        theApp.Message(MSG_ERROR, IDS_DOWNLOAD_CANT_MOVE, GetDisplayName(), destination);
        // A torrent that cannot be moved stays incomplete with a file error, on which RunStep
        // pauses it; other downloads complete where their file lies.
        if (m_pTorrent.m_bValid) {
            m_bFileError = TRUE;
            return;
        }
    }
    m_bComplete = TRUE;
    m_tCompleted = GetTickCount();
    ::DeleteFile(oldName + u".vd");
    ::DeleteFile(oldName + u".vd.sav");
    if (m_pTorrent.m_bValid && IsVerifyComplete())
        CBTTrackerRequest::AnnounceCompleted(this);
    theApp.NotifyViews(1, 0);
    ClearSources();
    MarkModified();
    if (IsVerifyComplete())
        MarkVerified(m_sLocalName, TRUE);
    if (m_bAccelerated && m_nPostAction != postNone)
        RunPostAction(); // the last step: the download is gone after it
}

void CDownload::RunPostAction() {
    if (m_nPostAction == postTorrent) {
        Downloads.AddTorrentFile(m_sLocalName);
    } else if (m_nPostAction == postOpml) {
        // "feeds.xml" becomes "feeds.xml.opml", while "LIST.OPML" is kept, as case is ignored. If
        // the rename fails, the import uses the old name.
        if (m_sLocalName.Right(5).CompareNoCase(u".opml") != 0 &&
            ::MoveFile(m_sLocalName, m_sLocalName + u".opml"))
            m_sLocalName += u".opml";
        // The feed tree belongs to the user-interface thread, which imports it.
        HWND main = theApp.m_hMainWnd;
        const LPARAM path = TextParam(m_sLocalName);
        // With no main window, or when the post fails, no message carries the text, so it is taken
        // back here and the import runs on this thread.
        if (!main || !PostMessage(main, WM_IMPORT_SEARCH_RESULT, 0, path))
            RSSManager.OpenXmlFile(TakeTextParam(path), TRUE);
    }
    // The download is already complete, so its file stays on disk and just the list entry goes.
    Remove(FALSE);
}

void CDownload::HandleHeaderResult(BOOL success, QWORD size, BOOL resume, const CString& status,
                                   const CString& effectiveURL) {
    if (success) {
        m_bResume = resume;
        if (size)
            m_nSize = size;
        m_nRetry = 0;
        if (!effectiveURL.IsEmpty())
            m_sEffectiveURL = effectiveURL;
        m_bDownloading = FALSE;
        m_bReady = TRUE;
        MarkModified();
        return;
    }
    ++m_nRetry;
    const DWORD now = GetTickCount();
    m_bReady = FALSE;
    // The count includes this failure: with MaxRetries 3, the first three are retried after
    // RetryDelay(1) to RetryDelay(3), and the fourth pauses the download.
    if (m_nRetry > Options.Downloads.MaxRetries) {
        theApp.Message(MSG_ERROR, IDS_DOWNLOAD_SERVER_DOWN, status, WithoutUserInfo(m_sURL));
        m_tNextHeader = now + kLongRetryDelay;
        m_bHeaderStarted = TRUE;
        Pause();
        return;
    }
    m_tNextHeader = now + RetryDelay(m_nRetry);
    m_bHeaderStarted = FALSE;
    theApp.Message(MSG_ERROR, IDS_DOWNLOAD_HEADER_ERROR, status, WithoutUserInfo(m_sURL));
}
