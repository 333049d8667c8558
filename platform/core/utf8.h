// UTF-8 to and from UTF-16. Invalid input becomes U+FFFD, or fails where the
// caller asks for strict conversion.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/cstring.h"

namespace platform {

std::u16string Utf8ToUtf16(std::string_view bytes);
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view bytes);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

inline CString FromUtf8(std::string_view bytes) { return CString(Utf8ToUtf16(bytes)); }
inline std::string ToUtf8(const CString& text) { return Utf16ToUtf8(text.view()); }

} // namespace platform
