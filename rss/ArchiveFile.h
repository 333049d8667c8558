// Files kept as typed archives: written whole through a twin so that a
// failed save never loses the file it replaces, and read with every error of
// a damaged file caught.
#pragma once

#include <functional>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CArchive;

// The twin a save writes before it takes the file's place.
CString ArchiveTwinOf(const CString& path);

// Writes the archive into the twin, flushes it and renames it over the file.
// On any failure the twin is removed, the file stays as it was, and FALSE.
BOOL SaveArchiveFile(const CString& path, const std::function<void(CArchive&)>& write);

enum class ArchiveLoad {
    missing, // neither the file nor a twin opens
    damaged, // the reader met a truncated or malformed file (what it read stays read)
    read,
};
// Reads the file through an archive. A twin found without its file, left by a
// first save that did not finish, takes the file's place first.
ArchiveLoad LoadArchiveFile(const CString& path, const std::function<void(CArchive&)>& read);
