/*
 * Orders two UTF-16 texts in at most two passes. CompareString checks its arguments, folds both
 * texts with case ignored and lets the first differing code unit decide; when they tie and case
 * matters, it folds again with case kept and looks for the first difference. FoldForComparison
 * walks the text through the width, kana and case helpers, and a voiced mark can use up a second
 * input unit on the way. lstrcmp and lstrcmpi wrap CompareString and shift its result to -1, 0 or
 * 1.
 */
#include "platform/core/compare.h"

#include <algorithm>

#include "platform/core/chars.h"

namespace platform {
namespace {

// Half-width katakana and punctuation, U+FF61 to U+FF9F, as full-width forms.
constexpr char16_t kFullWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
constexpr char16_t kHalfWidthVoiced = 0xFF9E;
constexpr char16_t kHalfWidthSemiVoiced = 0xFF9F;

// Full-width signs U+FFE0 to U+FFE6 as their ordinary forms.
constexpr char16_t kOrdinarySigns[] = {0x00A2, 0x00A3, 0x00AC, 0x00AF, 0x00A6, 0x00A5, 0x20A9};

// The range from U+30AB also covers kana that are already voiced, so k must come from
// kFullWidthKana, which holds none. U+30C3, the small TSU, lies in that range but takes no mark.
// From U+30CF to U+30DB the kana stand in threes (plain, voiced, semi-voiced), hence the test for
// every third one.
bool TakesVoicedMark(char16_t k) {
    return (k >= 0x30AB && k <= 0x30C8 && k != 0x30C3) || k == 0x30A6 || k == 0x30EF || k == 0x30F2 ||
           (k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0);
}

// The full-width katakana with its voiced mark, or 0 when there is none.
char16_t Voiced(char16_t k) {
    if (!TakesVoicedMark(k))
        return 0;
    // The voiced form is normally the next code point, as U+30AB to U+30AC. These three have an
    // unrelated kana there, so their voiced forms are spelled out.
    switch (k) {
    case 0x30A6:
        return 0x30F4; // U
    case 0x30EF:
        return 0x30F7; // WA
    case 0x30F2:
        return 0x30FA; // WO
    default:
        return static_cast<char16_t>(k + 1);
    }
}

char16_t SemiVoiced(char16_t k) {
    return k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0 ? static_cast<char16_t>(k + 2) : 0;
}

// Folds width at text[i], which may take a following voiced mark with it.
char16_t FoldWidth(std::u16string_view text, size_t& i) {
    char16_t c = text[i];
    if (c >= 0xFF01 && c <= 0xFF5E)
        return static_cast<char16_t>(c - 0xFF01 + 0x21);
    if (c == 0x3000)
        return u' ';
    if (c >= 0xFFE0 && c <= 0xFFE6)
        return kOrdinarySigns[c - 0xFFE0];
    if (c < 0xFF61 || c > 0xFF9F)
        return c;
    // U+FF76 is entry 21, U+30AB; with U+FF9E after it, the pair folds to the single unit U+30AC.
    char16_t full = kFullWidthKana[c - 0xFF61];
    if (i + 1 < text.size()) {
        char16_t mark = text[i + 1];
        char16_t combined = mark == kHalfWidthVoiced       ? Voiced(full)
                            : mark == kHalfWidthSemiVoiced ? SemiVoiced(full)
                                                           : 0;
        if (combined) {
            // Steps onto the mark so that the caller's own increment passes it; otherwise it would
            // be output again as a separate sign.
            ++i;
            return combined;
        }
    }
    return full;
}

char16_t FoldKana(char16_t c) {
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
        return static_cast<char16_t>(c + 0x60);
    return c;
}

// Going through upper case first merges letters that share a capital but have different lower-case
// forms.
char16_t FoldCase(char16_t c) { return ToLowerUnit(ToUpperUnit(c)); }

int Ordered(int difference) {
    return difference < 0 ? CSTR_LESS_THAN : difference > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

std::u16string_view Text(LPCTSTR s, int length) {
    return length < 0 ? std::u16string_view(s) : std::u16string_view(s, static_cast<size_t>(length));
}

} // namespace

std::u16string FoldForComparison(std::u16string_view text, DWORD flags) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = flags & NORM_IGNOREWIDTH ? FoldWidth(text, i) : text[i];
        if (flags & NORM_IGNOREKANATYPE)
            c = FoldKana(c);
        if (flags & NORM_IGNORECASE)
            c = FoldCase(c);
        out += c;
    }
    return out;
}

} // namespace platform

int CompareString(LCID, DWORD flags, LPCTSTR a, int aLength, LPCTSTR b, int bLength) {
    if (!a || !b || aLength < -1 || bLength < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & ~(NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | SORT_STRINGSORT)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // Case is ignored here whatever the flags say, so that "B" against "a" is settled by the
    // letters and not by their case.
    std::u16string x = platform::FoldForComparison(platform::Text(a, aLength), flags | NORM_IGNORECASE);
    std::u16string y = platform::FoldForComparison(platform::Text(b, bLength), flags | NORM_IGNORECASE);
    if (int order = x.compare(y); order != 0 || (flags & NORM_IGNORECASE))
        return platform::Ordered(order);
    // Only case tells them apart: the first lower-case letter where they differ sorts first.
    x = platform::FoldForComparison(platform::Text(a, aLength), flags);
    y = platform::FoldForComparison(platform::Text(b, bLength), flags);
    // Case folding maps one unit to one unit, so texts that tied in the first pass have equal
    // lengths here and neither end is overrun.
    auto [p, q] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    if (p == x.end())
        return CSTR_EQUAL;
    bool firstIsLower = platform::ToLowerUnit(*p) == *p;
    return firstIsLower ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

// Null becomes an empty text, which keeps CompareString from failing with 0; less 2, that would
// read as "less than".
int lstrcmp(LPCTSTR a, LPCTSTR b) {
    return CompareString(LOCALE_USER_DEFAULT, 0, a ? a : u"", -1, b ? b : u"", -1) - 2;
}

int lstrcmpi(LPCTSTR a, LPCTSTR b) {
    return CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a ? a : u"", -1, b ? b : u"", -1) - 2;
}
