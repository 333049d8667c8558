// What the device reports about an entry: attributes, times and size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/types.h"

namespace platform::fs {

struct EntryInfo {
    DWORD attributes = 0;
    FILETIME creation{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    std::uint64_t size = 0; // 0 for folders
};

// Attributes: FILE_ATTRIBUTE_DIRECTORY for folders, ARCHIVE for files, HIDDEN
// for names beginning with ".", READONLY when the process cannot write the
// entry, TEMPORARY for a storage card's root. The creation time is the host's
// birth time where it keeps one, but never later than the last write (the
// last write where it keeps none). std::nullopt with errno when the entry
// cannot be read.
std::optional<EntryInfo> DescribeEntry(const std::filesystem::path& host, std::u16string_view name,
                                       bool isCardRoot);
// The times and size of an open file.
std::optional<EntryInfo> DescribeOpenFile(int fd);

} // namespace platform::fs
