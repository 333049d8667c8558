// The URL cache's entries and their index file, for the device root in use.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/types.h"

namespace platform::net {

struct CacheEntry {
    std::u16string fileName; // within the cache folder
    ULONGLONG size = 0;
    DWORD type = 0;
    FILETIME modified{}, expire{}, access{}, sync{};
    std::u16string headers, extension;
    DWORD hits = 0;
    // Not kept in the index: they hold only while the program runs.
    DWORD holders = 0;
    bool deleteWhenFree = false;
};

class UrlCacheStore {
public:
    // The store of the current device root, locked for the caller's use.
    class Locked {
    public:
        explicit Locked(std::shared_ptr<UrlCacheStore> store)
            : m_store(std::move(store)), m_guard(m_store->m_lock) {}
        UrlCacheStore* operator->() const { return m_store.get(); }

    private:
        std::shared_ptr<UrlCacheStore> m_store;
        std::lock_guard<std::mutex> m_guard;
    };
    static Locked Current();

    const std::filesystem::path& folder() const { return m_folder; }
    // The device path of a file of the cache.
    static std::u16string DevicePath(const std::u16string& fileName);
    // The entry of a URL whose file is still there; null otherwise, and for an
    // entry that waits to be deleted unless `pending` asks for those too.
    CacheEntry* Find(const std::u16string& url, bool pending = false);
    // A free file name with the extension (dropped unless it is short and
    // plain), created empty.
    std::optional<std::u16string> NewFile(std::u16string_view extension);
    // Enters or replaces an entry, then keeps the cache within its limit.
    void Put(const std::u16string& url, CacheEntry entry);
    // Removes an entry and its file.
    void Remove(const std::u16string& url);
    // Writes the index after a change of an entry.
    void Save() const;

private:
    explicit UrlCacheStore(std::filesystem::path folder);
    void Load();
    void RemoveFile(const CacheEntry& entry) const;

    std::mutex m_lock;
    std::filesystem::path m_folder;
    std::map<std::u16string, CacheEntry> m_entries;
};

} // namespace platform::net
