// The device's UTF-16 texts as the UTF-8 that URLs, headers and libcurl use.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/types.h"
#include "platform/core/utf8.h"

namespace platform::net {

inline std::string Text(std::u16string_view text) { return Utf16ToUtf8(text); }
// Empty for no text.
inline std::string Text(LPCTSTR text) { return text ? Utf16ToUtf8(text) : std::string(); }
// A length of -1 reads up to the null.
inline std::string Text(LPCTSTR text, DWORD length) {
    if (!text)
        return {};
    return length == static_cast<DWORD>(-1) ? Text(text) : Text(std::u16string_view(text, length));
}

} // namespace platform::net
