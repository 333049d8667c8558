/*
 * Runs a scanf-style format over UTF-16 text and stores the fields through typed targets. ScanArgs
 * walks the format: blanks and literals are matched directly, while a '%' goes through
 * ParseDirective into a Directive that Scanner::Convert carries out. Convert takes the next
 * target, checks its kind and calls the converter for the type, which moves past a field only when
 * it succeeds. The first failure ends the scan, and fields stored before it keep their values.
 */
#include "platform/core/scan.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/chars.h"
#include "platform/core/number_text.h"

namespace platform {
namespace {

// The largest size_t, so that substr and min treat a missing width as unlimited without a special
// case.
constexpr size_t kNoWidth = std::numeric_limits<size_t>::max();

struct Directive {
    bool suppress = false;
    size_t width = kNoWidth;
    int bits = 32;
    char16_t type = 0;
};

// Parses the conversion after the '%' at f[pos]; returns the position after it.
size_t ParseDirective(std::u16string_view f, size_t pos, Directive& d) {
    // The caller has seen the '%' here. If the format ends early, type stays 0, which KindOf
    // answers with None.
    ++pos;
    if (pos < f.size() && f[pos] == u'*') {
        d.suppress = true;
        ++pos;
    }
    if (pos < f.size() && f[pos] >= u'1' && f[pos] <= u'9') {
        d.width = 0;
        for (; pos < f.size() && f[pos] >= u'0' && f[pos] <= u'9'; ++pos)
            d.width = std::min<size_t>(d.width * 10 + (f[pos] - u'0'), 1 << 20);
    }
    // The longer prefixes are tried first; otherwise "ll" would lose one 'l' and take the other as
    // the type.
    if (f.substr(pos, 3) == u"I64") {
        d.bits = 64;
        pos += 3;
    } else if (f.substr(pos, 2) == u"ll") {
        d.bits = 64;
        pos += 2;
    } else if (pos < f.size() && f[pos] == u'h') {
        d.bits = 16;
        ++pos;
    } else if (pos < f.size() && (f[pos] == u'l' || f[pos] == u'L')) {
        // A single 'l' is passed over and leaves 32 bits, the size of a long on the device.
        ++pos;
    }
    if (pos < f.size())
        d.type = f[pos++];
    return pos;
}

// Writing through unsigned types keeps the low bits, which are also the right pattern for a signed
// target of that size.
void StoreInteger(const ScanTarget& t, std::uint64_t v) {
    switch (t.size) {
    case 1:
        *static_cast<std::uint8_t*>(t.p) = static_cast<std::uint8_t>(v);
        break;
    case 2:
        *static_cast<std::uint16_t*>(t.p) = static_cast<std::uint16_t>(v);
        break;
    case 4:
        *static_cast<std::uint32_t*>(t.p) = static_cast<std::uint32_t>(v);
        break;
    default:
        *static_cast<std::uint64_t*>(t.p) = v;
        break;
    }
}

// The value read at the conversion's size, extended to 64 bits by the
// conversion's signedness.
std::uint64_t AtConversionSize(std::uint64_t v, const Directive& d) {
    // Returns early because shifting by 64 below would be undefined.
    if (d.bits >= 64)
        return v;
    std::uint64_t mask = (std::uint64_t{1} << d.bits) - 1;
    v &= mask;
    bool isSigned = d.type == u'd' || d.type == u'i';
    std::uint64_t sign = std::uint64_t{1} << (d.bits - 1);
    // For 65535, "%hd" finds the sign bit 0x8000 set and extends it to -1, while "%hu" keeps
    // 65535.
    return isSigned && (v & sign) ? v | ~mask : v;
}

enum class FieldKind { None, Integer, Floating, Chars, Word };

FieldKind KindOf(char16_t type) {
    switch (type) {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
        return FieldKind::Integer;
    case u'e':
    case u'E':
    case u'f':
    case u'g':
    case u'G':
        return FieldKind::Floating;
    case u'c':
        return FieldKind::Chars;
    case u's':
        return FieldKind::Word;
    default:
        return FieldKind::None;
    }
}

bool Fits(FieldKind kind, const ScanTarget& t) {
    switch (kind) {
    case FieldKind::Integer:
        return t.kind == ScanTarget::Kind::Integer;
    case FieldKind::Floating:
        return t.kind == ScanTarget::Kind::Floating;
    default:
        return t.kind == ScanTarget::Kind::Text || t.kind == ScanTarget::Kind::String;
    }
}

// Base 0 lets ReadInteger choose by prefix, so "%i" reads "0x1F" as 31 and "017" as 15.
int Base(char16_t type) {
    switch (type) {
    case u'i':
        return 0;
    case u'x':
    case u'X':
        return 16;
    case u'o':
        return 8;
    default:
        return 10;
    }
}

class Scanner {
public:
    Scanner(std::u16string_view input, std::span<const ScanTarget> targets)
        : m_in(input), m_targets(targets) {}

    // The scan's result once it stops at the end of the input.
    int AtEnd() const { return m_converted ? m_assigned : EOF; }
    int Assigned() const { return m_assigned; }
    bool AtInputEnd() const { return m_pos >= m_in.size(); }

    void SkipBlanks() {
        while (m_pos < m_in.size() && IsSpaceUnit(m_in[m_pos]))
            ++m_pos;
    }

    bool MatchLiteral(char16_t c) {
        if (m_pos >= m_in.size() || m_in[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    // Performs one conversion; false on a matching failure or a refused target.
    bool Convert(const Directive& d) {
        const ScanTarget* t = nullptr;
        // A suppressed field uses up no target and leaves t null, which tells the converters to
        // read and drop it. A missing or unfit target stops the scan before this conversion reads
        // input.
        if (!d.suppress) {
            t = m_next < m_targets.size() ? &m_targets[m_next++] : nullptr;
            if (!t || !Fits(KindOf(d.type), *t))
                return false;
        }
        bool ok = false;
        switch (KindOf(d.type)) {
        case FieldKind::Integer:
            ok = ConvertInteger(d, t);
            break;
        case FieldKind::Floating:
            ok = ConvertFloat(d, t);
            break;
        case FieldKind::Chars:
            ok = ConvertChars(d, t);
            break;
        default:
            ok = ConvertWord(d, t);
            break;
        }
        if (ok) {
            m_converted = true;
            if (t)
                ++m_assigned;
        }
        return ok;
    }

private:
    std::u16string_view Field(size_t width) const { return m_in.substr(m_pos, width); }

    bool ConvertInteger(const Directive& d, const ScanTarget* t) {
        // Blanks go first so that they do not count toward the width: "%3d" on "  12345" reads 123
        // and leaves "45".
        SkipBlanks();
        auto r = ReadInteger(Field(d.width), Base(d.type));
        if (!r)
            return false;
        m_pos += r->length;
        // The sign is applied modulo 2^64 before narrowing, so negative values wrap correctly at
        // the smaller size.
        if (t)
            StoreInteger(*t, AtConversionSize(r->Wrapped(), d));
        return true;
    }

    bool ConvertFloat(const Directive& d, const ScanTarget* t) {
        SkipBlanks();
        auto r = ReadDouble(Field(d.width));
        if (!r)
            return false;
        m_pos += r->length;
        if (t && t->size == sizeof(float))
            *static_cast<float*>(t->p) = static_cast<float>(r->value);
        else if (t)
            *static_cast<double*>(t->p) = r->value;
        return true;
    }

    // How many units a text target takes, 0 when it cannot be bounded.
    static size_t TextLimit(const Directive& d, const ScanTarget* t, size_t nullUnits) {
        if (!t || t->kind == ScanTarget::Kind::String)
            return d.width;
        if (t->capacity == 0)
            return d.width; // a bare pointer: trusted for the explicit width only
        // With nullUnits 1, an array of 8 takes at most 7 units and an array of 1 takes none.
        return t->capacity > nullUnits ? std::min(d.width, t->capacity - nullUnits) : 0;
    }

    void StoreText(const ScanTarget* t, std::u16string_view text, bool terminate) {
        if (!t)
            return;
        if (t->kind == ScanTarget::Kind::String) {
            *static_cast<CString*>(t->p) = CString(text);
            return;
        }
        // Copies without a bounds check; callers must have limited the text through TextLimit
        // first.
        char16_t* out = std::copy(text.begin(), text.end(), static_cast<char16_t*>(t->p));
        if (terminate)
            *out = u'\0';
    }

    bool ConvertChars(Directive d, const ScanTarget* t) {
        if (d.width == kNoWidth)
            d.width = 1;
        // All or nothing: too small a buffer or too little input fails without storing. Blanks are
        // ordinary characters here.
        if (TextLimit(d, t, 0) < d.width || m_in.size() - m_pos < d.width)
            return false;
        StoreText(t, Field(d.width), false);
        m_pos += d.width;
        return true;
    }

    bool ConvertWord(const Directive& d, const ScanTarget* t) {
        size_t limit = TextLimit(d, t, 1);
        // A bare pointer without a width has no bound and is refused; a CString or a skipped field
        // may be unlimited.
        if (limit == 0 || (limit == kNoWidth && t && t->kind == ScanTarget::Kind::Text))
            return false;
        SkipBlanks();
        size_t end = m_pos;
        // Stopping at the limit is no failure: "%s" into a char16_t[4] takes "abc" of "abcdef",
        // and the next directive continues at "def".
        while (end < m_in.size() && end - m_pos < limit && !IsSpaceUnit(m_in[end]))
            ++end;
        if (end == m_pos)
            return false;
        StoreText(t, m_in.substr(m_pos, end - m_pos), true);
        m_pos = end;
        return true;
    }

    std::u16string_view m_in;
    std::span<const ScanTarget> m_targets;
    size_t m_pos = 0;
    size_t m_next = 0;
    int m_assigned = 0;
    // Kept apart from m_assigned because skipped fields count too: "%*d %d" on "5" returns 0, not
    // EOF.
    bool m_converted = false;
};

} // namespace

int ScanArgs(std::u16string_view input, std::u16string_view format, std::span<const ScanTarget> targets) {
    Scanner in(input, targets);
    for (size_t pos = 0; pos < format.size();) {
        char16_t f = format[pos];
        // A blank in the format matches any run of blanks, even an empty one.
        if (IsSpaceUnit(f)) {
            in.SkipBlanks();
            ++pos;
            continue;
        }
        if (f == u'%' && format.substr(pos, 2) != u"%%") {
            Directive d;
            pos = ParseDirective(format, pos, d);
            if (KindOf(d.type) == FieldKind::None)
                return in.Assigned();
            if (d.type != u'c')
                in.SkipBlanks();
            // Tested before converting, so that input which runs out gives EOF if nothing was
            // converted yet, not a matching failure's 0.
            if (in.AtInputEnd())
                return in.AtEnd();
            if (!in.Convert(d))
                return in.Assigned();
            continue;
        }
        if (f == u'%') {
            in.SkipBlanks();
            // Moves to the second '%'; f still holds '%' for the match below, and the last
            // increment passes it.
            ++pos; // "%%" matches one '%'
        }
        if (in.AtInputEnd())
            return in.AtEnd();
        // "%d:%d" on "12;5" stores 12, fails here on the ':' and returns 1.
        if (!in.MatchLiteral(f))
            return in.Assigned();
        ++pos;
    }
    return in.Assigned();
}

} // namespace platform
