/*
 * Translates one statx result into the device's attributes, times and size. Describe serves both a
 * path and an open descriptor; DescribeEntry then adds the attributes that depend on the name,
 * write permission and card root.
 */
#include "platform/fs/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/filetime.h"
#include "platform/fs/file.h"

namespace platform::fs {
namespace {

std::int64_t Nanos(const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::optional<EntryInfo> Describe(int dirFd, const char* path, int flags) {
    struct statx sx;
    if (::statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    EntryInfo info;
    bool folder = S_ISDIR(sx.stx_mode);
    info.attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    info.size = folder ? 0 : sx.stx_size;
    std::int64_t written = Nanos(sx.stx_mtime);
    // The mask says whether the host supplied a birth time.
    std::int64_t born = (sx.stx_mask & STATX_BTIME) ? Nanos(sx.stx_btime) : written;
    // A copy that keeps old write times is born after its last write: born 200 and written 100
    // report 100.
    info.creation = FileTimeFromUnixNanos(born < written ? born : written);
    info.lastAccess = FileTimeFromUnixNanos(Nanos(sx.stx_atime));
    info.lastWrite = FileTimeFromUnixNanos(written);
    return info;
}

} // namespace

std::optional<EntryInfo> DescribeEntry(const std::filesystem::path& host, std::u16string_view name,
                                       bool isCardRoot) {
    // Without flags statx follows links, so a link is described as its target.
    std::optional<EntryInfo> info = Describe(AT_FDCWD, host.c_str(), 0);
    if (!info)
        return std::nullopt;
    if (!name.empty() && name[0] == u'.')
        info->attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (::access(host.c_str(), W_OK) != 0)
        info->attributes |= FILE_ATTRIBUTE_READONLY;
    if (isCardRoot)
        info->attributes |= FILE_ATTRIBUTE_TEMPORARY;
    return info;
}

// The empty path with AT_EMPTY_PATH describes the descriptor itself; hidden and read-only are not
// worked out here.
std::optional<EntryInfo> DescribeOpenFile(int fd) { return Describe(fd, "", AT_EMPTY_PATH); }

} // namespace platform::fs
