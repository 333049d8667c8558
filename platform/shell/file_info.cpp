/*
 * Answers icon queries by turning a path into a kind of file and returning that kind's number as
 * the index into a shared image list. SHGetFileInfo checks the flags, cuts the path to its last
 * name, learns whether it is a folder and leaves the choice to FileIconKindOf. The lists are only
 * borrowed handles, set by SetSystemImageLists and read under the same lock; until they are set,
 * the answer is 0.
 */
#include "platform/shell/file_info.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/shell/program_files.h"

namespace platform::shell {

namespace {

struct KindOfExtension {
    std::u16string_view extension;
    FileIconKind kind;
};

// Entries are in lower case and without a dot, because they are compared exactly with what
// LowerExtension returns.
constexpr KindOfExtension kExtensions[] = {
    {u"txt", FileIconKind::Text},    {u"log", FileIconKind::Text},    {u"ini", FileIconKind::Text},
    {u"csv", FileIconKind::Text},    {u"htm", FileIconKind::WebPage}, {u"html", FileIconKind::WebPage},
    {u"mht", FileIconKind::WebPage}, {u"xml", FileIconKind::Feed},    {u"opml", FileIconKind::Feed},
    {u"rss", FileIconKind::Feed},    {u"atom", FileIconKind::Feed},   {u"torrent", FileIconKind::Torrent},
    {u"png", FileIconKind::Picture}, {u"jpg", FileIconKind::Picture}, {u"jpeg", FileIconKind::Picture},
    {u"gif", FileIconKind::Picture}, {u"bmp", FileIconKind::Picture}, {u"ico", FileIconKind::Picture},
    {u"mp3", FileIconKind::Sound},   {u"wav", FileIconKind::Sound},   {u"wma", FileIconKind::Sound},
    {u"ogg", FileIconKind::Sound},   {u"m4a", FileIconKind::Sound},   {u"aac", FileIconKind::Sound},
    {u"flac", FileIconKind::Sound},  {u"mid", FileIconKind::Sound},   {u"avi", FileIconKind::Video},
    {u"mp4", FileIconKind::Video},   {u"mpg", FileIconKind::Video},   {u"mpeg", FileIconKind::Video},
    {u"wmv", FileIconKind::Video},   {u"mkv", FileIconKind::Video},   {u"mov", FileIconKind::Video},
    {u"3gp", FileIconKind::Video},   {u"zip", FileIconKind::Archive}, {u"rar", FileIconKind::Archive},
    {u"7z", FileIconKind::Archive},  {u"gz", FileIconKind::Archive},  {u"tgz", FileIconKind::Archive},
    {u"tar", FileIconKind::Archive}, {u"bz2", FileIconKind::Archive}, {u"cab", FileIconKind::Archive},
};

std::mutex g_lock;
HIMAGELIST g_small = nullptr;
HIMAGELIST g_large = nullptr;

} // namespace

FileIconKind FileIconKindOf(std::u16string_view name, bool isFolder) {
    // The folder test comes first, so a folder named "old.zip" is a Folder and not an Archive.
    // Program extensions are tried before the table.
    if (isFolder)
        return FileIconKind::Folder;
    if (HasProgramExtension(name))
        return FileIconKind::Program;
    std::u16string extension = LowerExtension(name);
    auto it = std::find_if(std::begin(kExtensions), std::end(kExtensions),
                           [&](const KindOfExtension& entry) { return entry.extension == extension; });
    return it == std::end(kExtensions) ? FileIconKind::Document : it->kind;
}

void SetSystemImageLists(HIMAGELIST small, HIMAGELIST large) {
    std::lock_guard guard(g_lock);
    g_small = small;
    g_large = large;
}

} // namespace platform::shell

DWORD_PTR SHGetFileInfo(LPCTSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT /*infoSize*/, UINT flags) {
    using namespace platform::shell;
    constexpr UINT kSupported = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
    // SHGFI_SYSICONINDEX must be there and no unsupported bit may be: 0x4001 passes, while 0x0001
    // alone and 0x4100 are refused.
    if (!(flags & SHGFI_SYSICONINDEX) || (flags & ~kSupported) || !path) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    std::u16string_view name(path);
    // Cuts "\Docs\news.opml" to "news.opml", so a dot in a folder's name cannot pass for an
    // extension. A path without a separator is kept whole.
    if (size_t separator = name.find_last_of(u"\\/"); separator != std::u16string_view::npos)
        name.remove_prefix(separator + 1);
    bool isFolder = fileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
        std::optional<platform::fs::ResolvedPath> entry = platform::fs::ResolvePath(path);
        if (!entry || !entry->exists) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        // What the lookup finds replaces the caller's attributes, which count only with
        // SHGFI_USEFILEATTRIBUTES.
        isFolder = entry->isFolder;
    }
    // The enum's order is the picture order: "news.opml" is a Feed, index 4. A caller that wants
    // only the list may pass null.
    if (info)
        info->iIcon = static_cast<int>(FileIconKindOf(name, isFolder));
    std::lock_guard guard(g_lock);
    // SHGFI_LARGEICON is 0 and cannot be tested for, so the large list is given whenever the small
    // one is not asked for.
    return reinterpret_cast<DWORD_PTR>((flags & SHGFI_SMALLICON) ? g_small : g_large);
}
