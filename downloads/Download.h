// One download: a torrent, or a plain HTTP file. The last layer of the chain
// adds the user's flags, the trying state and the step that the download
// list runs once per pass, completion, removal and the state file.
#pragma once

#include <memory>

#include "downloads/DownloadWithSearch.h"

class CDownload : public CDownloadWithSearch {
public:
    // The layout of the state file this program writes.
    static constexpr DWORD kStateVersion = 10;
    // Verify states.
    enum : DWORD { verifyNone = 0, verifyFailed = 1, verifyPassed = 2 };

    CDownload();
    ~CDownload() override;

    void Pause() override;
    void Resume() override;
    // Closes everything, deletes what is left of an unfinished download and
    // leaves the download list, which destroys the download.
    void Remove(BOOL deleteCompleted = FALSE) override;
    void Boost() override;
    BOOL IsPaused() const override { return m_bPaused; }
    BOOL IsCompleted() const override { return m_bComplete; }
    BOOL IsTrying() const override { return m_bTrying; }
    DWORD GetSerialId() const override { return m_nSerID; }
    void Serialize(CArchive& ar, int version) override;

    virtual void SetShared(BOOL shared);
    virtual BOOL Rename(LPCTSTR name);
    virtual void StopTrying();
    virtual void StartTrying();
    virtual DWORD GetTryingStartTime() const { return m_tBegan; }
    virtual BOOL HasData() const { return GetVolumeComplete() != 0; }
    virtual BOOL IsDownloading() const { return m_bDownloading; }
    virtual BOOL IsBoosted() const { return m_bBoosted; }
    virtual BOOL IsShared() const { return m_bShared || m_bTorrent; }

    // Records the result of a check of the finished file at path.
    BOOL MarkVerified(LPCTSTR path, BOOL verified);
    // The download's work of one pass of the download list.
    void RunStep();
    void FinishTorrent();
    void FinishAccelerated();
    // The task reports as it ends, under the transfers lock: the task pointer
    // is cleared and a move or split that was not aborted has its result handled.
    void OnTaskEnded(CDownloadTask* task);
    // The result of moving the finished file to destination. An accelerated
    // download with a post-action runs it, and is then gone.
    void HandleMoveResult(BOOL moved, const CString& destination);
    // What a finished link asked for: its file added as a torrent, or
    // imported as a feed-directory answer; then the download removes itself.
    void RunPostAction();
    // The header probe's answer: on success the size (0: not given), range
    // support and the final URL; on failure the status text.
    void HandleHeaderResult(BOOL success, QWORD size, BOOL resume, const CString& status,
                            const CString& effectiveURL);

    // Saves the download to its ".vd" file, through the ".vd.sav" twin that
    // replaces it in one step once written, flushed and checked. FALSE, with
    // the old file untouched, when anything fails.
    BOOL SaveState();
    // The two halves of a save: the twin written and checked, then renamed
    // over the state file.
    BOOL WriteStateTwin();
    BOOL CommitStateTwin();
    // Loads the download whose state file is path (a ".vd"): the file itself,
    // else its ".vd.sav" twin, which is then saved as the state file. Each is
    // read into a download of its own, so a file that fails leaves nothing
    // behind. Null when neither loads.
    static std::unique_ptr<CDownload> LoadState(const CString& path);

    DWORD m_nSerID;
    BOOL m_bExpanded;
    BOOL m_bSelected = FALSE;
    DWORD m_nVerifyState = verifyNone;
    DWORD m_tCompleted = 0;
    DWORD m_nRunCookie = 0;
    DWORD m_nSaveCookie = 0;
    BOOL m_bPauseRequested = FALSE;
    BOOL m_bPaused = FALSE;
    BOOL m_bBoosted = FALSE;
    BOOL m_bShared;
    BOOL m_bComplete = FALSE;
    DWORD m_tSaved = 0;
    BOOL m_bTrying = FALSE;
    DWORD m_tBegan = 0; // when it started trying
    BOOL m_bDownloading = FALSE;

private:
    BOOL LoadStateFile(const CString& localName, const CString& file);
    // Trying for 3 h, no data for the download's limit in hours, and every
    // slot of its kind taken: the download gives up its slot.
    BOOL IsStalled(DWORD now) const;
    // Room for one more trying download of this kind.
    BOOL CanStartTrying() const;
    void RunTorrentStep(DWORD now);
    // The plain HTTP download's part of the step: queues it for a body
    // transfer when it is ready; TRUE while it takes part.
    BOOL RunAcceleratedStep(DWORD now);
    void RunPeriodicSave(DWORD now);
    void DeleteStateFiles();
};
