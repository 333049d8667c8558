/*
 * Turns device paths into host paths in two steps. Parse splits the text and validates each
 * component without touching the host; Resolve then walks the components from the device root or a
 * card, finding each host entry without regard to case. A missing last component is still a
 * result, with `exists` false, so that callers can create it; a missing folder on the way is an
 * error. Both steps set the last error when they fail.
 */
#include "platform/fs/path.h"

#include <dirent.h>

#include <memory>
#include <vector>

#include "platform/core/environment.h"
#include "platform/core/utf8.h"
#include "platform/fs/cards.h"
#include "platform/fs/names.h"

namespace platform::fs {
namespace {

struct ParsedPath {
    std::vector<std::u16string> components; // empty: the device root
    bool trailingSeparator = false;
};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// "\Data\a.txt\" gives the components "Data" and "a.txt" with trailingSeparator set. "\" alone
// skips the loop and gives no components, which stands for the device root.
std::optional<ParsedPath> Parse(std::u16string_view text, bool wildcardsInLast) {
    if (text.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    ParsedPath parsed;
    size_t pos = IsSeparator(text[0]) ? 1 : 0; // a leading separator changes nothing
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        // True when the text ends here or after one more separator. In "a\\" with two separators a
        // second, empty component follows, and IsValidName refuses it.
        bool last = end + 1 >= text.size();
        std::u16string_view component = text.substr(pos, end - pos);
        // Wildcards pass only in the last component, and only for a find.
        if (!IsValidName(component, wildcardsInLast && last)) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
        parsed.components.emplace_back(component);
        if (last) {
            parsed.trailingSeparator = end < text.size();
            break;
        }
        pos = end + 1;
    }
    return parsed;
}

// stat follows symbolic links, so a link counts as what it points to, and a dangling one as
// missing.
bool Stat(const std::filesystem::path& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// The host name of the entry of `folder` called `name`: the exact name when it
// exists, else the entry that matches it without case (the lowest in byte
// order should the host hold several).
std::optional<std::string> FindEntry(const std::filesystem::path& folder, std::u16string_view name) {
    std::string exact = Utf16ToUtf8(name);
    struct stat st;
    // The exact name avoids scanning the folder and decides between host names that differ only in
    // case.
    if (Stat(folder / exact, st))
        return exact;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(dir.get())) {
        std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..")
            continue;
        if (NamesEqualNoCase(Utf8ToUtf16(candidate), name) && (!found || candidate < *found))
            found = std::string(candidate);
    }
    return found;
}

std::optional<ResolvedPath> Resolve(const ParsedPath& parsed) {
    ResolvedPath resolved;
    resolved.trailingSeparator = parsed.trailingSeparator;
    std::filesystem::path base = DeviceRootDir();
    size_t first = 0;
    const auto& components = parsed.components;
    if (!components.empty()) {
        // Only the first component can name a card, and cards are tried before the folders of the
        // device root, so a card hides a folder of the same name.
        for (StorageCard& card : StorageCards()) {
            if (NamesEqualNoCase(card.name, components[0])) {
                base = std::move(card.host);
                first = 1;
                resolved.isCardRoot = components.size() == 1;
                break;
            }
        }
    }
    // Nothing is left to walk: either the path was empty of components (0 of 0) or it named just a
    // card (1 of 1).
    if (first == components.size()) {
        resolved.host = base;
        resolved.isDeviceRoot = !resolved.isCardRoot;
        resolved.name = resolved.isCardRoot ? components[0] : u"";
        resolved.exists = Stat(base, resolved.st);
        resolved.isFolder = resolved.exists;
        return resolved;
    }
    // Walks all but the last component, each of which must be an existing folder. `base` collects
    // the host's spelling, so later steps use real names.
    for (size_t i = first; i + 1 < components.size(); ++i) {
        std::optional<std::string> entry = FindEntry(base, components[i]);
        struct stat st;
        if (!entry || !Stat(base / *entry, st) || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        base /= *entry;
    }
    resolved.name = components.back();
    std::optional<std::string> entry = FindEntry(base, resolved.name);
    // With a host folder "Data", "\data\New.txt" becomes "Data/New.txt" under the root: the folder
    // takes the host's case, the new name keeps its own.
    resolved.host = base / (entry ? *entry : Utf16ToUtf8(resolved.name));
    // The entry may be listed and yet fail stat, as a dangling link does; it then counts as not
    // existing.
    resolved.exists = entry && Stat(resolved.host, resolved.st);
    resolved.isFolder = resolved.exists && S_ISDIR(resolved.st.st_mode);
    return resolved;
}

} // namespace

bool IsValidName(std::u16string_view name, bool allowWildcards) {
    // Refusing "." and ".." here, and separators below, keeps a component from climbing out of its
    // folder.
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
        switch (c) {
        case u'\\':
        case u'/':
        case u'<':
        case u'>':
        case u':':
        case u'"':
        case u'|':
            return false;
        case u'*':
        case u'?':
            if (!allowWildcards)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

std::optional<ResolvedPath> ResolvePath(const CString& path) {
    std::optional<ParsedPath> parsed = Parse(path.view(), false);
    if (!parsed)
        return std::nullopt;
    return Resolve(*parsed);
}

std::optional<ResolvedPath> ResolveFindPattern(const CString& pattern, std::u16string& lastComponent) {
    std::optional<ParsedPath> parsed = Parse(pattern.view(), true);
    if (!parsed)
        return std::nullopt;
    // A find needs a last component to match, so "\" and "\Data\" are refused.
    if (parsed->components.empty() || parsed->trailingSeparator) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    // The pattern is taken off before Resolve, so wildcards are never looked up on the host.
    // "\Data\*.vd" resolves "\Data"; "\*" leaves no components and resolves the device root.
    lastComponent = std::move(parsed->components.back());
    parsed->components.pop_back();
    std::optional<ResolvedPath> folder = Resolve(*parsed);
    // Resolve accepts a missing last component, and a file as well, so the folder has to be
    // checked here.
    if (folder && !folder->isFolder) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return folder;
}

// Also succeeds when the last component does not exist yet, giving the place where it would go.
std::optional<std::filesystem::path> ToHostPath(const CString& path) {
    std::optional<ResolvedPath> resolved = ResolvePath(path);
    if (!resolved)
        return std::nullopt;
    return std::move(resolved->host);
}

} // namespace platform::fs
