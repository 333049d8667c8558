// What the shell counts as a program rather than a document: it never starts
// one, and shows programs with their own icon.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::shell {

// The extension of a file name in lower case, without its dot; empty when
// there is none.
std::u16string LowerExtension(std::u16string_view name);

// The name ends with the extension of a program, a script, a package, a
// library or a shortcut that starts one (".exe", ".sh", ".desktop", ".jar",
// ".lnk", ...), compared without case.
bool HasProgramExtension(std::u16string_view name);

// The host file is a program: its extension says so, it may be executed, or
// it begins as one does (an ELF or PE header, "#!", a desktop entry).
bool IsProgramFile(const std::filesystem::path& hostFile, std::u16string_view name);

} // namespace platform::shell
