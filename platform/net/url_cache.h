// The device's URL cache: files kept by URL in the folder
// "\Windows\Temporary Internet Files" of the device, with an index beside
// them. The cache holds at most kUrlCacheLimit bytes: a commit that goes
// beyond removes the entries used longest ago that nobody holds.
#pragma once

#include "platform/core/types.h"

inline constexpr ULONGLONG kUrlCacheLimit = 8ull << 20;

inline constexpr DWORD NORMAL_CACHE_ENTRY = 0x00000001;
inline constexpr DWORD STICKY_CACHE_ENTRY = 0x00000004;
inline constexpr DWORD EDITED_CACHE_ENTRY = 0x00000008;
inline constexpr DWORD SPARSE_CACHE_ENTRY = 0x00010000;
inline constexpr DWORD COOKIE_CACHE_ENTRY = 0x00100000;
inline constexpr DWORD URLHISTORY_CACHE_ENTRY = 0x00200000;

// The record of an entry, written at the start of the caller's buffer with
// its texts after it.
struct INTERNET_CACHE_ENTRY_INFO {
    DWORD dwStructSize;
    LPTSTR lpszSourceUrlName;
    LPTSTR lpszLocalFileName; // a device path
    DWORD CacheEntryType;
    DWORD dwUseCount; // how many retrievals hold the file now
    DWORD dwHitRate;  // how many times it was retrieved
    DWORD dwSizeLow;
    DWORD dwSizeHigh;
    FILETIME LastModifiedTime;
    FILETIME ExpireTime;
    FILETIME LastAccessTime;
    FILETIME LastSyncTime;
    LPTSTR lpHeaderInfo;
    DWORD dwHeaderInfoSize; // in characters
    LPTSTR lpszFileExtension;
    union {
        DWORD dwReserved;
        DWORD dwExemptDelta;
    };
};
using LPINTERNET_CACHE_ENTRY_INFO = INTERNET_CACHE_ENTRY_INFO*;

// A new empty file in the cache folder for the URL's content; its device path
// (at most MAX_PATH characters) goes into fileName.
BOOL CreateUrlCacheEntry(LPCTSTR urlName, DWORD expectedFileSize, LPCTSTR fileExtension, LPTSTR fileName,
                         DWORD reserved);
// Enters a file under the URL, replacing what the URL had (unless that is held:
// ERROR_SHARING_VIOLATION). A file outside the cache folder is copied in.
BOOL CommitUrlCacheEntry(LPCTSTR urlName, LPCTSTR localFileName, FILETIME expireTime,
                         FILETIME lastModifiedTime, DWORD cacheEntryType, LPCTSTR headerInfo,
                         DWORD headerInfoLength, LPCTSTR fileExtension, LPCTSTR originalUrl);
// The entry's record: ERROR_FILE_NOT_FOUND when the cache has none, and
// ERROR_INSUFFICIENT_BUFFER with the size needed (in bytes) when the buffer is
// too small.
BOOL GetUrlCacheEntryInfo(LPCTSTR urlName, LPINTERNET_CACHE_ENTRY_INFO info, LPDWORD infoSize);
// The same, and the file is held until UnlockUrlCacheEntryFile.
BOOL RetrieveUrlCacheEntryFile(LPCTSTR urlName, LPINTERNET_CACHE_ENTRY_INFO info, LPDWORD infoSize,
                               DWORD reserved);
BOOL UnlockUrlCacheEntryFile(LPCTSTR urlName, DWORD reserved);
// Removes the entry and its file. A held entry fails with ERROR_ACCESS_DENIED
// and goes when its last holder lets it go.
BOOL DeleteUrlCacheEntry(LPCTSTR urlName);
