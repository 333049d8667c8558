/*
 * Keeps the cache's entries in a map by URL, with a text index on disk that lets them outlive the
 * program. Current hands out the store for the device root in use, locked, and makes a new one
 * when the root has changed; the index is read once, at construction. Changes go to the map first,
 * and Save then rewrites the whole index. Whoever edits an entry through the pointer from Find
 * must call Save for the change to last.
 */
#include "platform/net/url_cache_store.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/core/environment.h"
#include "platform/core/filetime.h"
#include "platform/core/secure_random.h"
#include "platform/core/utf8.h"
#include "platform/fs/path.h"
#include "platform/net/url_cache.h"

namespace platform::net {
namespace {

constexpr char16_t kFolder[] = u"\\Windows\\Temporary Internet Files";
constexpr char kIndexName[] = "index.dat";
// Load ignores the whole index unless its first line equals this text.
constexpr char kIndexHeader[] = "brisvane url cache 1";

// Index fields are tab-separated; '%', tabs and line ends inside them are
// escaped.
std::string EscapeField(std::u16string_view text) {
    std::string out;
    for (char c : Utf16ToUtf8(text)) {
        // '%' must be escaped too, or UnescapeField would turn a literal "%09" into a tab.
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[static_cast<unsigned char>(c) >> 4];
            out += hex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string UnescapeField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '%' && i + 2 < field.size()) {
            // stoi throws when no hex digit follows; Load catches that and drops the line.
            out += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += field[i];
        }
    }
    return Utf8ToUtf16(out);
}

std::vector<std::string> SplitFields(const std::string& line) {
    // Starting with one empty field keeps empty ones in the count: two tabs give three fields,
    // even with nothing between them.
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

std::string Time(const FILETIME& t) { return std::to_string(FileTimeToQuad(t)); }

bool PlainExtension(std::u16string_view extension) {
    // Allowing just letters and digits keeps dots and separators out of file names: "htm" passes,
    // "tar.gz" does not.
    return !extension.empty() && extension.size() <= 16 &&
           std::all_of(extension.begin(), extension.end(), [](char16_t c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
           });
}

} // namespace

UrlCacheStore::Locked UrlCacheStore::Current() {
    static std::mutex switching;
    static std::shared_ptr<UrlCacheStore> store;
    static unsigned generation = 0;
    std::lock_guard guard(switching);
    // A new store starts without holders. Locked shares ownership, so a store still in use
    // survives the switch.
    if (!store || generation != DeviceRootGeneration()) {
        generation = DeviceRootGeneration();
        auto folder =
            fs::ToHostPath(kFolder).value_or(DeviceRootDir() / "Windows" / "Temporary Internet Files");
        store.reset(new UrlCacheStore(folder));
    }
    // The store's mutex is not recursive: a thread must let go of its Locked before it calls
    // Current again.
    return Locked(store);
}

UrlCacheStore::UrlCacheStore(std::filesystem::path folder) : m_folder(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    Load();
}

std::u16string UrlCacheStore::DevicePath(const std::u16string& fileName) {
    return std::u16string(kFolder) + u"\\" + fileName;
}

CacheEntry* UrlCacheStore::Find(const std::u16string& url, bool pending) {
    auto it = m_entries.find(url);
    if (it == m_entries.end() || (it->second.deleteWhenFree && !pending))
        return nullptr;
    std::error_code ec;
    // Even a held entry is dropped when its file is gone; a later unlock then reports it as not
    // found.
    if (!std::filesystem::is_regular_file(m_folder / it->second.fileName, ec)) {
        m_entries.erase(it); // its file was removed behind the cache's back
        Save();
        return nullptr;
    }
    return &it->second;
}

std::optional<std::u16string> UrlCacheStore::NewFile(std::u16string_view extension) {
    // The name is 16 hex digits made from 8 random bytes. A name already taken leads to another
    // try, but a file that cannot be created ends the search at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[8];
        FillSecureRandom(random, sizeof random);
        std::u16string name;
        for (unsigned char b : random)
            name += u"0123456789ABCDEF"[b >> 4], name += u"0123456789ABCDEF"[b & 0xF];
        if (PlainExtension(extension))
            name += u"." + std::u16string(extension);
        auto path = m_folder / name;
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            continue;
        if (std::ofstream(path, std::ios::binary))
            return name;
        return std::nullopt;
    }
    return std::nullopt;
}

void UrlCacheStore::Put(const std::u16string& url, CacheEntry entry) {
    // If the new entry uses the same file, removing it here would destroy the content just
    // committed.
    if (auto it = m_entries.find(url); it != m_entries.end() && it->second.fileName != entry.fileName)
        RemoveFile(it->second);
    m_entries[url] = std::move(entry);
    // Keep within the limit: the entries used longest ago go first, never one
    // that is held or the one just entered.
    ULONGLONG total = 0;
    for (const auto& [key, e] : m_entries)
        total += e.size;
    // With a limit of 8 MiB, a held entry of 5, an unheld one of 4 and a new one of 2 make 11; the
    // one of 4 goes and 7 remain.
    while (total > kUrlCacheLimit) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->first != url && it->second.holders == 0 &&
                (oldest == m_entries.end() ||
                 FileTimeToQuad(it->second.access) < FileTimeToQuad(oldest->second.access)))
                oldest = it;
        // Held entries and the new one may exceed the limit by themselves; the cache then stays
        // above it.
        if (oldest == m_entries.end())
            break;
        total -= oldest->second.size;
        RemoveFile(oldest->second);
        m_entries.erase(oldest);
    }
    Save();
}

void UrlCacheStore::Remove(const std::u16string& url) {
    auto it = m_entries.find(url);
    if (it == m_entries.end())
        return;
    // Holders are not checked here; the callers do that first.
    RemoveFile(it->second);
    m_entries.erase(it);
    Save();
}

void UrlCacheStore::RemoveFile(const CacheEntry& entry) const {
    std::error_code ec;
    // A failed removal is ignored, and the entry goes all the same.
    std::filesystem::remove(m_folder / entry.fileName, ec);
}

void UrlCacheStore::Load() {
    std::ifstream in(m_folder / kIndexName, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kIndexHeader)
        return;
    while (std::getline(in, line)) {
        auto f = SplitFields(line);
        if (f.size() != 11)
            continue; // a damaged line loses its entry only
        // The fields must be read in the order Save writes them. A number or escape that cannot be
        // read throws, which loses this line alone.
        try {
            CacheEntry e;
            e.fileName = UnescapeField(f[1]);
            e.size = std::stoull(f[2]);
            e.type = static_cast<DWORD>(std::stoul(f[3]));
            e.modified = QuadToFileTime(std::stoull(f[4]));
            e.expire = QuadToFileTime(std::stoull(f[5]));
            e.access = QuadToFileTime(std::stoull(f[6]));
            e.sync = QuadToFileTime(std::stoull(f[7]));
            e.hits = static_cast<DWORD>(std::stoul(f[8]));
            e.extension = UnescapeField(f[9]);
            e.headers = UnescapeField(f[10]);
            // Find and RemoveFile join this name to the cache folder, so an invalid one is refused
            // here.
            if (fs::IsValidName(e.fileName))
                m_entries[UnescapeField(f[0])] = std::move(e);
        } catch (const std::exception&) {
        }
    }
}

void UrlCacheStore::Save() const {
    auto temp = m_folder / (std::string(kIndexName) + ".tmp");
    {
        // The index goes to a second file that is renamed over the old one, so a write error found
        // below leaves the previous index in place. The inner block closes the stream before the
        // rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << kIndexHeader << '\n';
        for (const auto& [url, e] : m_entries) {
            // Leaving these out keeps an entry from coming back if the program ends before its
            // last holder lets go.
            if (e.deleteWhenFree)
                continue;
            out << EscapeField(url) << '\t' << EscapeField(e.fileName) << '\t' << e.size << '\t' << e.type
                << '\t' << Time(e.modified) << '\t' << Time(e.expire) << '\t' << Time(e.access) << '\t'
                << Time(e.sync) << '\t' << e.hits << '\t' << EscapeField(e.extension) << '\t'
                << EscapeField(e.headers) << '\n';
        }
        if (!out)
            return;
    }
    std::error_code ec;
    std::filesystem::rename(temp, m_folder / kIndexName, ec);
}

} // namespace platform::net
