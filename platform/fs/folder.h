// Folders and names: creating and removing folders, deleting, moving and
// copying files, attributes and free space.
#pragma once

#include "platform/core/types.h"
#include "platform/fs/file.h" // the attribute constants

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// ERROR_ALREADY_EXISTS when anything of that name exists.
BOOL CreateDirectory(LPCTSTR pathName, LPSECURITY_ATTRIBUTES security);
// Empty folders only (ERROR_DIR_NOT_EMPTY); a storage card's root and the
// device root cannot be removed.
BOOL RemoveDirectory(LPCTSTR pathName);
// ERROR_SHARING_VIOLATION while the file is open; read-only files and folders
// are refused with ERROR_ACCESS_DENIED.
BOOL DeleteFile(LPCTSTR fileName);

// Renames a file or folder. Fails with ERROR_ALREADY_EXISTS when the target
// exists (a change of case only is a rename); with ERROR_SHARING_VIOLATION
// when the file, or a file inside the folder, is open. Across devices a file
// is copied into a twin beside the target, flushed and checked, renamed into
// place and only then deleted at its old place; a folder is refused with
// ERROR_NOT_SAME_DEVICE.
BOOL MoveFile(LPCTSTR existingFileName, LPCTSTR newFileName);
// MOVEFILE_REPLACE_EXISTING renames over an existing file in one step: the
// target holds either the old or the new content, never a mixture.
// MOVEFILE_COPY_ALLOWED allows the copy across devices (MoveFile always
// allows it); MOVEFILE_WRITE_THROUGH is accepted.
BOOL MoveFileEx(LPCTSTR existingFileName, LPCTSTR newFileName, DWORD flags);
// The copy is written beside the target and renamed into place, keeping the
// source's last write time. With failIfExists an existing target fails with
// ERROR_FILE_EXISTS.
BOOL CopyFile(LPCTSTR existingFileName, LPCTSTR newFileName, BOOL failIfExists);

// INVALID_FILE_ATTRIBUTES with the last error when there is no such entry.
// See file_info.h for the attributes reported.
DWORD GetFileAttributes(LPCTSTR fileName);

// The space of the host file system that holds the folder; a null folder is
// the device root. Any of the results may be null.
BOOL GetDiskFreeSpaceEx(LPCTSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                        ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes);
