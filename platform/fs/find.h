// Listing folders (FindFirstFile, FindNextFile) and storage cards
// (FindFirstFlashCard, FindNextFlashCard); both kinds of handle end with
// FindClose.
#pragma once

#include "platform/core/types.h"
#include "platform/fs/file.h" // the attribute constants

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime{};
    FILETIME ftLastAccessTime{};
    FILETIME ftLastWriteTime{};
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwOID = 0;
    TCHAR cFileName[MAX_PATH] = {};
};
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

// The entries of a folder whose names match the last component of the pattern
// ("\Data\*.vd"), with the device's wildcards and without case (names.h). The
// listing never holds "." or "..", nor host entries whose names the device
// cannot hold; it is taken when the find starts and sorted by name, and the
// root of the device lists the storage cards among its folders. No match:
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when
// the folder is missing).
HANDLE FindFirstFile(LPCTSTR fileName, LPWIN32_FIND_DATA findData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA findData);
BOOL FindClose(HANDLE find);

// The storage cards present, as folders with FILE_ATTRIBUTE_TEMPORARY. No card:
// INVALID_HANDLE_VALUE with ERROR_NO_MORE_FILES.
HANDLE FindFirstFlashCard(LPWIN32_FIND_DATA findData);
BOOL FindNextFlashCard(HANDLE find, LPWIN32_FIND_DATA findData);
