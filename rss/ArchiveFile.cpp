/*
 * Saves and loads archive files through callbacks that do the actual reading or writing. A save
 * fills a twin beside the file and renames it only once it is closed; a load turns archive
 * exceptions into a result.
 */
#include "rss/ArchiveFile.h"

#include "platform/fs/archive.h"
#include "platform/fs/folder.h"

namespace {

constexpr int kArchiveBuffer = 4096;

} // namespace

CString ArchiveTwinOf(const CString& path) { return path + u".tmp"; }

BOOL SaveArchiveFile(const CString& path, const std::function<void(CArchive&)>& write) {
    const CString twin = ArchiveTwinOf(path);
    CFile file;
    if (!file.Open(twin, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return FALSE;
    try {
        // If the callback throws, bNoFlushOnDelete keeps the destructor from writing the buffered
        // rest; on success ar.Close writes it, so that must come before file.Flush.
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, kArchiveBuffer);
        write(ar);
        ar.Close();
        file.Flush();
        file.Close();
    } catch (const CException&) {
        file.Abort();
        DeleteFile(twin);
        return FALSE;
    }
    if (!MoveFileEx(twin, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(twin);
        return FALSE;
    }
    return TRUE;
}

ArchiveLoad LoadArchiveFile(const CString& path, const std::function<void(CArchive&)>& read) {
    const CString twin = ArchiveTwinOf(path);
    // When both exist, the file itself is read and the twin is left alone.
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributes(twin) != INVALID_FILE_ATTRIBUTES)
        MoveFile(twin, path);
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return ArchiveLoad::missing;
    try {
        CArchive ar(&file, CArchive::load, kArchiveBuffer);
        read(ar);
    } catch (const CException&) {
        return ArchiveLoad::damaged;
    }
    return ArchiveLoad::read;
}
