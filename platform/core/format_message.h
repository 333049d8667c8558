// Messages with numbered inserts: FormatMessage from a string, and the class
// library's AfxFormatString1/AfxFormatString2.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/cstring.h"
#include "platform/core/format.h"
#include "platform/core/types.h"

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x0400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x0800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x00FF;

namespace platform {

// Expands a message text: "%1" to "%99" insert the arguments, as strings
// unless a printf conversion follows between exclamation marks ("%2!d!",
// "%1!5.2f!"); "%0" ends the text, "%n" is a line break (CR LF), "%r" a bare
// CR, "%t" a tab, and "%%", "%!", "%." and "% " stand for the character after
// the '%'. Any other '%' stays as written, so printf conversions outside
// inserts are left alone. Nothing when an insert has no argument.
std::optional<std::u16string> FormatInserts(std::u16string_view text, std::span<const FormatArg> args);

// FormatMessage with FORMAT_MESSAGE_FROM_STRING; the other sources fail with
// ERROR_NOT_SUPPORTED. Line-width limits are not applied: the text's own line
// breaks are kept.
DWORD FormatMessageArgs(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPTSTR buffer,
                        DWORD size, std::span<const FormatArg> args);

} // namespace platform

// The inserts are the trailing arguments themselves. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really an LPTSTR* that receives a
// block to free with LocalFree.
template <typename... Args>
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPTSTR buffer, DWORD size,
                    const Args&... args) {
    const platform::FormatArg list[] = {platform::FormatArg(args)..., platform::FormatArg(0)};
    return platform::FormatMessageArgs(flags, source, messageId, languageId, buffer, size,
                                       std::span<const platform::FormatArg>(list, sizeof...(Args)));
}

// Replaces "%1" to "%9" with the given strings; an insert without a string is
// kept as written.
void AfxFormatStrings(CString& out, LPCTSTR format, LPCTSTR const* strings, int count);

inline void AfxFormatString1(CString& out, UINT id, LPCTSTR s1) {
    CString format;
    format.LoadString(id);
    AfxFormatStrings(out, format, &s1, 1);
}

inline void AfxFormatString2(CString& out, UINT id, LPCTSTR s1, LPCTSTR s2) {
    CString format;
    format.LoadString(id);
    LPCTSTR strings[] = {s1, s2};
    AfxFormatStrings(out, format, strings, 2);
}
