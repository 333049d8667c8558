/*
 * Lets callers file content under a URL, look it up, hold it and delete it. The usual path is to
 * create a file, write to it, commit it under the URL, then retrieve and later unlock it. Once its
 * arguments pass, each call takes the locked store and keeps it until it returns, so the entry
 * pointers it gets from Find are not disturbed by other threads. Retrieval raises an entry's
 * holder count and unlocking lowers it; while it is above zero, a commit for that URL is refused
 * and a deletion is put off.
 */
#include "platform/net/url_cache.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "platform/core/time.h"
#include "platform/fs/path.h"
#include "platform/net/failure.h"
#include "platform/net/url_cache_store.h"

using platform::net::CacheEntry;
using platform::net::Fail;
using platform::net::UrlCacheStore;

namespace {

FILETIME Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return now;
}

// Writes the entry's record and its texts into the caller's buffer.
BOOL Describe(const std::u16string& url, const CacheEntry& e, LPINTERNET_CACHE_ENTRY_INFO info,
              LPDWORD size) {
    if (!size)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::u16string local = UrlCacheStore::DevicePath(e.fileName);
    const std::u16string* texts[] = {&url, &local, &e.headers, &e.extension};
    // The size is in bytes and covers the record and its texts with their nulls; empty headers
    // still take 2 bytes. With no buffer or a short one, only the size is written.
    DWORD need = sizeof(INTERNET_CACHE_ENTRY_INFO);
    for (const auto* text : texts)
        need += static_cast<DWORD>((text->size() + 1) * sizeof(char16_t));
    if (!info || *size < need) {
        *size = need;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    *info = INTERNET_CACHE_ENTRY_INFO{};
    // The texts start right behind the record, and the record's pointers lead into this same
    // buffer.
    auto* next = reinterpret_cast<char16_t*>(info + 1);
    LPTSTR* places[] = {&info->lpszSourceUrlName, &info->lpszLocalFileName, &info->lpHeaderInfo,
                        &info->lpszFileExtension};
    for (size_t i = 0; i < std::size(texts); ++i) {
        *places[i] = next;
        next = std::copy(texts[i]->begin(), texts[i]->end(), next);
        *next++ = u'\0';
    }
    info->dwStructSize = sizeof *info;
    info->CacheEntryType = e.type;
    info->dwUseCount = e.holders;
    info->dwHitRate = e.hits;
    info->dwSizeLow = static_cast<DWORD>(e.size);
    info->dwSizeHigh = static_cast<DWORD>(e.size >> 32);
    info->LastModifiedTime = e.modified;
    info->ExpireTime = e.expire;
    info->LastAccessTime = e.access;
    info->LastSyncTime = e.sync;
    info->dwHeaderInfoSize = static_cast<DWORD>(e.headers.size());
    *size = need;
    return TRUE;
}

} // namespace

BOOL CreateUrlCacheEntry(LPCTSTR urlName, DWORD, LPCTSTR fileExtension, LPTSTR fileName, DWORD) {
    if (!urlName || !fileName)
        return Fail(ERROR_INVALID_PARAMETER);
    auto store = UrlCacheStore::Current();
    // This reserves a file but enters nothing under the URL; that is left to CommitUrlCacheEntry.
    auto name = store->NewFile(fileExtension ? fileExtension : u"");
    if (!name)
        return Fail(ERROR_DISK_FULL);
    std::u16string path = UrlCacheStore::DevicePath(*name);
    std::copy(path.begin(), path.end(), fileName);
    fileName[path.size()] = u'\0';
    return TRUE;
}

BOOL CommitUrlCacheEntry(LPCTSTR urlName, LPCTSTR localFileName, FILETIME expireTime,
                         FILETIME lastModifiedTime, DWORD cacheEntryType, LPCTSTR headerInfo,
                         DWORD headerInfoLength, LPCTSTR fileExtension, LPCTSTR) {
    if (!urlName || !localFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    auto host = platform::fs::ToHostPath(localFileName);
    std::error_code ec;
    if (!host || !std::filesystem::is_regular_file(*host, ec))
        return Fail(ERROR_FILE_NOT_FOUND);
    auto store = UrlCacheStore::Current();
    // Entries awaiting deletion are looked up too, because they are still held. Replacing a held
    // entry would reset its holder count to 0.
    if (const CacheEntry* old = store->Find(urlName, true); old && old->holders > 0)
        return Fail(ERROR_SHARING_VIOLATION);

    CacheEntry e;
    if (host->parent_path() == store->folder()) {
        e.fileName = host->filename().u16string();
    } else {
        // A file from elsewhere is copied in, so that its owner may remove it.
        std::u16string extension =
            fileExtension ? std::u16string(fileExtension) : host->extension().u16string();
        // NewFile adds its own dot and drops an extension that contains one, so ".htm" must become
        // "htm".
        if (!extension.empty() && extension[0] == u'.')
            extension.erase(0, 1);
        auto name = store->NewFile(extension);
        // NewFile has just created the target empty, so the copy must be allowed to overwrite it.
        if (!name || !std::filesystem::copy_file(*host, store->folder() / *name,
                                                 std::filesystem::copy_options::overwrite_existing, ec))
            return Fail(ERROR_DISK_FULL);
        e.fileName = *name;
    }
    e.size = std::filesystem::file_size(store->folder() / e.fileName, ec);
    e.type = cacheEntryType ? cacheEntryType : NORMAL_CACHE_ENTRY;
    e.expire = expireTime;
    e.modified = lastModifiedTime;
    // Put compares access times when it makes room, so a new entry starts as recently used.
    e.access = e.sync = Now();
    // A length of 0 means the headers run to their null.
    if (headerInfo)
        e.headers =
            headerInfoLength ? std::u16string(headerInfo, headerInfoLength) : std::u16string(headerInfo);
    if (fileExtension)
        e.extension = fileExtension;
    store->Put(urlName, std::move(e));
    return TRUE;
}

BOOL GetUrlCacheEntryInfo(LPCTSTR urlName, LPINTERNET_CACHE_ENTRY_INFO info, LPDWORD infoSize) {
    if (!urlName)
        return Fail(ERROR_INVALID_PARAMETER);
    auto store = UrlCacheStore::Current();
    const CacheEntry* e = store->Find(urlName);
    return e ? Describe(urlName, *e, info, infoSize) : Fail(ERROR_FILE_NOT_FOUND);
}

BOOL RetrieveUrlCacheEntryFile(LPCTSTR urlName, LPINTERNET_CACHE_ENTRY_INFO info, LPDWORD infoSize, DWORD) {
    if (!urlName)
        return Fail(ERROR_INVALID_PARAMETER);
    auto store = UrlCacheStore::Current();
    CacheEntry* e = store->Find(urlName);
    if (!e)
        return Fail(ERROR_FILE_NOT_FOUND);
    // The counts go up before Describe so that the record includes this retrieval, and come down
    // again if it fails: with 4 hits the record says 5, while a failed call leaves 4.
    ++e->holders;
    ++e->hits;
    e->access = Now();
    if (!Describe(urlName, *e, info, infoSize)) {
        --e->holders;
        --e->hits;
        return FALSE;
    }
    store->Save();
    return TRUE;
}

BOOL UnlockUrlCacheEntryFile(LPCTSTR urlName, DWORD) {
    if (!urlName)
        return Fail(ERROR_INVALID_PARAMETER);
    auto store = UrlCacheStore::Current();
    // A plain Find hides an entry awaiting deletion, which still has to be unlocked.
    CacheEntry* e = store->Find(urlName, true);
    if (!e)
        return Fail(ERROR_FILE_NOT_FOUND);
    // With two holders and a pending deletion, the first unlock leaves 1 and the second removes
    // entry and file. The check against 0 keeps an extra unlock from wrapping the unsigned count.
    if (e->holders > 0 && --e->holders == 0 && e->deleteWhenFree)
        store->Remove(urlName);
    return TRUE;
}

BOOL DeleteUrlCacheEntry(LPCTSTR urlName) {
    if (!urlName)
        return Fail(ERROR_INVALID_PARAMETER);
    auto store = UrlCacheStore::Current();
    CacheEntry* e = store->Find(urlName);
    if (!e)
        return Fail(ERROR_FILE_NOT_FOUND);
    if (e->holders > 0) {
        // From here a plain Find misses the entry, so retrievals and repeated deletions report it
        // as not found.
        e->deleteWhenFree = true;
        store->Save();
        return Fail(ERROR_ACCESS_DENIED);
    }
    store->Remove(urlName);
    return TRUE;
}
