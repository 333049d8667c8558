// The class library's file: CFile over a file handle, and CFileException.
// Errors are thrown by value (catch (const CFileException& e)); Open reports
// them instead when asked to.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/exception.h"
#include "platform/core/types.h"

class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    // The cause that a device error code stands for.
    static int OsErrorToException(LONG osError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000, // as shareExclusive
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,     // create, or empty an existing file...
        modeNoTruncate = 0x2000, // ...unless this is given too
        typeText = 0x4000,       // no text mode: both types are binary
        typeBinary = 0x8000,
        osSequentialScan = 0x80000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    static inline HANDLE const hFileNull = INVALID_HANDLE_VALUE;

    CFile() = default;
    explicit CFile(HANDLE file) : m_hFile(file) {}
    // Opens or throws CFileException.
    CFile(LPCTSTR fileName, UINT openFlags);
    // Closes the file if it is still open; errors are not reported here.
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with `error` (when given) filled in.
    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);

    // Read returns fewer bytes than asked only at the end of the file; Write
    // stores everything or throws (diskFull for a short write).
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    ULONGLONG Seek(LONGLONG offset, UINT from) { return MovePointer(offset, from); }
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    ULONGLONG GetPosition() const;
    ULONGLONG GetLength() const;
    void SetLength(ULONGLONG length);
    void Flush();
    void Close();
    // Closes without throwing.
    void Abort();

    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;
    operator HANDLE() const { return m_hFile; }

    HANDLE m_hFile = hFileNull;

private:
    ULONGLONG MovePointer(LONGLONG offset, UINT from) const;
    [[noreturn]] void ThrowLastError() const;

    CString m_strFileName;
};
