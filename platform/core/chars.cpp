#include "platform/core/chars.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <iterator>
#include <locale.h>

namespace platform {
namespace {

// glibc's C.UTF-8 locale carries the full Unicode character tables; the
// process locale is left alone.
locale_t UnicodeLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The first unit of each run of ten decimal digits (Unicode's Nd) in the
// Basic Multilingual Plane. glibc counts only ASCII digits as digits.
constexpr char16_t kDigitZeros[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66,
    0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50,
    0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
};

} // namespace

char16_t ToLowerUnit(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (IsSurrogate(c))
        return c;
    wint_t r = towlower_l(c, UnicodeLocale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

char16_t ToUpperUnit(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if (IsSurrogate(c))
        return c;
    wint_t r = towupper_l(c, UnicodeLocale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

bool IsAlphaUnit(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    // glibc files other scripts' digits under letters; they are digits here.
    return !IsSurrogate(c) && !IsDigitUnit(c) && iswalpha_l(c, UnicodeLocale());
}

bool IsDigitUnit(char16_t c) {
    const char16_t* after = std::upper_bound(std::begin(kDigitZeros), std::end(kDigitZeros), c);
    return after != std::begin(kDigitZeros) && c - after[-1] < 10;
}

bool IsSpaceUnit(char16_t c) {
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return !IsSurrogate(c) && iswspace_l(c, UnicodeLocale());
}

bool IsAlnumUnit(char16_t c) { return IsAlphaUnit(c) || IsDigitUnit(c); }

} // namespace platform
