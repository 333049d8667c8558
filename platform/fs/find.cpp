/*
 * Searches folders and storage cards over a list of names taken at the start. Both starters gather
 * candidates for StartFind, which wraps them in a FindObject, fills in the first result and only
 * then registers a handle. The two next calls share ContinueFind and its cursor, so either accepts
 * a handle from either starter. Attributes, times and sizes are read later, as each entry is
 * reached.
 */
#include "platform/fs/find.h"

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/utf8.h"
#include "platform/fs/cards.h"
#include "platform/fs/file_info.h"
#include "platform/fs/host_error.h"
#include "platform/fs/names.h"
#include "platform/fs/path.h"

namespace platform::fs {
namespace {

struct Candidate {
    std::u16string name;
    std::filesystem::path host;
    bool isCardRoot = false;
};

// A listing taken when the find starts; each entry is described when it is
// reached, and entries gone by then are passed over.
class FindObject : public KernelObject {
public:
    explicit FindObject(std::vector<Candidate> entries) : m_entries(std::move(entries)) {}

    BOOL Next(WIN32_FIND_DATA& data) {
        while (m_next < m_entries.size()) {
            // The cursor moves before the entry is described, so an entry that has vanished is
            // passed over once and not tried again.
            const Candidate& entry = m_entries[m_next++];
            std::optional<EntryInfo> info = DescribeEntry(entry.host, entry.name, entry.isCardRoot);
            if (!info)
                continue;
            // Zeroing the record clears the previous result and also ends cFileName, since the
            // copy below writes no null.
            data = WIN32_FIND_DATA{};
            data.dwFileAttributes = info->attributes;
            data.ftCreationTime = info->creation;
            data.ftLastAccessTime = info->lastAccess;
            data.ftLastWriteTime = info->lastWrite;
            // A 5 GiB file, 0x140000000 bytes, gives high 1 and low 0x40000000.
            data.nFileSizeHigh = static_cast<DWORD>(info->size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(info->size);
            std::copy(entry.name.begin(), entry.name.end(), data.cFileName);
            return TRUE;
        }
        return Fail(ERROR_NO_MORE_FILES);
    }

private:
    std::vector<Candidate> m_entries;
    size_t m_next = 0;
};

// A name of MAX_PATH units would fill cFileName and leave no room for its null, so MAX_PATH - 1 is
// the longest host name listed.
bool Listable(std::u16string_view name) { return IsValidName(name) && name.size() < MAX_PATH; }

std::vector<Candidate> ListFolder(const ResolvedPath& folder, std::u16string_view pattern) {
    std::vector<Candidate> entries;
    std::vector<StorageCard> cards;
    if (folder.isDeviceRoot)
        cards = StorageCards();
    // Path lookup tries cards before the folders of the device root, so a host entry with a card's
    // name could not be reached and is left out. Outside the root `cards` stays empty and nothing
    // is shadowed.
    auto shadowedByCard = [&](std::u16string_view name) {
        return std::any_of(cards.begin(), cards.end(),
                           [&](const StorageCard& card) { return NamesEqualNoCase(card.name, name); });
    };
    if (std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.host.c_str()), ::closedir); dir) {
        while (dirent* entry = ::readdir(dir.get())) {
            std::string_view hostName = entry->d_name;
            if (hostName == "." || hostName == "..")
                continue;
            std::u16string name = Utf8ToUtf16(hostName);
            if (Listable(name) && MatchWildcard(name, pattern) && !shadowedByCard(name))
                entries.push_back({std::move(name), folder.host / hostName});
        }
    }
    // Must follow the folder loop: it moves the names out of `cards`, and shadowedByCard compares
    // against them there.
    for (StorageCard& card : cards)
        if (MatchWildcard(card.name, pattern))
            entries.push_back({std::move(card.name), std::move(card.host), true});
    // readdir promises no order. Names that differ only in case fall back to their raw units, so
    // "A.txt" comes before "a.txt".
    std::sort(entries.begin(), entries.end(), [](const Candidate& a, const Candidate& b) {
        std::u16string fa = FoldCase(a.name), fb = FoldCase(b.name);
        return fa != fb ? fa < fb : a.name < b.name;
    });
    return entries;
}

HANDLE StartFind(std::vector<Candidate> entries, LPWIN32_FIND_DATA data, DWORD noneError) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>(std::move(entries));
    // Nothing is registered until one entry has been described, so a failed start leaves no handle
    // to close. `noneError` replaces the ERROR_NO_MORE_FILES that Next sets.
    if (!find->Next(*data)) {
        SetLastError(noneError);
        return INVALID_HANDLE_VALUE;
    }
    return RegisterHandle(std::move(find));
}

BOOL ContinueFind(HANDLE handle, LPWIN32_FIND_DATA data) {
    auto find = LookupHandleAs<FindObject>(handle);
    if (!find)
        return Fail(ERROR_INVALID_HANDLE);
    if (!data)
        return Fail(ERROR_INVALID_PARAMETER);
    return find->Next(*data);
}

} // namespace
} // namespace platform::fs

using namespace platform::fs;

HANDLE FindFirstFile(LPCTSTR fileName, LPWIN32_FIND_DATA findData) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string pattern;
    std::optional<ResolvedPath> folder = ResolveFindPattern(fileName, pattern);
    if (!folder)
        return INVALID_HANDLE_VALUE;
    return StartFind(ListFolder(*folder, pattern), findData, ERROR_FILE_NOT_FOUND);
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA findData) { return ContinueFind(find, findData); }

BOOL FindClose(HANDLE find) {
    // The type is checked first, so a handle to another kind of object is refused and not
    // released.
    if (!platform::LookupHandleAs<FindObject>(find))
        return Fail(ERROR_INVALID_HANDLE);
    return platform::ReleaseHandle(find);
}

HANDLE FindFirstFlashCard(LPWIN32_FIND_DATA findData) {
    std::vector<Candidate> entries;
    for (StorageCard& card : StorageCards())
        entries.push_back({std::move(card.name), std::move(card.host), true});
    return StartFind(std::move(entries), findData, ERROR_NO_MORE_FILES);
}

BOOL FindNextFlashCard(HANDLE find, LPWIN32_FIND_DATA findData) { return ContinueFind(find, findData); }
