/*
 * Searches, reorders, saves and loads one linked list of owned download pointers, and keeps a list
 * of files to delete in the registry. Methods that change the list or its downloads take the
 * Transfers lock themselves. The finders, the counters and NewSerialId walk the list without
 * locking, so their caller must hold that lock for as long as it uses the result. LoadAll fills
 * the list at start, SaveChanged writes states back, and DeleteAll empties it last.
 */
#include "downloads/Downloads.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/Registry.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroups.h"
#include "net/Transfers.h"
#include "platform/fs/find.h"
#include "platform/fs/folder.h"
#include "platform/gui/afx_wnd.h"
#include "platform/registry/registry.h"

namespace {

constexpr TCHAR kDeleteSection[] = u"Delete";
constexpr TCHAR kDeleteKey[] = u"Software\\Corvessa\\Brisvane\\Delete";
// Bounds how many registry values one purge looks at; it does not limit how many can be added.
constexpr DWORD kMaxPendingDeletes = 1000;
constexpr QWORD kSpaceMargin = 10760;

// FALSE only when the folder's free space could be read and is below needed.
BOOL FolderHasRoom(const CString& folder, QWORD needed, BOOL* queried) {
    ULARGE_INTEGER available = {};
    *queried = GetDiskFreeSpaceEx(folder, &available, nullptr, nullptr);
    // A folder that could not be read also returns TRUE, so callers must check queried to tell
    // "enough room" from "unknown". An exact fit passes.
    return !*queried || available.QuadPart >= needed;
}

// The ".vd" names of a folder's state files; a ".vd.sav" twin whose ".vd" is
// gone (a save cut short before it replaced the state file) is named by the
// ".vd" it stands for.
std::vector<CString> FindStateFiles(const CString& folder) {
    std::vector<CString> paths;
    for (LPCTSTR pattern : {u"\\*.vd", u"\\*.vd.sav"}) {
        WIN32_FIND_DATA found = {};
        HANDLE search = FindFirstFile(folder + pattern, &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            CString path = folder + u"\\" + found.cFileName;
            // In the second pass, "a.vd.sav" loses its last four characters and becomes "a.vd". If
            // that file exists, the first pass has already listed it, and adding it again would
            // load the same download twice.
            if (path.Right(4).CompareNoCase(u".sav") == 0) {
                path = path.Left(path.GetLength() - 4);
                if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
                    continue;
            }
            paths.push_back(path);
        } while (FindNextFile(search, &found));
        FindClose(search);
    }
    return paths;
}

} // namespace

CDownload* CDownloads::FindBySHA1(const BYTE* hash, BOOL sharedOnly) const {
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CDownload* download = m_pList.GetNext(pos);
        // The flag is tested before the bytes, so a download without a SHA-1 cannot match on
        // whatever its hash buffer holds. The caller's hash must be at least as long as m_pSHA1.
        if (download->m_bSHA1 && std::memcmp(download->m_pSHA1, hash, sizeof(download->m_pSHA1)) == 0 &&
            (!sharedOnly || (download->IsShared() && download->HasData())))
            return download;
    }
    return nullptr;
}

CDownload* CDownloads::FindByInfoHash(const BYTE* hash, BOOL sharedOnly) const {
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CDownload* download = m_pList.GetNext(pos);
        if (download->m_bTorrent && std::memcmp(download->m_pBTH, hash, sizeof(download->m_pBTH)) == 0 &&
            (!sharedOnly || download->IsShared()))
            return download;
    }
    return nullptr;
}

CDownload* CDownloads::FindBySerialId(DWORD id) const {
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CDownload* download = m_pList.GetNext(pos);
        if (download->m_nSerID == id)
            return download;
    }
    return nullptr;
}

CDownload* CDownloads::FindByURL(LPCTSTR url) const {
    // Downloads without a link (torrents) have an empty one: nothing matches it.
    if (!url || !*url)
        return nullptr;
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CDownload* download = m_pList.GetNext(pos);
        if (download->m_sURL.CompareNoCase(url) == 0)
            return download;
    }
    return nullptr;
}

DWORD CDownloads::GetCount(BOOL active) const {
    if (!active)
        return static_cast<DWORD>(m_pList.GetCount());
    DWORD count = 0;
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        const CDownload* download = m_pList.GetNext(pos);
        if (!download->IsMoving() && !download->IsPaused() && download->GetSourceCount(TRUE) > 0)
            ++count;
    }
    return count;
}

// Swaps the two pointers stored in the nodes and leaves the nodes in place, so positions held
// elsewhere stay valid but may now lead to the other download.
BOOL CDownloads::MoveInList(CDownload* download, int direction) {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    POSITION pos = m_pList.Find(download);
    if (!pos)
        return FALSE;
    POSITION other = pos;
    if (direction < 0)
        m_pList.GetPrev(other);
    else
        m_pList.GetNext(other);
    // Stepping before the head or past the tail gives a null position, which means there is no
    // neighbour to swap with.
    if (!other)
        return FALSE;
    m_pList.SetAt(pos, m_pList.GetAt(other));
    m_pList.SetAt(other, download);
    // The list's order is kept in the groups file, so a move has to mark the groups as changed for
    // RunAll to save it.
    DownloadGroups.Changed();
    return TRUE;
}

BOOL CDownloads::MoveBefore(CDownload* download, CDownload* before) {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    // Without this test, pos and target would be the same node, and the insert below would use a
    // position that had just been removed.
    if (download == before)
        return FALSE;
    POSITION pos = m_pList.Find(download);
    if (!pos)
        return FALSE;
    if (before) {
        // The target is looked up before anything is removed, so an unlisted before leaves the
        // list untouched.
        POSITION target = m_pList.Find(before);
        if (!target)
            return FALSE;
        m_pList.RemoveAt(pos);
        m_pList.InsertBefore(target, download);
    } else {
        m_pList.RemoveAt(pos);
        m_pList.AddTail(download);
    }
    DownloadGroups.Changed();
    return TRUE;
}

void CDownloads::SelectAll() {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    for (POSITION pos = m_pList.GetHeadPosition(); pos;)
        m_pList.GetNext(pos)->m_bSelected = TRUE;
}

void CDownloads::InvertSelection() {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CDownload* download = m_pList.GetNext(pos);
        download->m_bSelected = !download->m_bSelected;
    }
}

void CDownloads::Remove(CDownload* download) {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    if (POSITION pos = m_pList.Find(download))
        m_pList.RemoveAt(pos);
    // The object is destroyed even when it was not in the list, so the pointer is dead after this
    // call in either case.
    delete download;
}

void CDownloads::RemoveCompleted() {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        // GetNext has already moved pos to the following node, so the walk survives if Remove
        // takes the current one out of the list.
        CDownload* download = m_pList.GetNext(pos);
        if (download->IsCompleted() && !download->IsSeeding())
            download->Remove(FALSE);
    }
}

void CDownloads::PauseAll() {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CDownload* download = m_pList.GetNext(pos);
        if (!download->IsCompleted() && !download->IsMoving())
            download->Pause();
    }
}

// AddFromLink compares this count with the torrent limit after listing the new download, which
// counts only once it is trying.
DWORD CDownloads::CountTrying(BOOL torrentsOnly) const {
    DWORD count = 0;
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        const CDownload* download = m_pList.GetNext(pos);
        if (download->IsTrying() && !download->IsCompleted() && !download->IsPaused() &&
            (!torrentsOnly || download->m_bTorrent))
            ++count;
    }
    return count;
}

DWORD CDownloads::NewSerialId() const {
    for (;;) {
        DWORD id = 0;
        // Builds the id from four random bytes, lowest first, because rand may yield as few as 15
        // bits: 0x12, 0x34, 0x56, 0x78 give 0x78563412. Zero or an id already in the list starts
        // another round.
        for (int i = 0; i < 4; ++i)
            id |= static_cast<DWORD>(std::rand() & 0xFF) << (8 * i);
        BOOL taken = id == 0;
        for (POSITION pos = m_pList.GetHeadPosition(); pos && !taken;)
            taken = m_pList.GetNext(pos)->m_nSerID == id;
        if (!taken)
            return id;
    }
}

BOOL CDownloads::HasSpace(QWORD size) const {
    // The margin is added to the size, so 1,000,000 bytes need 1,010,760 free.
    const QWORD needed = size + kSpaceMargin;
    const CString temp = Options.Downloads.Temp.Get();
    BOOL queried = FALSE;
    if (!FolderHasRoom(temp, needed, &queried))
        return FALSE;
    // Once the temporary folder has answered, the download folder must have the same room; if that
    // one cannot be read, it counts as having enough.
    if (queried)
        return FolderHasRoom(Options.Downloads.Download.Get(), needed, &queried);
    // The temporary folder could not be queried, so the root of its path is asked instead: for
    // "C:\Data\Temp" the first backslash is at 2, which leaves "C:" and gives "C:\". If the root
    // cannot be read either, the result is TRUE.
    const int slash = temp.Find(u'\\');
    return FolderHasRoom((slash < 0 ? temp : temp.Left(slash)) + u"\\", needed, &queried);
}

void CDownloads::LoadAll() {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    PurgePendingDeletes();
    DownloadGroups.CreateDefaults();
    for (const CString& path : FindStateFiles(Options.Downloads.Temp.Get())) {
        // LoadState hands over a unique_ptr; release passes ownership to the list, whose raw
        // pointers are freed by Remove or DeleteAll.
        if (std::unique_ptr<CDownload> download = CDownload::LoadState(path))
            m_pList.AddTail(download.release());
        else
            theApp.Message(MSG_ERROR, u"Error loading %s", path);
    }
    // SaveChanged takes the lock this method already holds, which works because a critical section
    // lets its owner enter again. The groups are loaded last because they also set the order of
    // the downloads just listed.
    SaveChanged(FALSE);
    DownloadGroups.LoadGroups();
}

void CDownloads::SaveChanged(BOOL all) {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CDownload* download = m_pList.GetNext(pos);
        if (all || download->m_nCookie != download->m_nSaveCookie)
            download->SaveState();
    }
}

void CDownloads::DeleteAll() {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    // Each pointer leaves the list before its object is destroyed, so the list never holds a
    // dangling one.
    while (!m_pList.IsEmpty())
        delete m_pList.RemoveHead();
}

void CDownloads::PurgePendingDeletes() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kDeleteKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    CWaitCursor wait;
    // Names are collected first and removed after the loop, since deleting values during the
    // enumeration would shift the indexes and skip entries.
    std::vector<CString> done;
    for (DWORD index = 0; index < kMaxPendingDeletes; ++index) {
        TCHAR name[MAX_PATH] = {};
        // RegEnumValue overwrites length with the size of the name it read, so it must be reset on
        // each turn.
        DWORD length = MAX_PATH;
        if (RegEnumValue(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // A file that is already gone counts as done too. One that still exists but cannot be
        // deleted, such as a file in use, keeps its entry for a later purge.
        if (DeleteFile(name) || GetFileAttributes(name) == INVALID_FILE_ATTRIBUTES)
            done.emplace_back(name);
    }
    for (const CString& path : done)
        RegDeleteValue(key, path);
    RegCloseKey(key);
}

// The path is stored as the value's name, not its data, so the purge needs to read only names and
// RemovePendingDelete needs only the path.
void CDownloads::AddPendingDelete(LPCTSTR path) { CRegistry::SetString(kDeleteSection, path, u""); }

void CDownloads::RemovePendingDelete(LPCTSTR path) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kDeleteKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValue(key, path);
    RegCloseKey(key);
}
