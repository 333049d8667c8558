// Device paths on the host. "\" and "/" both separate; a path is taken from
// the device root whether or not it begins with a separator (the device has
// no current folder). Each component is found without regard to case (the
// exact name first, else the entry that matches ignoring case); a name that
// does not exist yet keeps the case it is given. ".", "..", empty inner
// components, control characters and the characters the device reserves
// (< > : " | ? *) are refused with ERROR_INVALID_NAME, so no path leaves the
// root. The first component may name a storage card (cards.h).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/cstring.h"

namespace platform::fs {

struct ResolvedPath {
    std::filesystem::path host; // the existing entry, or where a new one would go
    std::u16string name;        // the last component as given; empty for a root
    bool exists = false;
    bool isFolder = false;
    bool isDeviceRoot = false;
    bool isCardRoot = false;
    bool trailingSeparator = false; // the path ended with a separator
    struct stat st {};              // valid when the entry exists
};

// std::nullopt with the last error set (ERROR_INVALID_NAME, ERROR_PATH_NOT_FOUND).
std::optional<ResolvedPath> ResolvePath(const CString& path);

// For a find: the folder part resolved (it must be an existing folder) and the
// last component, which may hold wildcards, returned as it stands.
std::optional<ResolvedPath> ResolveFindPattern(const CString& pattern, std::u16string& lastComponent);

// A single name the device accepts (no separators, no reserved characters).
bool IsValidName(std::u16string_view name, bool allowWildcards = false);

// The host path of a device path, for other layers.
std::optional<std::filesystem::path> ToHostPath(const CString& path);

} // namespace platform::fs
