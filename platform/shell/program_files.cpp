/*
 * Decides whether a file counts as a program, by its name first and then by the file on the host.
 * IsProgramFile stops at the first sign it finds, so the file is opened only when neither its
 * extension nor its mode has settled the matter.
 */
#include "platform/shell/program_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>

#include "platform/core/chars.h"

namespace platform::shell {

namespace {

// Entries are lower case and without the dot, as LowerExtension returns them; the array's size
// must be kept in step with the list.
constexpr std::array<std::u16string_view, 46> kProgramExtensions = {
    u"exe", u"com",     u"bat",      u"cmd",     u"msi",        u"scr",  u"pif", u"cpl", u"lnk",  u"url",
    u"vbs", u"vbe",     u"js",       u"jse",     u"wsf",        u"wsh",  u"hta", u"ps1", u"psm1", u"reg",
    u"sh",  u"bash",    u"zsh",      u"csh",     u"ksh",        u"fish", u"py",  u"pyw", u"pl",   u"rb",
    u"php", u"jar",     u"run",      u"bin",     u"elf",        u"so",   u"dll", u"deb", u"rpm",  u"apk",
    u"app", u"command", u"appimage", u"desktop", u"flatpakref", u"snap"};

} // namespace

// Takes what follows the last dot: "a.tar.GZ" gives "gz", ".sh" gives "sh", and both "README" and
// "a." give an empty string.
std::u16string LowerExtension(std::u16string_view name) {
    size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return std::u16string();
    std::u16string extension(name.substr(dot + 1));
    for (char16_t& c : extension)
        c = towlower(c);
    return extension;
}

bool HasProgramExtension(std::u16string_view name) {
    std::u16string extension = LowerExtension(name);
    return !extension.empty() && std::find(kProgramExtensions.begin(), kProgramExtensions.end(), extension) !=
                                     kProgramExtensions.end();
}

bool IsProgramFile(const std::filesystem::path& hostFile, std::u16string_view name) {
    if (HasProgramExtension(name))
        return true;
    struct stat st {};
    // A file that cannot be examined counts as a program, as does one with an execute bit for
    // anybody.
    if (stat(hostFile.c_str(), &st) != 0 || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return true;
    std::ifstream in(hostFile, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    // Only the bytes actually read are compared; 16 are enough for the longest mark, which has 15.
    std::string start(head, static_cast<size_t>(in.gcount()));
    // The literal is split because "E" is a hexadecimal digit and would otherwise join the \x7F
    // escape.
    return start.starts_with("\x7F"
                             "ELF") ||
           start.starts_with("MZ") || start.starts_with("#!") || start.starts_with("[Desktop Entry]");
}

} // namespace platform::shell
