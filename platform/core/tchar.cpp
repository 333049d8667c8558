/*
 * Implements the UTF-16 text functions on top of a few shared helpers. All the comparisons run one
 * loop, CompareUnits, with a different mapping per unit, and the integer conversions are one
 * template that differs by result type. Parsing is left to ReadInteger and ReadDouble; the code
 * here skips blanks, turns lengths into end pointers and fits the value into the requested type.
 */
#include "platform/core/tchar.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <limits>

#include "platform/core/chars.h"
#include "platform/core/number_text.h"

namespace {

size_t SkipBlanks(const TCHAR* s) {
    size_t i = 0;
    while (s[i] && platform::IsSpaceUnit(s[i]))
        ++i;
    return i;
}

// Reads an integer the C way and saturates it to [min, max] of T. An unsigned
// T takes a '-' as negation modulo its range, as strtoul does.
template <typename T> T ReadSaturated(const TCHAR* s, TCHAR** end, int base) {
    // Set before any check, so every early return reports that nothing was consumed, leading
    // blanks included.
    if (end)
        *end = const_cast<TCHAR*>(s);
    if (!s || base < 0 || base == 1 || base > 36)
        return 0;
    size_t start = SkipBlanks(s);
    auto r = platform::ReadInteger(std::u16string_view(s + start), base);
    if (!r)
        return 0;
    // The parsed length counts from after the blanks, so start is added back: "  42x" has start 2
    // and length 2, and end points at the x.
    if (end)
        *end = const_cast<TCHAR*>(s + start + r->length);
    using Limits = std::numeric_limits<T>;
    auto max = static_cast<std::uint64_t>(Limits::max());
    if constexpr (Limits::is_signed) {
        // The negative side reaches one further: as a LONG, "-2147483648" fits, while "2147483648"
        // saturates to 2147483647.
        std::uint64_t limit = r->negative ? max + 1 : max;
        if (r->overflow || r->magnitude > limit) {
            errno = ERANGE;
            return r->negative ? Limits::min() : Limits::max();
        }
        return r->negative ? static_cast<T>(0 - r->magnitude) : static_cast<T>(r->magnitude);
    } else {
        // The range check looks at the magnitude before the sign is applied: as a ULONG, "-1"
        // passes with magnitude 1 and becomes 4294967295, while "4294967296" saturates.
        if (r->overflow || r->magnitude > max) {
            errno = ERANGE;
            return Limits::max();
        }
        return static_cast<T>(r->Wrapped());
    }
}

TCHAR Lower(TCHAR c) { return platform::ToLowerUnit(c); }

// Returns the difference of the first mapped units that differ. Testing only a for the null is
// enough, since a shorter b already differs there: "ab" against "abc" gives 0 - 'c', which is
// negative. A count of 0 compares equal without reading either text.
template <typename Map> int CompareUnits(const TCHAR* a, const TCHAR* b, size_t count, Map map) {
    for (size_t i = 0; i < count; ++i) {
        int d = static_cast<int>(map(a[i])) - static_cast<int>(map(b[i]));
        if (d != 0 || !a[i])
            return d;
    }
    return 0;
}

TCHAR Same(TCHAR c) { return c; }

} // namespace

size_t _tcslen(const TCHAR* s) { return std::char_traits<TCHAR>::length(s); }
size_t wcslen(const WCHAR* s) { return _tcslen(s); }
int lstrlen(LPCTSTR s) { return s ? static_cast<int>(_tcslen(s)) : 0; }

int _tcscmp(const TCHAR* a, const TCHAR* b) { return CompareUnits(a, b, SIZE_MAX, Same); }
int _tcsncmp(const TCHAR* a, const TCHAR* b, size_t count) { return CompareUnits(a, b, count, Same); }
int _tcsicmp(const TCHAR* a, const TCHAR* b) { return CompareUnits(a, b, SIZE_MAX, Lower); }
int _tcsnicmp(const TCHAR* a, const TCHAR* b, size_t count) { return CompareUnits(a, b, count, Lower); }

const TCHAR* _tcschr(const TCHAR* s, TCHAR c) {
    for (;; ++s) {
        // Tested before the end check, so searching for the null itself finds the terminator.
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}

const TCHAR* _tcsrchr(const TCHAR* s, TCHAR c) {
    const TCHAR* last = nullptr;
    for (;; ++s) {
        if (*s == c)
            last = s;
        if (!*s)
            return last;
    }
}

const TCHAR* _tcsstr(const TCHAR* s, const TCHAR* sub) {
    std::u16string_view text(s);
    // An empty sub matches at 0, which returns s itself.
    size_t at = text.find(sub);
    return at == std::u16string_view::npos ? nullptr : s + at;
}

LPTSTR lstrcpyn(LPTSTR out, LPCTSTR s, int max) {
    if (!out || !s || max <= 0)
        return nullptr;
    int i = 0;
    for (; i < max - 1 && s[i]; ++i)
        out[i] = s[i];
    out[i] = u'\0';
    return out;
}

LONG _tcstol(const TCHAR* s, TCHAR** end, int base) { return ReadSaturated<LONG>(s, end, base); }
ULONG _tcstoul(const TCHAR* s, TCHAR** end, int base) { return ReadSaturated<ULONG>(s, end, base); }
LONGLONG _tcstoi64(const TCHAR* s, TCHAR** end, int base) { return ReadSaturated<LONGLONG>(s, end, base); }
ULONGLONG _tcstoui64(const TCHAR* s, TCHAR** end, int base) { return ReadSaturated<ULONGLONG>(s, end, base); }

double _tcstod(const TCHAR* s, TCHAR** end) {
    if (end)
        *end = const_cast<TCHAR*>(s);
    if (!s)
        return 0;
    size_t start = SkipBlanks(s);
    auto r = platform::ReadDouble(std::u16string_view(s + start));
    if (!r)
        return 0;
    if (end)
        *end = const_cast<TCHAR*>(s + start + r->length);
    return r->value;
}

namespace platform {

int CopyFormatted(const std::u16string& text, TCHAR* buffer, size_t size) {
    if (!buffer || size == 0)
        return -1;
    // One unit is kept for the null: with size 4, "abc" returns 3, while "abcd" is stored as "abc"
    // and returns -1. Size 0 must be refused first, or size - 1 would wrap around.
    size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = u'\0';
    return n < text.size() ? -1 : static_cast<int>(n);
}

} // namespace platform
