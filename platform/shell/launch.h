// Starting the desktop's own programs: the one way the device's shell
// reaches outside the device. Everything goes through xdg-open with a single
// argument, started directly (posix_spawnp with an argument vector), never
// through a shell. With BRISVANE_LAUNCH_LOG set, each launch is appended to
// that file as the line "xdg-open <argument>" instead, for tests.
#pragma once

#include <string>
#include <string_view>

namespace platform::shell {

// Opens a URI or a host path on the desktop. FALSE with the last error set
// (ERROR_INVALID_PARAMETER for an argument with control characters or one
// that looks like an option, ERROR_FILE_NOT_FOUND when xdg-open cannot be
// started, ERROR_WRITE_FAULT when the log cannot be written).
bool OpenOnDesktop(const std::string& argument);

// UTF-8 text as part of a URI: every byte that may not stand there (blanks,
// controls, quotes, angle brackets, non-ASCII, a "%" without two hexadecimal
// digits, ...) written as %XX. `keep` names the bytes besides letters, digits
// and "-._~" left as they are: the URI's delimiters, or "/" for a file path.
std::string PercentEncode(std::string_view utf8, std::string_view keep);

// The reserved characters of URIs, for PercentEncode.
inline constexpr std::string_view kUriDelimiters = ":/?#[]@!$&'()*+,;=%";

} // namespace platform::shell
