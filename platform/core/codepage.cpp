/*
 * Converts between UTF-16 and the bytes of a code page, and builds the Windows conversion
 * functions on top. Resolve first turns the alias numbers into a real page; UTF-8 then goes to the
 * UTF-8 helpers, 1252 to a table, and other pages to iconv descriptors kept per thread.
 * DecodeCodePage and EncodeCodePage report failure as an empty optional. The Windows functions
 * check their arguments, call these two, and turn failures into a return of 0 with the last error
 * set.
 */
#include "platform/core/codepage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <map>

#include "platform/core/utf8.h"

namespace platform {
namespace {

// Used when the environment names no usable page. It needs no iconv, so this fallback is available
// on any system.
constexpr UINT kDefaultAnsiCodePage = 1252;

// Code page 1252 from 0x80 to 0x9F; the rest of the page is Latin-1. The
// unassigned bytes stand for the C1 controls of the same value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Units taken by the character at text[i]: 2 for a surrogate pair, else 1.
size_t CharacterUnits(std::u16string_view text, size_t i) {
    return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

// Stepping by whole characters keeps the low half of a proper pair from being taken for a stray
// one.
bool HasUnpairedSurrogate(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); i += CharacterUnits(text, i))
        if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            if (CharacterUnits(text, i) == 1)
                return true;
    return false;
}

std::u16string Decode1252(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // char may be signed; without the cast, bytes from 0x80 up would be negative and miss the
        // table range.
        auto b = static_cast<unsigned char>(ch);
        out += b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

EncodedText Encode1252(std::u16string_view text, std::string_view defaultChar) {
    EncodedText r;
    r.bytes.reserve(text.size());
    // A surrogate pair is one step, so it yields one default character, not two.
    for (size_t i = 0; i < text.size(); i += CharacterUnits(text, i)) {
        char16_t c = text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            r.bytes += static_cast<char>(c);
            continue;
        }
        // The position in the table gives the byte: 0x20AC is entry 0 and becomes 0x80. U+0080
        // itself is not in the table and becomes the default character.
        const char16_t* hit = std::find(std::begin(kWindows1252High), std::end(kWindows1252High), c);
        if (hit != std::end(kWindows1252High)) {
            r.bytes += static_cast<char>(0x80 + (hit - kWindows1252High));
        } else {
            r.bytes += defaultChar;
            r.usedDefaultChar = true;
        }
    }
    return r;
}

// Only builds a name; whether the page exists is decided by iconv_open. Page 28605 becomes
// ISO-8859-15 and 1251 becomes CP1251.
std::string IconvName(UINT codePage) {
    switch (codePage) {
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 20932:
    case 51932:
        return "EUC-JP";
    case 51949:
        return "EUC-KR";
    case 54936:
        return "GB18030";
    case 10000:
        return "MACINTOSH";
    default:
        break;
    }
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Naming the byte order keeps iconv from adding a byte order mark, and matches the byte pairs
// built and read below.
constexpr const char* kUtf16 = "UTF-16LE";

// iconv descriptors are not thread-safe: each thread keeps its own, opened on
// first use (a failed open is remembered too).
class Converters {
public:
    Converters() = default;
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
    // Runs when the owning thread ends. Entries whose open failed hold no descriptor and must not
    // be closed.
    ~Converters() {
        for (auto& [key, cd] : m_open)
            if (cd != kNone)
                iconv_close(cd);
    }

    // The converter from (toWide) or to the code page; nullptr when unknown.
    iconv_t Get(UINT codePage, bool toWide) {
        // The direction is part of the key, so decoding and encoding the same page use separate
        // descriptors and shift states.
        auto [it, added] = m_open.try_emplace({codePage, toWide}, kNone);
        if (added) {
            std::string name = IconvName(codePage);
            it->second = toWide ? iconv_open(kUtf16, name.c_str()) : iconv_open(name.c_str(), kUtf16);
        }
        return it->second == kNone ? nullptr : it->second;
    }

private:
    inline static const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    std::map<std::pair<UINT, bool>, iconv_t> m_open;
};

Converters& ThreadConverters() {
    thread_local Converters converters;
    return converters;
}

// These pages get no converter, so they count as unsupported whatever iconv would make of their
// names.
bool IsWideCodePage(UINT codePage) {
    return codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
}

iconv_t Converter(UINT codePage, bool toWide) {
    return IsWideCodePage(codePage) ? nullptr : ThreadConverters().Get(codePage, toWide);
}

// Numbers up to CP_THREAD_ACP are aliases for the current page. GetACP never returns one of them,
// so a single step is enough.
UINT Resolve(UINT codePage) { return codePage <= CP_THREAD_ACP ? GetACP() : codePage; }

// Asks only for the decoding converter, and leaves it open in this thread's cache for the
// conversion that follows.
bool Supported(UINT codePage) {
    return codePage == CP_UTF8 || codePage == kDefaultAnsiCodePage || Converter(codePage, true) != nullptr;
}

// Joins bytes by shifting, so neither the host's byte order nor the buffer's alignment matters.
void AppendLittleEndianUnits(std::u16string& out, const char* bytes, size_t count) {
    for (size_t i = 0; i + 1 < count; i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
}

// Runs iconv over the input, calling onInvalid at each sequence it cannot
// convert. onInvalid returns the input bytes to skip, or 0 to give up.
template <typename Append, typename OnInvalid>
bool RunIconv(iconv_t cd, std::string_view input, Append append, OnInvalid onInvalid) {
    // The descriptor is reused, so any shift state left by the previous text is reset first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[1024];
    for (;;) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        // Once the input is used up, a call without input writes whatever bytes are needed to
        // return to the initial shift state.
        size_t r = inLeft > 0 ? iconv(cd, &in, &inLeft, &out, &outLeft)
                              : iconv(cd, nullptr, nullptr, &out, &outLeft);
        // errno is saved before append, which may allocate memory and change it.
        int error = errno;
        // Output is taken before the result is examined, so text converted ahead of a bad sequence
        // or a full buffer is kept.
        append(buffer, static_cast<size_t>(out - buffer));
        if (r != static_cast<size_t>(-1)) {
            // The loop ends on a pass that produced nothing. Two ASCII letters decoded to UTF-16
            // give 4 bytes in the first pass and none in the second. Empty input ends in the
            // first.
            if (inLeft == 0 && out == buffer)
                return true; // input converted and the shift state flushed
            continue;
        }
        // The 1024-byte buffer was full; it has just been emptied, so the conversion goes on from
        // where it stopped.
        if (error == E2BIG)
            continue;
        // EINVAL means that the input ends in the middle of a character, which the callback may
        // treat differently from a bad one.
        size_t skip = onInvalid(static_cast<size_t>(in - input.data()), error == EINVAL);
        if (skip == 0)
            return false;
        // The callback may ask for more than is left, as IconvDecode does for a cut-off end.
        skip = std::min(skip, inLeft);
        in += skip;
        inLeft -= skip;
    }
}

std::optional<std::u16string> IconvDecode(iconv_t cd, std::string_view bytes, bool strict) {
    std::u16string out;
    bool ok = RunIconv(
        cd, bytes, [&](const char* b, size_t n) { AppendLittleEndianUnits(out, b, n); },
        [&](size_t, bool truncated) -> size_t {
            if (strict)
                return 0;
            out += u'?';
            // An invalid sequence costs one byte and one '?', and decoding resumes at the next
            // byte. A cut-off character at the end is dropped whole for a single '?'.
            return truncated ? bytes.size() : 1;
        });
    if (!ok)
        return std::nullopt;
    return out;
}

EncodedText IconvEncode(iconv_t cd, std::u16string_view text, std::string_view defaultChar) {
    std::string units;
    units.reserve(text.size() * 2);
    for (char16_t c : text) {
        units += static_cast<char>(c & 0xFF);
        units += static_cast<char>(c >> 8);
    }
    EncodedText r;
    RunIconv(
        cd, units, [&](const char* b, size_t n) { r.bytes.append(b, n); },
        [&](size_t at, bool) -> size_t {
            r.bytes += defaultChar;
            r.usedDefaultChar = true;
            // The offset is in bytes: 6 means unit 3. Skipping 2 bytes, or 4 for a surrogate pair,
            // gives one default character per character.
            return 2 * CharacterUnits(text, at / 2);
        });
    return r;
}

// An outSize of 0 asks for the needed size. With 5 units and room for 3, three are copied but the
// result is 0. No terminator is added; one is present only if the input length included it.
template <typename C> int CopyOut(const std::basic_string<C>& text, C* out, int outSize) {
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int size = static_cast<int>(text.size());
    if (outSize == 0)
        return size;
    std::copy_n(text.begin(), std::min(size, outSize), out);
    if (size > outSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return size;
}

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

} // namespace

// Empty for a page without a converter or, when strict, for invalid input. Page 1252 maps every
// byte, so strict makes no difference there.
std::optional<std::u16string> DecodeCodePage(UINT codePage, std::string_view bytes, bool strict) {
    codePage = Resolve(codePage);
    if (codePage == CP_UTF8)
        return strict ? Utf8ToUtf16Strict(bytes) : Utf8ToUtf16(bytes);
    if (codePage == kDefaultAnsiCodePage)
        return Decode1252(bytes);
    iconv_t cd = Converter(codePage, true);
    if (!cd)
        return std::nullopt;
    return IconvDecode(cd, bytes, strict);
}

std::optional<EncodedText> EncodeCodePage(UINT codePage, std::u16string_view text, bool strict,
                                          std::string_view defaultChar) {
    codePage = Resolve(codePage);
    if (codePage == CP_UTF8) {
        // UTF-8 ignores defaultChar; usedDefaultChar then tells whether the text held an unpaired
        // surrogate. Strict matters for this page alone, as the others substitute defaultChar.
        bool unpaired = HasUnpairedSurrogate(text);
        if (strict && unpaired)
            return std::nullopt;
        return EncodedText{Utf16ToUtf8(text), unpaired};
    }
    if (codePage == kDefaultAnsiCodePage)
        return Encode1252(text, defaultChar);
    iconv_t cd = Converter(codePage, false);
    if (!cd)
        return std::nullopt;
    return IconvEncode(cd, text, defaultChar);
}

CString FromAnsi(std::string_view bytes) {
    // Decodes leniently, so bad bytes do not lose the rest of the text.
    return CString(DecodeCodePage(CP_ACP, bytes, false).value_or(u""));
}

std::string ToAnsi(std::u16string_view text) {
    auto encoded = EncodeCodePage(CP_ACP, text, false);
    return encoded ? std::move(encoded->bytes) : std::string();
}

// Strict, unlike FromAnsi: invalid bytes give no string at all, so a caller can go on to another
// page.
std::optional<CString> FromCodePage(std::string_view bytes, UINT codePage) {
    auto text = DecodeCodePage(codePage, bytes, true);
    if (!text)
        return std::nullopt;
    return CString(std::move(*text));
}

} // namespace platform

// Reads the environment at each call. The whole value must be a number, so "1251x" is refused.
// Aliases are refused too, since Resolve would only lead back here. Calling Supported directly,
// without Resolve, avoids endless recursion.
UINT GetACP() {
    const char* setting = std::getenv("BRISVANE_ACP");
    if (setting && *setting) {
        char* end = nullptr;
        unsigned long page = std::strtoul(setting, &end, 10);
        if (*end == '\0' && page > CP_THREAD_ACP && page <= 65535 &&
            platform::Supported(static_cast<UINT>(page)))
            return static_cast<UINT>(page);
    }
    return platform::kDefaultAnsiCodePage;
}

UINT GetOEMCP() { return GetACP(); }

BOOL IsValidCodePage(UINT codePage) {
    return platform::Supported(platform::Resolve(codePage)) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteCount, LPWSTR out, int outUnits) {
    // -1 is the only negative length accepted. A null output is allowed with size 0, the size
    // query.
    if (!bytes || byteCount == 0 || byteCount < -1 || outUnits < 0 || (outUnits > 0 && !out))
        return platform::Fail(ERROR_INVALID_PARAMETER);
    // Of the accepted flags, only MB_ERR_INVALID_CHARS changes the result.
    if (flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS))
        return platform::Fail(ERROR_INVALID_FLAGS);
    if (!IsValidCodePage(codePage))
        return platform::Fail(ERROR_INVALID_PARAMETER);
    // A length of -1 includes the terminator, so "abc" converts as 4 bytes and the output is
    // terminated too.
    size_t length = byteCount == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(byteCount);
    auto text =
        platform::DecodeCodePage(codePage, std::string_view(bytes, length), flags & MB_ERR_INVALID_CHARS);
    if (!text)
        return platform::Fail(ERROR_NO_UNICODE_TRANSLATION);
    return platform::CopyOut(*text, out, outUnits);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int unitCount, LPSTR out, int outBytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
    if (!text || unitCount == 0 || unitCount < -1 || outBytes < 0 || (outBytes > 0 && !out))
        return platform::Fail(ERROR_INVALID_PARAMETER);
    if (flags & ~(WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_ERR_INVALID_CHARS | WC_COMPOSITECHECK |
                  WC_NO_BEST_FIT_CHARS))
        return platform::Fail(ERROR_INVALID_FLAGS);
    if (!IsValidCodePage(codePage))
        return platform::Fail(ERROR_INVALID_PARAMETER);
    size_t length =
        unitCount == -1 ? std::char_traits<char16_t>::length(text) + 1 : static_cast<size_t>(unitCount);
    // At most two bytes of the caller's default character are used; null or an empty string means
    // "?".
    std::string_view fallback =
        defaultChar && *defaultChar
            ? std::string_view(defaultChar, std::min<size_t>(std::strlen(defaultChar), 2))
            : "?";
    auto encoded = platform::EncodeCodePage(codePage, std::u16string_view(text, length),
                                            flags & WC_ERR_INVALID_CHARS, fallback);
    if (!encoded)
        return platform::Fail(ERROR_NO_UNICODE_TRANSLATION);
    // Set before the copy, so it is filled in for a size query or a buffer that is too small as
    // well.
    if (usedDefaultChar)
        *usedDefaultChar = encoded->usedDefaultChar ? TRUE : FALSE;
    return platform::CopyOut(encoded->bytes, out, outBytes);
}
