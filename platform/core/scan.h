// Type-safe formatted input: the subset of the run-time library's swscanf that
// the program uses (%d %i %u %x %o, %f %e %g, %s %c, with widths, h/l/ll/I64
// sizes and '*' to skip a field), with its leniency on leading blanks, signs
// and "0x".
//
// Each target pointer carries its type, so a conversion whose target is of
// the wrong kind (a number into a text, a text into an int) assigns nothing and
// stops the scan. Integers are read at the conversion's size and wrap as the
// device's do ("%d" of 4294967297 is 1), then stored at the target's size.
// Text targets are bounded: a char16_t array by its size, a bare char16_t
// pointer only by an explicit width (or one unit for %c), a CString not at all.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>
#include <type_traits>

#include "platform/core/cstring.h"

namespace platform {

struct ScanTarget {
    enum class Kind { Integer, Floating, Text, String };
    Kind kind;
    void* p;
    size_t size = 0;     // bytes of an integer or floating target
    size_t capacity = 0; // units of a text buffer, its null included; 0 when unknown
};

template <typename A> ScanTarget MakeScanTarget(A&& target) {
    using T = std::remove_cvref_t<A>;
    if constexpr (std::is_array_v<T>) {
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char16_t>,
                      "an array target must be a char16_t buffer");
        return {ScanTarget::Kind::Text, target, 0, std::extent_v<T>};
    } else {
        static_assert(std::is_pointer_v<T>, "scan targets are pointers");
        using P = std::remove_pointer_t<T>;
        static_assert(!std::is_const_v<P>, "a scan target must be writable");
        if constexpr (std::is_same_v<P, char16_t>)
            return {ScanTarget::Kind::Text, target, 0, 0};
        else if constexpr (std::is_same_v<P, CString>)
            return {ScanTarget::Kind::String, target};
        else if constexpr (std::is_floating_point_v<P>) {
            static_assert(sizeof(P) == sizeof(float) || sizeof(P) == sizeof(double), "float or double");
            return {ScanTarget::Kind::Floating, target, sizeof(P)};
        } else {
            static_assert(std::is_integral_v<P> && !std::is_same_v<P, bool> && !std::is_same_v<P, char>,
                          "unsupported scan target");
            return {ScanTarget::Kind::Integer, target, sizeof(P)};
        }
    }
}

// The number of fields assigned, or EOF when the input ends before the first
// conversion.
int ScanArgs(std::u16string_view input, std::u16string_view format, std::span<const ScanTarget> targets);

template <typename... A> int Scan(std::u16string_view input, std::u16string_view format, A&&... targets) {
    const ScanTarget list[] = {MakeScanTarget(std::forward<A>(targets))..., ScanTarget{}};
    return ScanArgs(input, format, std::span<const ScanTarget>(list, sizeof...(A)));
}

} // namespace platform

template <typename... A> int _stscanf(const TCHAR* input, const TCHAR* format, A&&... targets) {
    if (!input || !format)
        return EOF;
    return platform::Scan(input, format, std::forward<A>(targets)...);
}

template <typename... A> int swscanf(const WCHAR* input, const WCHAR* format, A&&... targets) {
    return _stscanf(input, format, std::forward<A>(targets)...);
}
