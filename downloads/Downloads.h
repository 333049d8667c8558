// The download list: owns every download in display order, adds them from
// links and torrent files, finds, counts, orders and runs them, keeps the
// allowances that limit concurrent downloads and transfers, and keeps the
// registry list of files still to be deleted.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/list.h"
#include "platform/core/types.h"
#include "platform/net/winsock.h"

class CDownload;
class CTeskURL;

class CDownloads {
public:
    CDownloads() = default;
    // Empties the list without destroying the downloads: at exit they outlive it.
    virtual ~CDownloads() = default;
    CDownloads(const CDownloads&) = delete;
    CDownloads& operator=(const CDownloads&) = delete;

    // The download the link names: one already listed with the same SHA-1,
    // info hash or (for a plain link) URL, which takes the link's sources, or
    // a new one. Null for a link of an unknown kind, or a torrent link of the
    // sources kind that brings no source.
    CDownload* AddFromLink(CTeskURL* link);
    // Adds the torrent a ".torrent" file holds; null, with a log line, when
    // the file is no valid torrent.
    CDownload* AddTorrentFile(LPCTSTR path);
    // A link whose file is imported as feeds once fetched.
    CDownload* AddFeedUrl(LPCTSTR url);

    // The first listed download with that hash; with sharedOnly it must also
    // be shared (and, for a SHA-1, hold data).
    CDownload* FindBySHA1(const BYTE* hash, BOOL sharedOnly = FALSE) const;
    CDownload* FindByInfoHash(const BYTE* hash, BOOL sharedOnly = FALSE) const;
    CDownload* FindBySerialId(DWORD id) const;
    // By the download's link, without regard to case.
    CDownload* FindByURL(LPCTSTR url) const;

    // All downloads, or the active ones: neither moving nor paused, with a
    // source that is not push-only.
    DWORD GetCount(BOOL active = FALSE) const;
    // Downloads that are trying, neither completed nor paused; torrents only
    // when asked.
    DWORD CountTrying(BOOL torrentsOnly = FALSE) const;

    // Swaps the download with the one before it (negative direction) or after
    // it; FALSE at either end.
    BOOL MoveInList(CDownload* download, int direction);
    // Puts the download in front of before, or at the end for null.
    BOOL MoveBefore(CDownload* download, CDownload* before);
    void SelectAll();
    void InvertSelection();

    // Takes the download out of the list and destroys it.
    void Remove(CDownload* download);
    // Removes every completed download that is not seeding.
    void RemoveCompleted();
    // Pauses every download that is neither completed nor moving.
    void PauseAll();

    // One pass of the Transfers thread over the list: each download in turn
    // handles its pause request or runs its step, then the allowances are
    // recomputed and the groups file saved when it changed. The pause before
    // each download ("General.Transinterval") leaves the list free to change.
    void RunAll();
    // Whether one more download may have transfers, and one more transfer
    // start; with noteStart a transfer has just been started.
    void UpdateAllowances(BOOL noteStart);
    // Whether one more transfer may start: to an address, only while no
    // transfer of any download goes there; without one, while fewer than
    // "Downloads.MaxTransfers" run.
    BOOL AllowMoreTransfersTo(const IN_ADDR* address) const;

    // Random, non-zero and not the id of a listed download.
    DWORD NewSerialId() const;
    // Room for size bytes (and a margin) in the temporary and download folders.
    BOOL HasSpace(QWORD size) const;

    // Loads every state file of "Downloads.Temp" into the list, a ".vd.sav"
    // twin whose ".vd" is missing included; a file that does not load is
    // logged and left alone. Then saves what the load changed and takes the
    // groups and the list's order from the groups file.
    void LoadAll();
    // Saves every download whose state changed since its last save, or all.
    void SaveChanged(BOOL all);
    // Destroys every download, at the very end of the exit, once no thread
    // can reach them any more.
    void DeleteAll();

    // Deletes the files on the list; those gone leave it.
    static void PurgePendingDeletes();
    static void AddPendingDelete(LPCTSTR path);
    static void RemovePendingDelete(LPCTSTR path);

    CList<CDownload*> m_pList;

    DWORD m_nRunCookie = 0; // passes of RunAll
    BOOL m_bAllowMoreDownloads = TRUE;
    BOOL m_bAllowMoreTransfers = TRUE;
    DWORD m_tLastConnect = 0; // when a transfer was last started
    DWORD m_tLastNotify = 0;
    // The short message the Download view shows after an add.
    BOOL m_bStatus = FALSE;
    CString m_sStatus;
    DWORD m_tStatus = 0;

private:
    // The first download this pass has not reached yet, in list order.
    CDownload* NextToRun() const;
    // The listed download the link names by hash or URL, or null.
    CDownload* FindLinked(const CTeskURL* link) const;
    CDownload* MakeFromLink(CTeskURL* link);
};

extern CDownloads Downloads;
