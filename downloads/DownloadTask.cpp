/*
 * Runs one file job of a download on a thread of its own: giving an empty data file its length,
 * moving a finished file to its folder, or cutting a torrent's data file into its files. The
 * constructor copies what the job needs, so Run works without the lock and without reading the
 * download. Run tries the chosen folder first and the default folder second, and leaves the
 * outcome in m_bSuccess for the destructor to report under the transfers lock. Abort hands over an
 * event that copies notice between chunks and the destructor signals last.
 */
#include "downloads/DownloadTask.h"

#include <vector>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/TextUtils.h"
#include "bittorrent/BTInfo.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroups.h"
#include "downloads/Downloads.h"
#include "net/Transfers.h"
#include "platform/core/time.h"
#include "platform/fs/file.h"
#include "platform/fs/folder.h"

namespace {

constexpr DWORD kCopyChunk = 2 * 1024 * 1024;
constexpr int kMoveNames = 10;

BOOL Exists(const CString& path) { return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// A path inside a torrent with every component made one safe file name, so
// that a name from the metainfo (or from a state file) cannot leave the
// destination folder.
CString SafeRelativePath(const CString& path) {
    CString result;
    int start = 0;
    // Empty components are dropped, so "\a\\b\" becomes "a\b"; a path with nothing else in it
    // becomes "_". The bound includes the length so that the part after the last backslash is
    // handled too.
    while (start <= path.GetLength()) {
        int end = path.Find(u'\\', start);
        if (end < 0)
            end = path.GetLength();
        const CString part = path.Mid(start, end - start);
        if (!part.IsEmpty()) {
            if (!result.IsEmpty())
                result += u'\\';
            result += SafeFileName(part);
        }
        start = end + 1;
    }
    return result.IsEmpty() ? CString(u"_") : result;
}

} // namespace

CDownloadTask::CDownloadTask(CDownload* download, int kind)
    : m_nTask(kind == dtMove && download->m_pTorrent.m_pFiles.size() > 1 ? int(dtSplit) : kind),
      m_pDownload(download), m_nSize(download->m_nSize), m_sName(download->GetDisplayName()),
      m_sPath(download->m_sLocalName), m_sDestination(DownloadGroups.GetCompletedFolder(download)) {
    // A split reads the file list while it runs without the lock, so it works on a copy of its
    // own.
    if (m_nTask == dtSplit) {
        m_pTorrent = std::make_unique<CBTInfo>();
        m_pTorrent->Copy(download->m_pTorrent);
    }
    // Set before the thread starts, since a short job may end, and its destructor look at m_pTask,
    // before the constructor's next step.
    download->m_pTask = this;
    // The last statement: from here on the thread may end and delete the task.
    if (!CreateThread())
        download->m_pTask = nullptr;
}

CDownloadTask::~CDownloadTask() {
    {
        // The lock covers this block only and is free again before the event below wakes Abort,
        // which needs it back.
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        if (Downloads.m_pList.Find(m_pDownload))
            m_pDownload->OnTaskEnded(this);
        else if (m_pDownload->m_pTask == this)
            m_pDownload->m_pTask = nullptr; // a download being removed waits in Abort
    }
    // After this the aborting thread may destroy the download.
    if (HANDLE abort = m_hAbort.load())
        ::SetEvent(abort);
}

BOOL CDownloadTask::IsAborted() const { return m_hAbort.load() != nullptr || platform::StopRequested(); }

void CDownloadTask::Abort() {
    // A manual-reset event stays signalled, so nothing is lost when the task ends before the wait
    // has begun.
    HANDLE abort = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Storing the handle is the request itself: from here on IsAborted returns TRUE.
    m_hAbort.store(abort);
    // The task may be gone once the wait returns: only the local handle is used.
    platform::WaitWithLockReleased(Transfers.m_pSection, abort, INFINITE);
    ::CloseHandle(abort);
}

int CDownloadTask::Run() {
    ::SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    // Allocation works on the existing data file, so it has no second folder to try and sets
    // m_bSuccess itself.
    if (m_nTask == dtAllocate) {
        RunAllocate();
        return 0;
    }
    const CString fallback = Options.Downloads.Download;
    BOOL done = m_nTask == dtMove ? RunMove() : RunSplit();
    // No second try after an abort, nor when the folder that failed already was the default one.
    // m_sDestination is changed with it, so it names the folder last used.
    if (!done && !IsAborted() && m_sDestination != fallback) {
        m_sDestination = fallback;
        done = m_nTask == dtMove ? RunMove() : RunSplit();
    }
    m_bSuccess = done;
    return 0;
}

void CDownloadTask::RunAllocate() {
    HANDLE file = ::CreateFile(m_sPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD high = 0;
    const DWORD low = ::GetFileSize(file, &high);
    // A file that already has a length, or a download of unknown or zero size, counts as success
    // with nothing written.
    BOOL ok = TRUE;
    if ((low != 0 || high != 0) && low != INVALID_FILE_SIZE) {
        // Already allocated: left alone.
    } else if (m_nSize != 0 && m_nSize != CDownloadBase::SIZE_UNKNOWN) {
        // One byte at the end; the host leaves the rest as a hole.
        LONG last = static_cast<LONG>((m_nSize - 1) >> 32);
        const BYTE zero = 0;
        DWORD written = 0;
        // The offset of the last byte goes in as two halves: for 5368709120 bytes it is
        // 5368709119, high part 1 and low part 0x3FFFFFFF.
        ok = ::SetFilePointer(file, static_cast<LONG>((m_nSize - 1) & 0xFFFFFFFF), &last, FILE_BEGIN) !=
                 INVALID_SET_FILE_POINTER &&
             ::WriteFile(file, &zero, 1, &written, nullptr) && written == 1;
    }
    ::CloseHandle(file);
    m_bSuccess = ok;
}

BOOL CDownloadTask::RunMove() {
    const int dot = m_sName.ReverseFind(u'.');
    CString base, extension;
    // A dot in front, as in ".profile", does not start an extension. "archive.tar.gz" splits into
    // "archive.tar" and ".gz", so that a number can go between them.
    if (dot > 0) {
        base = SafeFileName(m_sName.Left(dot));
        extension = SafeFileName(m_sName.Mid(dot));
    } else {
        base = SafeFileName(m_sName);
    }
    CreateFolders(m_sDestination, u"");
    // No lock over the move: across file systems it is a copy.
    for (int i = 0; i < kMoveNames; ++i) {
        CString target;
        if (i == 0)
            target.Format(u"%s\\%s%s", m_sDestination, base, extension);
        else
            target.Format(u"%s\\%s (%i)%s", m_sDestination, base, i, extension);
        theApp.Message(MSG_DEBUG, u"Moving \"%s\" to \"%s\"...", m_sPath, target);
        if (Exists(target))
            continue;
        if (::MoveFile(m_sPath, target)) {
            m_sPath = target;
            return TRUE;
        }
    }
    // Reached when no name worked, be it that all were taken or that the move failed. The copy
    // tries the plain name only.
    return CopyIntoFolder(base, extension);
}

BOOL CDownloadTask::CopyIntoFolder(const CString& base, const CString& extension) {
    HANDLE source = ::CreateFile(m_sPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    CString target;
    target.Format(u"%s\\%s%s", m_sDestination, base, extension);
    theApp.Message(MSG_DEBUG, u"Copying \"%s\" to \"%s\"...", m_sPath, target);
    // A source shorter than m_nSize makes the copy fail, so a truncated file is not taken for the
    // finished one.
    const BOOL copied = CopyFileRange(source, target, m_nSize);
    ::CloseHandle(source);
    if (!copied)
        return FALSE;
    // The source goes only once the copy is whole and on storage.
    if (!::DeleteFile(m_sPath))
        CDownloads::AddPendingDelete(m_sPath);
    // A source that could not be deleted does not fail the job; its path was queued above and the
    // copy is now the file.
    m_sPath = target;
    return TRUE;
}

BOOL CDownloadTask::RunSplit() {
    HANDLE source = ::CreateFile(m_sPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    // Asked once for the whole torrent, so that without room no file is begun.
    BOOL ok = Downloads.HasSpace(m_pTorrent->m_nTotalSize);
    // The files lie back to back in list order: sizes 100, 50 and 30 start at offsets 0, 100 and
    // 150.
    QWORD offset = 0;
    for (const auto& file : m_pTorrent->m_pFiles) {
        if (!ok)
            break;
        const CString relative = SafeRelativePath(file.m_sPath);
        CString target;
        target.Format(u"%s\\%s", m_sDestination, relative);
        CreateFolders(m_sDestination, relative);
        theApp.Message(MSG_DEBUG, u"Extracting %s...", target);
        LONG high = static_cast<LONG>(offset >> 32);
        ok = ::SetFilePointer(source, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN) !=
                 INVALID_SET_FILE_POINTER &&
             CopyFileRange(source, target, file.m_nSize);
        offset += file.m_nSize;
    }
    // The data file stays: it goes with the download.
    ::CloseHandle(source);
    return ok;
}

void CDownloadTask::CreateFolders(LPCTSTR base, LPCTSTR relativePath) {
    const CString folder = base;
    ::CreateDirectory(folder, nullptr);
    const CString path = relativePath;
    // Creates each parent in turn: "a\b\c.txt" gives "a", then "a\b"; the last part is the file's
    // own name. Results are ignored, as a folder may exist already and a missing one shows when
    // the file is created.
    for (int slash = path.Find(u'\\'); slash >= 0; slash = path.Find(u'\\', slash + 1))
        ::CreateDirectory(folder + u"\\" + path.Left(slash), nullptr);
}

BOOL CDownloadTask::CopyFileRange(HANDLE source, LPCTSTR target, QWORD length) {
    // CREATE_NEW fails when the target exists, so the deletion at the end can only hit a file made
    // here.
    HANDLE file = ::CreateFile(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    // A length of 0 gives an empty buffer and skips the loop; the empty file then counts as whole.
    std::vector<BYTE> buffer(static_cast<size_t>(length < kCopyChunk ? length : kCopyChunk));
    while (length > 0 && !IsAborted()) {
        const DWORD started = GetTickCount();
        const DWORD chunk = static_cast<DWORD>(length < kCopyChunk ? length : kCopyChunk);
        DWORD read = 0, written = 0;
        // Reading nothing means the source ended early; length stays above 0 and marks the copy as
        // failed.
        if (!::ReadFile(source, buffer.data(), chunk, &read, nullptr) || read == 0)
            break;
        if (!::WriteFile(file, buffer.data(), read, &written, nullptr) || written != read)
            break;
        length -= read;
        // Rests for half the time the chunk took, at most 50 ms: 60 ms of work gives a pause of
        // 30, 200 ms one of 50.
        const DWORD took = GetTickCount() - started;
        ::Sleep(took >= 100 ? 50 : took / 2);
    }
    // Only a length counted down to 0 is a full copy; an abort, a short source and a failed write
    // all leave a rest.
    const BOOL whole = length == 0 && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    if (!whole)
        ::DeleteFile(target);
    return whole;
}
