// The ".torrent" file of a metainfo, and the hashing of its pieces.
#include <cstring>

#include "app/TextUtils.h"
#include "bittorrent/BTInfo.h"
#include "platform/fs/file.h"
#include "platform/fs/folder.h"

namespace {

// Closes the handle when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() {
        if (IsOpen())
            CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

} // namespace

BOOL CBTInfo::LoadFile(LPCTSTR path) {
    FileHandle file(CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr));
    if (!file.IsOpen())
        return FALSE;
    DWORD high = 0;
    const DWORD size = GetFileSize(file.get(), &high);
    if (high != 0 || size == 0 || size > kMaxFileBytes)
        return FALSE;

    m_pSource.Clear();
    if (!m_pSource.EnsureBuffer(size))
        return FALSE;
    DWORD read = 0;
    if (!ReadFile(file.get(), m_pSource.m_pBuffer, size, &read, nullptr) || read != size)
        return FALSE;
    m_pSource.m_nLength = size;
    return ParseBuffer(m_pSource);
}

BOOL CBTInfo::SaveCopy(LPCTSTR folder) const {
    if (!m_bValid || m_pSource.m_nLength == 0)
        return FALSE;
    CString path;
    path.Format(u"%s\\%s.torrent", folder, static_cast<LPCTSTR>(SafeFileName(m_sName)));
    bool written = false;
    {
        FileHandle file(
            CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsOpen())
            return FALSE;
        DWORD count = 0;
        written = WriteFile(file.get(), m_pSource.m_pBuffer, m_pSource.m_nLength, &count, nullptr) &&
                  count == m_pSource.m_nLength;
    }
    // A short copy is worse than none.
    if (!written)
        DeleteFile(path);
    return written;
}

void CBTInfo::StartPieceHash() {
    m_pPieceHasher.Reset();
    m_nPieceHashed = 0;
}

void CBTInfo::AddPieceData(const void* data, DWORD length) {
    if (length == 0)
        return;
    m_pPieceHasher.Add(data, length);
    m_nPieceHashed += length;
}

BOOL CBTInfo::CheckPieceHash(DWORD piece) {
    if (piece >= m_nPieceCount)
        return FALSE;
    BYTE digest[20];
    m_pPieceHasher.Finish(digest);
    return std::memcmp(digest, m_pPieceHashes.data() + static_cast<size_t>(piece) * 20, 20) == 0;
}
