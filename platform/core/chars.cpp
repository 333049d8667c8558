#include "platform/core/chars.h"

#include <clocale>
#include <cwctype>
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
    return !IsSurrogate(c) && iswalpha_l(c, UnicodeLocale());
}

bool IsDigitUnit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsSpaceUnit(char16_t c) {
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return !IsSurrogate(c) && iswspace_l(c, UnicodeLocale());
}

bool IsAlnumUnit(char16_t c) { return IsAlphaUnit(c) || IsDigitUnit(c); }

} // namespace platform
