// The class library's typed archive over a CFile, with its binary encodings
// (all little-endian): BYTE, WORD, DWORD, int and LONG as 1, 2, 4 and 4
// bytes, 64-bit integers as 8, float and double as their IEEE bytes; a count
// as a WORD, or 0xFFFF and a DWORD; a string as its length in characters (a
// BYTE below 255, else 0xFF and a WORD below 0xFFFE, else 0xFF, 0xFFFF and a
// DWORD), UTF-16 text being marked by 0xFF 0xFFFE before the length. Strings
// are always written as UTF-16; 8-bit strings (no marker) are read in the
// ANSI code page.
//
// Reading is bounded by the file: a string or a count longer than what is
// left of the file throws CArchiveException (endOfFile, badIndex) before
// anything is allocated, and so does any read past the end.
#pragma once

#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/exception.h"
#include "platform/fs/cfile.h"

class CArchiveException : public CException {
public:
    enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    explicit CArchiveException(int cause = none, LPCTSTR fileName = nullptr)
        : m_cause(cause), m_strFileName(fileName) {}

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR fileName = nullptr);

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    // A storing archive that was not closed writes what it holds (errors are
    // not reported here: call Close to see them).
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_loading; }
    BOOL IsStoring() const { return !m_loading; }
    CFile* GetFile() const { return m_file; }

    // Raw bytes. Read returns fewer than asked only at the end of the file.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Writes the buffered bytes to the file (storing); drops the read-ahead
    // and puts the file at the archive's position (loading).
    void Flush();
    void Close();
    // Ends the archive without writing what it holds.
    void Abort();

    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR count);

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(WORD value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(int value);
    CArchive& operator<<(LONGLONG value);
    CArchive& operator<<(ULONGLONG value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(const CString& value);

    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(int& value);
    CArchive& operator>>(LONGLONG& value);
    CArchive& operator>>(ULONGLONG& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    CArchive& operator>>(CString& value);

private:
    void CheckLoading() const;
    void CheckStoring() const;
    ULONGLONG Remaining() const;
    void Require(ULONGLONG bytes, int cause) const;
    void ReadExactly(void* buffer, UINT count);
    template <class T> T ReadLittleEndian();
    template <class T> void WriteLittleEndian(T value);
    DWORD ReadStringLength(bool& utf16);
    [[noreturn]] void Throw(int cause) const;

    CFile* m_file;
    bool m_loading;
    bool m_flushOnDelete;
    std::vector<BYTE> m_buffer;
    size_t m_next = 0; // loading: the next unread byte; storing: the bytes held
    size_t m_end = 0;  // loading: the end of the bytes read ahead
};
