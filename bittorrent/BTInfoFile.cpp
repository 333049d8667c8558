// The ".torrent" file of a metainfo, and the hashing of its pieces.
#include <cstring>

#include "app/TextUtils.h"
#include "bittorrent/BTInfo.h"
#include "platform/fs/cfile.h"
#include "platform/fs/folder.h"

BOOL CBTInfo::LoadFile(LPCTSTR path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    try {
        const ULONGLONG size = file.GetLength();
        // The upper limit also keeps the casts of size to UINT and DWORD below free of loss.
        if (size == 0 || size > kMaxFileBytes)
            return FALSE;
        m_pSource.Clear();
        if (!m_pSource.EnsureBuffer(static_cast<size_t>(size)))
            return FALSE;
        if (file.Read(m_pSource.m_pBuffer, static_cast<UINT>(size)) != size)
            return FALSE;
        // The length is set only after a full read, so a short read is never counted as content.
        m_pSource.m_nLength = static_cast<DWORD>(size);
    } catch (const CFileException&) {
        return FALSE;
    }
    // The parser gets a reference to this object's own member, so it must not clear or refill
    // m_pSource while it still reads from it.
    return ParseBuffer(m_pSource);
}

BOOL CBTInfo::SaveCopy(LPCTSTR folder) const {
    if (!m_bValid || m_pSource.m_nLength == 0)
        return FALSE;
    CString path;
    path.Format(u"%s\\%s.torrent", folder, static_cast<LPCTSTR>(SafeFileName(m_sName)));
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
    try {
        file.Write(m_pSource.m_pBuffer, m_pSource.m_nLength);
        // Closed inside the try, so that an error reported on closing also leads to the cleanup
        // below.
        file.Close();
        return TRUE;
    } catch (const CFileException&) {
        // A short copy is worse than none.
        file.Abort();
        DeleteFile(path);
        return FALSE;
    }
}

// Starts a new piece: call this first, then AddPieceData for its bytes in order, then
// CheckPieceHash. Without it the next digest would also cover the previous piece.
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

// The stored hashes lie end to end, so piece 3 is compared with bytes 60 to 79. Finish leaves the
// hasher running, so a check does not start the next piece.
BOOL CBTInfo::CheckPieceHash(DWORD piece) {
    if (piece >= m_nPieceCount)
        return FALSE;
    BYTE digest[20];
    m_pPieceHasher.Finish(digest);
    return std::memcmp(digest, m_pPieceHashes.data() + static_cast<size_t>(piece) * 20, 20) == 0;
}
