// Comparing and matching file names the way the device does: without regard
// to case.
#pragma once

#include <string>
#include <string_view>

namespace platform::fs {

std::u16string FoldCase(std::u16string_view name);
bool NamesEqualNoCase(std::u16string_view a, std::u16string_view b);

// The device's wildcards, compared without case: "*" matches any run of
// characters, "?" exactly one. A pattern ending in ".*" also matches names
// that hold no dot at all, so "*.*" matches every name.
bool MatchWildcard(std::u16string_view name, std::u16string_view pattern);

bool HasWildcards(std::u16string_view pattern);

} // namespace platform::fs
