// The registry's file: plain text, one line per key or value, in UTF-8.
//
//   # Brisvane registry
//   [HKEY_CURRENT_USER\Software\Corvessa\Brisvane\General]
//   "bShowTimeStamp"=dword:00000001
//   "dwFontName"=sz:"Tahoma"
//   "Blob"=binary:01,02,ff
//   "Names"=multi_sz:"one","two"
//   @=sz:"the key's default value"
//   "Odd"=hex(1):41,00,42
//
// A line "[root\name\name]" opens a key (its parents are implied); the value
// lines below it belong to it. "@" is the default value. A value whose bytes
// have no readable form for its type (a REG_SZ without its null, a REG_DWORD
// that is not 4 bytes, an unknown type) is written as hex(type) bytes, so
// every value comes back byte for byte. In names and texts "%", '"' and
// control characters are written as %XX, a lone surrogate as %uXXXX; all
// other characters stand as themselves. Lines starting with "#" are comments.
// A damaged line is skipped, and a value line under a damaged key line too.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/tree.h"

namespace platform::registry {

std::string FormatStore(const Tree& tree);
Tree ParseStore(std::string_view text);

// The twin that a save writes first and renames over the file.
std::filesystem::path TwinOf(const std::filesystem::path& file);

// The file's text. When only the twin is there (a save was cut short after
// writing it) the twin is adopted as the file; a twin beside the file is a
// save that never finished and is dropped. nullopt when there is neither.
std::optional<std::string> ReadStoreFile(const std::filesystem::path& file);

// Writes the twin and renames it over the file, syncing both to storage when
// durable; false when any step fails (the old file is then left as it was).
bool WriteStoreFile(const std::filesystem::path& file, const std::string& text, bool durable);

} // namespace platform::registry
