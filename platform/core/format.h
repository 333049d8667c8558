// Type-safe printf-style formatting with the device's conventions.
//
// The arguments are captured with their types, so a conversion that does not
// match its argument (or has none) prints a fixed marker instead of reading
// memory, and "%n" is never honoured. A text from outside (a skin) can re-word a
// message but can never read or write memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

struct FormatArg {
    enum class Kind { Int, UInt, Double, WideString, NarrowString, Pointer };
    Kind kind;
    int bits = 32; // width of an integer argument: 8, 16, 32 or 64
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
        const char16_t* ws;
        const char* ns;
        const void* p;
    };

    template <typename T>
    requires(std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, bool>) FormatArg(T v)
        : kind(Kind::Int), bits(sizeof(T) * 8), i(v) {}
    template <typename T>
    requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool> &&
             !std::is_same_v<T, char16_t>) FormatArg(T v)
        : kind(Kind::UInt), bits(sizeof(T) * 8), u(v) {}
    FormatArg(bool v) : kind(Kind::Int), bits(32), i(v ? 1 : 0) {}
    FormatArg(char16_t v) : kind(Kind::UInt), bits(16), u(v) {}
    FormatArg(double v) : kind(Kind::Double), d(v) {}
    FormatArg(float v) : kind(Kind::Double), d(v) {}
    FormatArg(const char16_t* v) : kind(Kind::WideString), ws(v) {}
    FormatArg(char16_t* v) : kind(Kind::WideString), ws(v) {}
    FormatArg(const char* v) : kind(Kind::NarrowString), ns(v) {}
    FormatArg(char* v) : kind(Kind::NarrowString), ns(v) {}
    FormatArg(std::nullptr_t) : kind(Kind::Pointer), bits(sizeof(void*) * 8), p(nullptr) {}
    FormatArg(const std::u16string& v) : kind(Kind::WideString), ws(v.c_str()) {}
    FormatArg(const std::string& v) : kind(Kind::NarrowString), ns(v.c_str()) {}
    template <typename T>
    requires(std::is_enum_v<T>) FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    template <typename T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t>)
        FormatArg(T* v)
        : kind(Kind::Pointer), bits(sizeof(void*) * 8), p(v) {}
};

// Formats with the device's printf conventions: %s is a UTF-16 string, %S an
// 8-bit one in the ANSI code page, %c, %d %i %u %x %X %o, %l (32-bit), %h, %I64d %I64u %I64x, %ll,
// %f %lf %e %g, %p, widths, precisions, flags and '*'. A mismatched or missing
// argument prints the marker below.
std::u16string FormatArgs(std::u16string_view format, std::span<const FormatArg> args);

// What a conversion without a fitting argument prints.
inline constexpr std::u16string_view kFormatMismatch = u"<?>";

// How many arguments a format reads, and of which kinds, so a re-worded text
// can be checked against the built-in one before use.
bool FormatsAreCompatible(std::u16string_view built_in, std::u16string_view candidate);

template <typename... Args> std::u16string Format(std::u16string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatArgs(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

} // namespace platform
