// MulDiv: number * numerator / denominator through a 64-bit product, rounded
// half away from zero; -1 when the denominator is 0 or the result does not
// fit in 32 bits.
#pragma once

#include <cstdint>
#include <limits>

inline int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    std::int64_t a = product < 0 ? -product : product;
    std::int64_t b = denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator;
    std::int64_t q = (a + b / 2) / b;
    if (q > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(negative ? -q : q);
}
