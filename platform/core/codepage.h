// Code-page conversions: MultiByteToWideChar and WideCharToMultiByte.
//
// CP_ACP is 1252 unless the environment variable BRISVANE_ACP names another
// supported code page. 65001 is UTF-8 (our own codec), 1252 is the device's
// table (its five unassigned bytes map to the C1 controls of the same value,
// so every byte string survives a round trip), and every other page goes
// through iconv (932, 936, 949, 950, 1250-1258, the ISO 8859 pages, ...). An
// unknown code page fails with ERROR_INVALID_PARAMETER.
//
// Decoding is lenient unless MB_ERR_INVALID_CHARS is given: an invalid
// sequence becomes "?" (U+FFFD for UTF-8); strict decoding fails with
// ERROR_NO_UNICODE_TRANSLATION. Encoding puts the default character ("?" unless
// the caller gives one) for what the page lacks and reports it through
// usedDefaultChar; WC_ERR_INVALID_CHARS makes unpaired surrogates fail for
// UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x01;
constexpr DWORD MB_COMPOSITE = 0x02;
constexpr DWORD MB_USEGLYPHCHARS = 0x04;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

constexpr DWORD WC_DISCARDNS = 0x10;
constexpr DWORD WC_SEPCHARS = 0x20;
constexpr DWORD WC_DEFAULTCHAR = 0x40;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD WC_COMPOSITECHECK = 0x200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

// The ANSI code page (the OEM page is the same one).
UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT codePage);

// Lengths of -1 mean "up to and including the terminating null". An output
// size of 0 asks for the size needed; a smaller buffer fails with
// ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteCount, LPWSTR out, int outUnits);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int unitCount, LPSTR out, int outBytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

namespace platform {

// Nothing when the code page is unknown, or when strict and the bytes are
// not valid in it.
std::optional<std::u16string> DecodeCodePage(UINT codePage, std::string_view bytes, bool strict);

struct EncodedText {
    std::string bytes;
    bool usedDefaultChar = false;
};
// Nothing when the code page is unknown, or when strict and the text holds an
// unpaired surrogate (UTF-8 only).
std::optional<EncodedText> EncodeCodePage(UINT codePage, std::u16string_view text, bool strict,
                                          std::string_view defaultChar = "?");

// The ANSI code page both ways, leniently.
CString FromAnsi(std::string_view bytes);
std::string ToAnsi(std::u16string_view text);
// A strict conversion: nothing when the bytes are not valid in the page.
std::optional<CString> FromCodePage(std::string_view bytes, UINT codePage);

} // namespace platform
