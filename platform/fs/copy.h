// Copies and renames on the host, for CopyFile and for moves across devices.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/fs/file_object.h"

namespace platform::fs {

// Copies an open file from its start into a new hidden twin inside `folder`,
// keeping the source's access and write times; with `flush` the twin is on
// storage and its size checked against the source's before this returns. On
// failure no twin is left and the last error is set (ERROR_DISK_FULL, ...).
std::optional<std::filesystem::path> CopyToTwin(FileObject& source, const std::filesystem::path& folder,
                                                bool flush);

// Renames a host entry; without `replace` an existing target fails with
// ERROR_ALREADY_EXISTS, atomically where the host file system allows.
BOOL RenameEntry(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);

} // namespace platform::fs
