/*
 * Reads an integer or a decimal number from the start of UTF-16 text and reports how many
 * characters it took, so a caller can go on from there. Both readers accept one sign, do not skip
 * leading spaces, and return nothing when no digit follows.
 */
#include "platform/core/number_text.h"

#include <cstdlib>
#include <locale.h>
#include <string>

namespace platform {
namespace {

int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    // Above every real digit value (at most 35), so it ends the digit loop for any base up to 36.
    return 99;
}

bool IsDecimal(char16_t c) { return c >= u'0' && c <= u'9'; }

size_t SkipSign(std::u16string_view text, bool* negative) {
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
        if (negative)
            *negative = text[0] == u'-';
        return 1;
    }
    return 0;
}

// A hex digit must follow the x; otherwise "0xg" reads as plain 0 with length 1.
bool HasHexPrefix(std::u16string_view text, size_t pos) {
    return pos + 2 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X') &&
           DigitValue(text[pos + 2]) < 16;
}

// Made once and kept, so that the decimal separator is a point whatever locale the process has
// set.
locale_t CLocale() {
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

std::optional<IntegerText> ReadInteger(std::u16string_view text, int base) {
    IntegerText r;
    size_t pos = SkipSign(text, &r.negative);
    if ((base == 16 || base == 0) && HasHexPrefix(text, pos)) {
        base = 16;
        pos += 2;
    } else if (base == 0) {
        // The leading 0 stays to be read as a digit, so a lone "0" is still a number.
        base = pos < text.size() && text[pos] == u'0' ? 8 : 10;
    }
    size_t first = pos;
    for (; pos < text.size(); ++pos) {
        int d = DigitValue(text[pos]);
        if (d >= base)
            break;
        std::uint64_t next = r.magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Tests the old magnitude, since the product may already have wrapped. In base 10,
        // 1844674407370955161 can take a 5 but not a 6. After an overflow the loop goes on, so the
        // length still covers all the digits.
        if (r.magnitude > (UINT64_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            r.overflow = true;
        r.magnitude = next;
    }
    if (pos == first)
        return std::nullopt;
    r.length = pos;
    return r;
}

std::optional<DoubleText> ReadDouble(std::u16string_view text) {
    size_t pos = SkipSign(text, nullptr);
    size_t digits = 0;
    for (; pos < text.size() && IsDecimal(text[pos]); ++pos)
        ++digits;
    if (pos < text.size() && text[pos] == u'.')
        for (++pos; pos < text.size() && IsDecimal(text[pos]); ++pos)
            ++digits;
    if (digits == 0)
        return std::nullopt;
    // The exponent counts only with a digit in it: "1e+" gives 1 with length 1.
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        size_t exponent = pos + 1;
        exponent += SkipSign(text.substr(exponent), nullptr);
        if (exponent < text.size() && IsDecimal(text[exponent])) {
            pos = exponent;
            while (pos < text.size() && IsDecimal(text[pos]))
                ++pos;
        }
    }
    // Only the scanned ASCII characters are passed on, so strtod_l cannot take forms such as
    // hexadecimal or "inf".
    std::string ascii(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos));
    return DoubleText{strtod_l(ascii.c_str(), nullptr, CLocale()), pos};
}

} // namespace platform
