// Reading numbers at the start of UTF-16 text, as the run-time library's
// conversions do: the scanner and the C string functions share these.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct IntegerText {
    std::uint64_t magnitude = 0; // modulo 2^64 when it overflowed
    bool negative = false;
    bool overflow = false; // the digits exceed 64 bits
    size_t length = 0;     // units consumed, sign and prefix included

    // The value modulo 2^64, negated for a leading '-'.
    std::uint64_t Wrapped() const { return negative ? 0 - magnitude : magnitude; }
};

// Reads an optional sign, then digits in the base. Base 16 accepts a "0x"
// prefix; base 0 picks hexadecimal after "0x", octal after a leading "0" and
// decimal otherwise. No leading blanks are skipped. Nothing without a digit.
std::optional<IntegerText> ReadInteger(std::u16string_view text, int base);

struct DoubleText {
    double value = 0;
    size_t length = 0;
};

// Reads [sign] digits [. digits] [e [sign] digits]; at least one digit before
// the exponent. Out of range values become infinity or zero.
std::optional<DoubleText> ReadDouble(std::u16string_view text);

} // namespace platform
