/*
 * Opens, reads and writes files that several holders share, with a reference count, a writer count
 * and one handle per path. CTransferFiles::Open creates or upgrades the handle and Release
 * downgrades or drops it. The lock of the global TransferFiles guards every handle, count and
 * queue, because Seek moves a file position that all holders share. Write either stores at once or
 * queues a copy, and CommitDeferred writes the queue later and records the ranges that fail.
 */
#include "net/TransferFile.h"

#include <algorithm>

#include "platform/fs/file.h"

namespace {

// ReadFile and WriteFile move at most this much per call.
constexpr QWORD kMaxIo = 0x40000000;

} // namespace

// The queue must be written while the handle is still open, so the commit comes before the close.
CTransferFile::~CTransferFile() {
    CommitDeferred();
    CloseHandleNow();
}

// CREATE_NEW makes the open fail when the file exists. m_bWrite is set only for a handle that
// really opened, so it never promises write access without one.
BOOL CTransferFile::OpenHandle(BOOL write, BOOL create) {
    DWORD access = GENERIC_READ | (write ? GENERIC_WRITE : 0);
    m_hFile = CreateFile(m_sPath, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         create ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    m_bWrite = write && m_hFile != INVALID_HANDLE_VALUE;
    return m_hFile != INVALID_HANDLE_VALUE;
}

void CTransferFile::CloseHandleNow() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bWrite = FALSE;
}

BOOL CTransferFile::IsOpen() const {
    CSingleLock lock(&TransferFiles.m_pSection, TRUE);
    return m_hFile != INVALID_HANDLE_VALUE;
}

// A low half of 0xFFFFFFFF is also a valid position, so only GetLastError tells it from a failure.
// Offset 0x180000000 goes in as high 1 and low 0x80000000.
BOOL CTransferFile::Seek(QWORD offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

// Writes in pieces of at most 1 GiB, so 2.5 GiB takes three calls. A short write counts as
// failure, and earlier pieces may already be in the file by then.
BOOL CTransferFile::WriteNow(QWORD offset, const BYTE* data, QWORD length) {
    if (!Seek(offset))
        return FALSE;
    while (length) {
        DWORD chunk = static_cast<DWORD>(std::min(length, kMaxIo));
        DWORD done = 0;
        if (!WriteFile(m_hFile, data, chunk, &done, nullptr) || done != chunk)
            return FALSE;
        data += done;
        length -= done;
    }
    return TRUE;
}

BOOL CTransferFile::Read(QWORD offset, void* buffer, QWORD length, QWORD* read) {
    CSingleLock lock(&TransferFiles.m_pSection, TRUE);
    *read = 0;
    if (m_hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    // Queued data was already reported as written, so it must reach the file before anything is
    // read back.
    CommitDeferred();
    if (!Seek(offset))
        return FALSE;
    BYTE* out = static_cast<BYTE*>(buffer);
    while (*read < length) {
        DWORD chunk = static_cast<DWORD>(std::min(length - *read, kMaxIo));
        DWORD done = 0;
        if (!ReadFile(m_hFile, out + *read, chunk, &done, nullptr))
            return FALSE;
        *read += done;
        // A short read means the end of the file; *read keeps the bytes that were there, although
        // the result is FALSE.
        if (done < chunk)
            break;
    }
    return *read == length;
}

BOOL CTransferFile::Write(QWORD offset, const void* data, QWORD length, QWORD* written) {
    CSingleLock lock(&TransferFiles.m_pSection, TRUE);
    *written = 0;
    if (m_hFile == INVALID_HANDLE_VALUE || !m_bWrite)
        return FALSE;
    const BYTE* bytes = static_cast<const BYTE*>(data);

    // An offset within 20 MiB of the start cannot lie further than that past the end, so the size
    // query is skipped. The length limit bounds the copy held in memory.
    if (offset > kDeferDistance && length <= kMaxIo) {
        DWORD high = 0;
        DWORD low = GetFileSize(m_hFile, &high);
        QWORD size = (static_cast<QWORD>(high) << 32) | low;
        // offset > size must be tested before the unsigned subtraction, which would wrap. With a
        // 10 MiB file, offset 31 MiB is queued, while 30 MiB, exactly the distance, is written
        // now.
        if (!(low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) && offset > size &&
            offset - size > kDeferDistance) {
            auto& pending = TransferFiles.m_pDeferred;
            if (std::find(pending.begin(), pending.end(), this) == pending.end())
                pending.push_back(this);
            // A ninth record first writes out the eight waiting ones, then waits itself.
            if (m_pDeferred.size() >= kMaxDeferred)
                CommitDeferred();
            m_pDeferred.push_back({offset, std::vector<BYTE>(bytes, bytes + length)});
            *written = length;
            return TRUE;
        }
    }

    if (!WriteNow(offset, bytes, length))
        return FALSE;
    *written = length;
    return TRUE;
}

void CTransferFile::CommitDeferred() {
    if (m_pDeferred.empty())
        return;
    // One failed record does not stop the rest; its range is kept for TakeFailedWrites.
    for (auto& record : m_pDeferred) {
        if (!m_bWrite || !WriteNow(record.offset, record.data.data(), record.data.size()))
            m_pFailed.push_back({record.offset, record.data.size()});
    }
    m_pDeferred.clear();
}

BOOL CTransferFile::Flush() {
    CSingleLock lock(&TransferFiles.m_pSection, TRUE);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    CommitDeferred();
    return FlushFileBuffers(m_hFile);
}

std::vector<CFailedWrite> CTransferFile::TakeFailedWrites() {
    CSingleLock lock(&TransferFiles.m_pSection, TRUE);
    return std::exchange(m_pFailed, {});
}

void CTransferFile::Release(BOOL downgrade) {
    CSingleLock lock(&TransferFiles.m_pSection, TRUE);
    if (downgrade && m_nWriters)
        --m_nWriters;
    // Remove destroys this object, so no member may be touched afterwards. The lock belongs to
    // TransferFiles and outlives it.
    if (--m_nReference == 0) {
        TransferFiles.Remove(this);
        return;
    }
    if (downgrade && m_bWrite && m_nWriters == 0) {
        // Queued writes need the writable handle, so they are committed before it is swapped for a
        // read-only one.
        CommitDeferred();
        CloseHandleNow();
        OpenHandle(FALSE, FALSE);
    }
}

CTransferFiles::~CTransferFiles() { Close(); }

CTransferFile* CTransferFiles::Open(const CString& path, BOOL write, BOOL create) {
    CSingleLock lock(&m_pSection, TRUE);
    auto it = m_pMap.find(path);
    if (it != m_pMap.end()) {
        CTransferFile* file = it->second.get();
        if (write && !file->m_bWrite) {
            // Upgrading replaces the handle for all holders. If that fails, a read-only handle is
            // reopened for them and the counts stay unchanged.
            file->CloseHandleNow();
            if (!file->OpenHandle(TRUE, FALSE)) {
                file->OpenHandle(FALSE, FALSE);
                return nullptr;
            }
        }
        // An earlier reopen may have left this entry without a handle, so it is tried again here.
        if (file->m_hFile == INVALID_HANDLE_VALUE && !file->OpenHandle(write, FALSE))
            return nullptr;
        ++file->m_nReference;
        if (write)
            ++file->m_nWriters;
        return file;
    }

    std::unique_ptr<CTransferFile> file(new CTransferFile(path));
    if (!file->OpenHandle(write, create))
        return nullptr;
    file->m_nReference = 1;
    file->m_nWriters = write ? 1 : 0;
    CTransferFile* result = file.get();
    m_pMap.emplace(path, std::move(file));
    return result;
}

void CTransferFiles::Remove(CTransferFile* file) {
    // The raw pointer must leave the queue list before the map destroys the file, or the next
    // commit would follow a dead pointer.
    std::erase(m_pDeferred, file);
    m_pMap.erase(file->m_sPath); // the destructor commits and closes
}

void CTransferFiles::CommitDeferred() {
    CSingleLock lock(&m_pSection, TRUE);
    for (CTransferFile* file : m_pDeferred)
        file->CommitDeferred();
    m_pDeferred.clear();
}

void CTransferFiles::Close() {
    CSingleLock lock(&m_pSection, TRUE);
    // Reference counts are not consulted here: every pointer that Open handed out is invalid once
    // the map is cleared.
    m_pDeferred.clear();
    m_pMap.clear();
}
