/*
 * Expands printf-style text into UTF-16 from arguments that carry their own types. FormatArgs
 * copies literal text and has ParseConversion read each conversion; AppendConversion then takes
 * arguments through a shared index, checks that the value's kind fits and hands it to the appender
 * for its type. The appenders build a body, with a sign or base prefix where needed, and leave the
 * width to AppendPadded. FormatsAreCompatible uses the same parser but compares only the kinds of
 * argument read, so AppendSlots and AppendConversion must agree on what a conversion consumes.
 */
#include "platform/core/format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/codepage.h"

namespace platform {
namespace {

// Widths and precisions beyond this are clamped, so that a text from outside
// cannot make one conversion allocate without bound.
constexpr int kMaxFieldWidth = 1 << 16;

enum class Star { None, Value, FromArgument };

// One parsed "%..." conversion.
struct Conversion {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    Star widthFrom = Star::None;
    int width = 0;
    Star precisionFrom = Star::None;
    // -1 means no precision, which differs from 0: "%.0d" prints nothing for the value 0, while
    // "%d" prints "0".
    int precision = -1;
    int intBits = 32;         // integer size the conversion reads
    bool wideChar = true;     // %s and %c: UTF-16 (true) or 8-bit (false)
    char16_t type = 0;        // 0 when the text ended inside the conversion
    std::u16string_view text; // the whole conversion, "%" included
};

// Characters count as integers, since %c reads an integer argument, so AppendConversion has to
// test for them first.
bool IsIntegerType(char16_t t) {
    return t == u'd' || t == u'i' || t == u'u' || t == u'x' || t == u'X' || t == u'o' || t == u'c' ||
           t == u'C';
}
bool IsFloatType(char16_t t) {
    return t == u'f' || t == u'e' || t == u'E' || t == u'g' || t == u'G' || t == u'a' || t == u'A';
}
// %n is listed so that it gets the marker and fails the compatibility check; an unknown type would
// be echoed instead.
bool IsKnownType(char16_t t) {
    return IsIntegerType(t) || IsFloatType(t) || t == u's' || t == u'S' || t == u'p' || t == u'n';
}

int ParseNumber(std::u16string_view f, size_t& pos) {
    int n = 0;
    while (pos < f.size() && f[pos] >= u'0' && f[pos] <= u'9') {
        // Clamping at each digit keeps n at 65536 or less, so the multiplication cannot overflow
        // however many digits follow.
        n = std::min(n * 10 + (f[pos] - u'0'), kMaxFieldWidth);
        ++pos;
    }
    return n;
}

// Parses the conversion starting at f[start] == '%' and returns the position
// after it.
size_t ParseConversion(std::u16string_view f, size_t start, Conversion& c) {
    size_t pos = start + 1;
    // Flags may come in any order. A '0' here is a flag, which is why a width has to start with 1
    // to 9: "%05d" gives zero = true and width 5.
    for (; pos < f.size(); ++pos) {
        char16_t ch = f[pos];
        if (ch == u'-')
            c.left = true;
        else if (ch == u'+')
            c.plus = true;
        else if (ch == u' ')
            c.space = true;
        else if (ch == u'#')
            c.alt = true;
        else if (ch == u'0')
            c.zero = true;
        else
            break;
    }
    if (pos < f.size() && f[pos] == u'*') {
        c.widthFrom = Star::FromArgument;
        ++pos;
    } else if (pos < f.size() && f[pos] >= u'1' && f[pos] <= u'9') {
        c.widthFrom = Star::Value;
        c.width = ParseNumber(f, pos);
    }
    if (pos < f.size() && f[pos] == u'.') {
        ++pos;
        if (pos < f.size() && f[pos] == u'*') {
            c.precisionFrom = Star::FromArgument;
            ++pos;
        } else {
            c.precisionFrom = Star::Value;
            c.precision = ParseNumber(f, pos);
        }
    }
    // Size prefixes. 'l' keeps integers at 32 bits (the device's long) and
    // makes %c and %s wide; 'h' makes them 8-bit.
    bool sizeGiven = false;
    // The longer prefixes are tested before the single letters, or "I64" would be read as a lone
    // 'I' with '6' as the type.
    if (f.substr(pos, 3) == u"I64") {
        c.intBits = 64;
        pos += 3;
    } else if (f.substr(pos, 3) == u"I32") {
        pos += 3;
    } else if (f.substr(pos, 2) == u"ll") {
        c.intBits = 64;
        pos += 2;
    } else if (f.substr(pos, 2) == u"hh") {
        c.intBits = 8;
        c.wideChar = false;
        sizeGiven = true;
        pos += 2;
    } else if (pos < f.size()) {
        switch (f[pos]) {
        case u'h':
            c.intBits = 16;
            c.wideChar = false;
            sizeGiven = true;
            ++pos;
            break;
        case u'l':
        case u'w':
            sizeGiven = true;
            ++pos;
            break;
        case u'I': // pointer-sized: 32 bits on the device
        case u'L':
            ++pos;
            break;
        default:
            break;
        }
    }
    // Text that ends before the type leaves type at 0, which IsKnownType rejects, so FormatArgs
    // prints the fragment as written.
    if (pos < f.size()) {
        c.type = f[pos++];
        if (!sizeGiven && (c.type == u'S' || c.type == u'C'))
            c.wideChar = false;
    }
    c.text = f.substr(start, pos - start);
    return pos;
}

// The kinds of argument slots a conversion reads, for the compatibility check.
enum class Slot { Int32, Int64, Double, WideString, NarrowString, Pointer, Count };

// Records slots in the order AppendConversion takes them: '*' width, '*' precision, then the
// value. Unknown types add nothing because FormatArgs reads no argument for them. Integers of 8,
// 16 and 32 bits share one slot, so "%hd" matches "%d".
void AppendSlots(const Conversion& c, std::vector<Slot>& out) {
    if (!IsKnownType(c.type))
        return;
    if (c.widthFrom == Star::FromArgument)
        out.push_back(Slot::Int32);
    if (c.precisionFrom == Star::FromArgument)
        out.push_back(Slot::Int32);
    if (IsIntegerType(c.type))
        out.push_back(c.intBits == 64 ? Slot::Int64 : Slot::Int32);
    else if (IsFloatType(c.type))
        out.push_back(Slot::Double);
    else if (c.type == u's' || c.type == u'S')
        out.push_back(c.wideChar ? Slot::WideString : Slot::NarrowString);
    else if (c.type == u'p')
        out.push_back(Slot::Pointer);
    else
        out.push_back(Slot::Count);
}

std::vector<Slot> SlotsOf(std::u16string_view f) {
    std::vector<Slot> slots;
    for (size_t pos = 0; pos < f.size();) {
        if (f[pos] != u'%') {
            ++pos;
            continue;
        }
        if (f.substr(pos, 2) == u"%%") {
            pos += 2;
            continue;
        }
        Conversion c;
        pos = ParseConversion(f, pos, c);
        AppendSlots(c, slots);
    }
    return slots;
}

void AppendAscii(std::u16string& out, std::string_view s) {
    for (char ch : s)
        out += static_cast<char16_t>(static_cast<unsigned char>(ch));
}

// Pads a converted field to the width. Zero padding goes after the sign or
// the "0x" prefix, as the device's printf does.
void AppendPadded(std::u16string& out, const Conversion& c, std::u16string_view prefix,
                  std::u16string_view body, bool zeroPad) {
    size_t len = prefix.size() + body.size();
    // The sizes are unsigned, so the comparison has to come before the subtraction: a field longer
    // than its width gets no fill and is not cut.
    size_t fill = c.width > 0 && static_cast<size_t>(c.width) > len ? c.width - len : 0;
    if (c.left) {
        out.append(prefix).append(body).append(fill, u' ');
    } else if (zeroPad) {
        out.append(prefix).append(fill, u'0').append(body);
    } else {
        out.append(fill, u' ').append(prefix).append(body);
    }
}

bool IsInteger(const FormatArg& a) {
    return a.kind == FormatArg::Kind::Int || a.kind == FormatArg::Kind::UInt;
}

// The argument's bits as the conversion reads them: truncated to the
// conversion's size, as the device's varargs would.
std::uint64_t IntegerBits(const FormatArg& a, int bits) {
    // A signed argument was widened with its sign, so masking gives its two's complement pattern:
    // an int of -1 read by %u is 0xFFFFFFFF. 64 bits skip the mask, since a shift by 64 would be
    // undefined.
    std::uint64_t v = a.kind == FormatArg::Kind::Int ? static_cast<std::uint64_t>(a.i) : a.u;
    return bits >= 64 ? v : v & ((std::uint64_t{1} << bits) - 1);
}

std::int64_t SignExtend(std::uint64_t v, int bits) {
    if (bits >= 64)
        return static_cast<std::int64_t>(v);
    // Flipping the sign bit and subtracting it carries it into the upper bits: 0xC8 at 8 bits
    // becomes 0x48, and minus 0x80 that is -56.
    std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

void AppendInteger(std::u16string& out, const Conversion& c, const FormatArg& a) {
    std::uint64_t bits = IntegerBits(a, c.intBits);
    std::u16string prefix;
    std::uint64_t magnitude = bits;
    if (c.type == u'd' || c.type == u'i') {
        std::int64_t v = SignExtend(bits, c.intBits);
        // Negating as unsigned gives the right magnitude even for the lowest 64-bit value, which
        // has no positive counterpart.
        magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        if (v < 0)
            prefix = u"-";
        else if (c.plus)
            prefix = u"+";
        else if (c.space)
            prefix = u" ";
    }
    unsigned base = c.type == u'o' ? 8 : (c.type == u'x' || c.type == u'X') ? 16 : 10;
    const char* digitSet = c.type == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string digits;
    // Digits are collected lowest first and reversed below, so zeros appended in between end up in
    // front. The value 0 yields no digits here; the default minimum of 1 supplies its "0".
    for (std::uint64_t m = magnitude; m != 0; m /= base)
        digits += static_cast<char16_t>(digitSet[m % base]);
    int minDigits = c.precision >= 0 ? c.precision : 1;
    while (digits.size() < static_cast<size_t>(minDigits))
        digits += u'0';
    // '#' with octal adds a leading zero only where the precision has not: 8 prints as "010" with
    // "%#o" and as "0010" with "%#.4o".
    if (c.alt && base == 8 && (digits.empty() || digits.back() != u'0'))
        digits += u'0';
    std::reverse(digits.begin(), digits.end());
    // This overwrites no sign, since only %d and %i set one.
    if (c.alt && base == 16 && magnitude != 0)
        prefix = c.type == u'X' ? u"0X" : u"0x";
    // A precision turns zero padding off: "%08.3d" prints 5 as five spaces and "005".
    AppendPadded(out, c, prefix, digits, c.zero && !c.left && c.precision < 0);
}

// 8-bit text is in the ANSI code page.
std::u16string FromNarrow(std::string_view bytes) {
    return DecodeCodePage(CP_ACP, bytes, false).value_or(u"");
}

// An 8-bit argument is a byte of 8-bit text whatever the conversion says, so
// a signed char above 0x7F does not print as U+FFxx.
void AppendCharacter(std::u16string& out, const Conversion& c, const FormatArg& a) {
    std::u16string text;
    if (c.wideChar && a.bits > 8) {
        text = static_cast<char16_t>(IntegerBits(a, 16));
    } else {
        char byte = static_cast<char>(IntegerBits(a, 8));
        text = FromNarrow(std::string_view(&byte, 1));
    }
    AppendPadded(out, c, u"", text, false);
}

// The device writes exponents with at least three digits ("1.5e+003").
void WidenExponent(std::string& s) {
    size_t e = s.find_first_of("eE");
    // Text without a signed exponent, such as "inf" or "2.50", is left alone. In "1.5e+03" the
    // digits start two places after the 'e'; there are two, so one zero is inserted before them.
    if (e == std::string::npos || e + 1 >= s.size() || (s[e + 1] != '+' && s[e + 1] != '-'))
        return;
    size_t digits = s.size() - (e + 2);
    if (digits < 3)
        s.insert(e + 2, 3 - digits, '0');
}

void AppendFloat(std::u16string& out, const Conversion& c, double v) {
    // Width and '0' are kept out of the host's format because the exponent may still grow;
    // AppendPadded applies them to the final text.
    std::string spec = "%";
    if (c.plus)
        spec += '+';
    if (c.space)
        spec += ' ';
    if (c.alt)
        spec += '#';
    if (c.precision >= 0)
        spec += "." + std::to_string(c.precision);
    spec += static_cast<char>(c.type);
    int n = std::snprintf(nullptr, 0, spec.c_str(), v);
    std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec.c_str(), v);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    // Infinity and NaN give NaN when subtracted from themselves and so fail this test; they are
    // padded with spaces only.
    bool finite = v - v == 0;
    if (finite && c.type != u'a' && c.type != u'A')
        WidenExponent(text);
    std::u16string prefix, body;
    // The sign is split off so that zeros go after it: "%06.1f" prints -2.5 as "-002.5".
    size_t signLength = !text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
    AppendAscii(prefix, std::string_view(text).substr(0, signLength));
    AppendAscii(body, std::string_view(text).substr(signLength));
    AppendPadded(out, c, prefix, body, c.zero && !c.left && finite);
}

void AppendString(std::u16string& out, const Conversion& c, const FormatArg& a) {
    // The precision bounds how much is read, not just what is printed, so a string with at least
    // that many units needs no terminator. For 8-bit text it counts bytes before decoding.
    size_t limit = c.precision >= 0 ? static_cast<size_t>(c.precision) : std::u16string_view::npos;
    std::u16string text;
    if (a.kind == FormatArg::Kind::WideString && a.ws) {
        size_t n = 0;
        while (n < limit && a.ws[n])
            ++n;
        text.assign(a.ws, n);
    } else if (a.kind == FormatArg::Kind::NarrowString && a.ns) {
        size_t n = 0;
        while (n < limit && a.ns[n])
            ++n;
        text = FromNarrow(std::string_view(a.ns, n));
    } else {
        // ArgumentFits has already matched the kind, so only a null pointer gets here. The
        // precision applies to it too: "%.3s" gives "(nu".
        text = std::u16string(u"(null)").substr(0, limit);
    }
    AppendPadded(out, c, u"", text, false);
}

void AppendPointer(std::u16string& out, const Conversion& c, const void* p) {
    char buf[2 * sizeof(void*) + 1];
    std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    std::u16string body;
    AppendAscii(body, buf);
    AppendPadded(out, c, u"", body, false);
}

// Integers fit whatever their size or sign, but nothing is converted between kinds: an int is
// refused for %f, and a UTF-16 string for %S.
bool ArgumentFits(const Conversion& c, const FormatArg& a) {
    using K = FormatArg::Kind;
    if (IsIntegerType(c.type))
        return IsInteger(a);
    if (IsFloatType(c.type))
        return a.kind == K::Double;
    if (c.type == u's' || c.type == u'S')
        return a.kind == (c.wideChar ? K::WideString : K::NarrowString);
    if (c.type == u'p')
        return a.kind == K::Pointer || a.kind == K::WideString || a.kind == K::NarrowString;
    return false;
}

// Takes the next argument, or nullptr when there is none.
const FormatArg* Next(std::span<const FormatArg> args, size_t& index) {
    return index < args.size() ? &args[index++] : (++index, nullptr);
}

// Reads a '*' width or precision; false when the argument is not an integer.
bool TakeStar(std::span<const FormatArg> args, size_t& index, int& value) {
    const FormatArg* a = Next(args, index);
    if (!a || !IsInteger(*a))
        return false;
    // The low 32 bits are read as signed, so an unsigned 0xFFFFFFFB is -5. The symmetric clamp
    // lets AppendConversion negate a negative width without overflow.
    std::int64_t v = SignExtend(IntegerBits(*a, 32), 32);
    value = static_cast<int>(std::clamp<std::int64_t>(v, -kMaxFieldWidth, kMaxFieldWidth));
    return true;
}

void AppendConversion(std::u16string& out, Conversion c, std::span<const FormatArg> args, size_t& index) {
    bool ok = true;
    if (c.widthFrom == Star::FromArgument) {
        // A '*' argument and the value after it are used up even when one does not fit, so a
        // mismatch does not shift the arguments of later conversions. A negative width means
        // left-aligned: -5 acts like "%-5".
        ok = TakeStar(args, index, c.width);
        if (c.width < 0) {
            c.left = true;
            c.width = -c.width;
        }
    }
    if (c.precisionFrom == Star::FromArgument && !TakeStar(args, index, c.precision))
        ok = false;
    if (c.precision < 0)
        c.precision = -1; // a negative '*' precision counts as none
    const FormatArg* a = Next(args, index);
    // The marker stands for the whole field and is not padded to the width.
    if (!ok || !a || c.type == u'n' || !ArgumentFits(c, *a)) {
        out += kFormatMismatch;
        return;
    }
    if (c.type == u'c' || c.type == u'C')
        AppendCharacter(out, c, *a);
    else if (IsIntegerType(c.type))
        AppendInteger(out, c, *a);
    else if (IsFloatType(c.type))
        AppendFloat(out, c, a->d);
    else if (c.type == u'p')
        AppendPointer(out, c, a->p);
    else
        AppendString(out, c, *a);
}

} // namespace

std::u16string FormatArgs(std::u16string_view format, std::span<const FormatArg> args) {
    std::u16string out;
    size_t index = 0;
    for (size_t pos = 0; pos < format.size();) {
        size_t percent = format.find(u'%', pos);
        if (percent == std::u16string_view::npos) {
            out.append(format.substr(pos));
            break;
        }
        out.append(format.substr(pos, percent - pos));
        // This has to come before parsing, which would take the second '%' as an unknown type and
        // echo both.
        if (format.substr(percent, 2) == u"%%") {
            out += u'%';
            pos = percent + 2;
            continue;
        }
        Conversion c;
        // The returned position is past the '%' at least, so the loop advances even for a lone '%'
        // at the end of the text.
        pos = ParseConversion(format, percent, c);
        if (IsKnownType(c.type))
            AppendConversion(out, c, args, index);
        else
            out.append(c.text); // not a conversion: shown as written, reads nothing
    }
    return out;
}

// Both formats must read the same slots in the same order. Wording, flags, fixed widths and number
// base may differ, so "%d" may become "%08x" but not "%*d" or "%s". A candidate with %n fails even
// if built_in has one too.
bool FormatsAreCompatible(std::u16string_view built_in, std::u16string_view candidate) {
    std::vector<Slot> theirs = SlotsOf(candidate);
    if (std::find(theirs.begin(), theirs.end(), Slot::Count) != theirs.end())
        return false;
    return theirs == SlotsOf(built_in);
}

} // namespace platform
