/*
 * Puts a throwing, owning class over the handle calls. A failed call leaves its code in the last
 * error; ThrowLastError maps that to a cause and throws it with the stored file name, so nothing
 * may disturb the last error in between. Seeks and position queries go through MovePointer, and
 * SetLength is built from them. The object owns its handle: Close reports a failed close, while
 * Abort, used by Open and the destructor, ignores it.
 */
#include "platform/fs/cfile.h"

#include "platform/fs/file.h"

// Several codes share one cause, so the exception also carries the original code in m_lOsError.
int CFileException::OsErrorToException(LONG osError) {
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return hardIO;
    default:
        return genericException;
    }
}

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName) {
    throw CFileException(cause, osError, fileName);
}

CFile::CFile(LPCTSTR fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    // Open can be called on an object in use: the old handle is closed first, and if the new open
    // fails the object stays closed under the new name.
    Abort();
    m_strFileName = fileName;
    DWORD access = GENERIC_READ;
    // The low two bits are a value, not flags: modeRead is 0, so it is what remains when neither
    // write mode matches.
    if ((openFlags & 3) == modeWrite)
        access = GENERIC_WRITE;
    else if ((openFlags & 3) == modeReadWrite)
        access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = 0;
    // These bits are also one value: shareDenyRead (0x30) contains the bits of both 0x10 and 0x20.
    // The deny modes turn into what others are still allowed to do.
    switch (openFlags & 0x70) {
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    case shareDenyNone:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default: // shareCompat, shareExclusive
        break;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeNoTruncate matters only together with modeCreate; alone it leaves OPEN_EXISTING.
    if (openFlags & modeCreate)
        disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD hints = (openFlags & osSequentialScan) ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_ATTRIBUTE_NORMAL;
    m_hFile = CreateFile(fileName, access, share, nullptr, disposition, hints, nullptr);
    if (m_hFile != hFileNull)
        return TRUE;
    if (error) {
        LONG osError = static_cast<LONG>(GetLastError());
        *error = CFileException(CFileException::OsErrorToException(osError), osError, fileName);
    }
    return FALSE;
}

UINT CFile::Read(void* buffer, UINT count) {
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr))
        ThrowLastError();
    return read;
}

void CFile::Write(const void* buffer, UINT count) {
    DWORD written = 0;
    if (!WriteFile(m_hFile, buffer, count, &written, nullptr))
        ThrowLastError();
    if (written != count)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::MovePointer(LONGLONG offset, UINT from) const {
    // Both halves are passed so that the full 64-bit range works. An offset of -1 becomes high -1
    // and low 0xFFFFFFFF, which SetFilePointer joins back into -1.
    LONG high = static_cast<LONG>(offset >> 32);
    DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(offset & 0xFFFFFFFF), &high, from);
    // 0xFFFFFFFF is also the low half of some real positions, so only the last error tells a
    // failure from a result.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        ThrowLastError();
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const { return MovePointer(0, current); }

ULONGLONG CFile::GetLength() const {
    DWORD high = 0;
    DWORD low = GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        ThrowLastError();
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG length) {
    // SetEndOfFile cuts at the current position, so the pointer moves there and back. From
    // position 500 a length of 200 leaves it at 200; from position 100 it returns to 100.
    ULONGLONG position = GetPosition();
    Seek(static_cast<LONGLONG>(length), begin);
    BOOL ok = SetEndOfFile(m_hFile);
    // Kept because the seek back may replace the last error; it is restored before throwing.
    DWORD error = GetLastError();
    Seek(static_cast<LONGLONG>(position < length ? position : length), begin);
    if (!ok) {
        SetLastError(error);
        ThrowLastError();
    }
}

void CFile::Flush() {
    if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::Close() {
    HANDLE handle = m_hFile;
    // Cleared before the close, so a throw leaves the object closed and the destructor does not
    // close the same handle again.
    m_hFile = hFileNull;
    if (handle != hFileNull && !CloseHandle(handle))
        ThrowLastError();
}

void CFile::Abort() {
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
}

CString CFile::GetFileName() const {
    int slash = m_strFileName.ReverseFind(u'\\');
    int forward = m_strFileName.ReverseFind(u'/');
    // ReverseFind gives -1 when nothing is found, so a name without separators starts at 0 and is
    // returned whole.
    return m_strFileName.Mid((slash > forward ? slash : forward) + 1);
}

void CFile::ThrowLastError() const {
    LONG osError = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(osError), osError, m_strFileName);
}
