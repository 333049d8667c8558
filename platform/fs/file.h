// File handles: CreateFile and the calls on the handle it gives. A file
// handle is closed with CloseHandle.
#pragma once

#include "platform/core/file_pointer.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;

constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Hints; accepted and left to the host's own caching.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;

constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// Overlapped input and output is not offered: the pointer must be null.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// Opens or creates a file. Sharing follows the device within the process: an
// open whose access the share mode of an open handle does not allow (or whose
// share mode does not allow that handle's access) fails with
// ERROR_SHARING_VIOLATION. CREATE_NEW on an existing file fails with
// ERROR_FILE_EXISTS; CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file
// with the last error ERROR_ALREADY_EXISTS (else 0); OPEN_EXISTING and
// TRUNCATE_EXISTING fail on a missing one with ERROR_FILE_NOT_FOUND. A folder
// cannot be opened (ERROR_ACCESS_DENIED).
HANDLE CreateFile(LPCTSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Both report the bytes actually moved. A write that stops short (the disk is
// full: ERROR_DISK_FULL) returns FALSE with the count written so far.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);

// 64-bit through the high part; without it the move is a signed 32-bit one and
// the result must fit in 32 bits. INVALID_SET_FILE_POINTER with the last error
// on failure (and with NO_ERROR for a position whose low part happens to be
// 0xFFFFFFFF). Positions past the end are allowed: a write there leaves a hole.
DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
// INVALID_FILE_SIZE with the last error on failure (NO_ERROR when the low part
// is 0xFFFFFFFF).
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL FlushFileBuffers(HANDLE file);
// The creation time is never later than the last write.
BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime);
