// Hexadecimal, base32 and URN texts of 20-byte hashes.
#include <cstring>

#include "bittorrent/SHA1.h"

namespace {

constexpr int kHashBytes = 20;
constexpr int kBase32Chars = 32;
constexpr TCHAR kUrnPrefix[] = u"urn:sha1:";

// Gives 0 to 25 for letters of either case and 26 to 31 for '2' to '7'; other characters, among
// them '0', '1', '8' and '9', give -1.
int Base32Value(TCHAR c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    if (c >= u'2' && c <= u'7')
        return c - u'2' + 26;
    return -1;
}

bool StartsWithNoCase(const CString& text, const TCHAR* prefix) {
    const int n = static_cast<int>(std::char_traits<TCHAR>::length(prefix));
    return text.GetLength() >= n && text.Left(n).CompareNoCase(prefix) == 0;
}

} // namespace

CString HashToHex(const BYTE* hash, BOOL urn) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    CString text = urn ? kUrnPrefix : u"";
    for (int i = 0; i < kHashBytes; ++i) {
        text += digits[hash[i] >> 4];
        text += digits[hash[i] & 15];
    }
    return text;
}

CString HashToBase32(const BYTE* hash, BOOL urn) {
    static constexpr char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    CString text = urn ? kUrnPrefix : u"";
    // 160 bits make exactly 32 groups of five, most significant bit first.
    unsigned bits = 0;
    int held = 0;
    for (int i = 0; i < kHashBytes; ++i) {
        // Old bits are pushed out at the top without a mask: they were already written, and at
        // most 4 unwritten bits are carried into a new byte.
        bits = (bits << 8) | hash[i];
        held += 8;
        // Runs once or twice per byte. For bytes FF 00, the first gives 31 ('7') and leaves 3
        // bits; the second makes 11 held bits, which give 28 ('4') and 0 ('A') and leave 1.
        while (held >= 5) {
            held -= 5;
            text += alphabet[(bits >> held) & 31];
        }
    }
    return text;
}

BOOL HashFromBase32(LPCTSTR text, BYTE* hash) {
    if (!text)
        return FALSE;
    const CString head = CString(text).Left(kBase32Chars);
    // 'A' has the value 0, so 32 of them in either case spell the all-zero hash. Anything after
    // the 32nd character was cut off above and is not looked at.
    if (head.GetLength() < kBase32Chars || head.CompareNoCase(CString(u'A', kBase32Chars)) == 0)
        return FALSE;

    // Decoded into a local array first, so a bad character halfway leaves the caller's hash
    // untouched.
    BYTE out[kHashBytes];
    unsigned bits = 0;
    int held = 0, n = 0;
    for (int i = 0; i < kBase32Chars; ++i) {
        const int v = Base32Value(head[i]);
        if (v < 0)
            return FALSE;
        bits = (bits << 5) | static_cast<unsigned>(v);
        held += 5;
        // A byte is ready once 8 bits are held: "74" gives 31 and 28, ten bits 1111111100, so FF
        // is written and 2 bits stay. 32 characters of 5 bits fill the 20 bytes exactly, with none
        // left over.
        if (held >= 8) {
            held -= 8;
            out[n++] = static_cast<BYTE>(bits >> held);
        }
    }
    std::memcpy(hash, out, kHashBytes);
    return TRUE;
}

BOOL HashFromUrn(LPCTSTR text, BYTE* hash) {
    if (!text)
        return FALSE;
    struct Form {
        const TCHAR* prefix;
        int minLength;
    };
    // The minimum is the prefix plus what must follow it: 32 characters for a SHA-1 (9 + 32 = 41),
    // and 72 for a bitprint (13 + 72 = 85), which has a dot and a 39-character Tiger tree hash
    // after the SHA-1.
    static constexpr Form forms[] = {
        {u"urn:sha1:", 41}, {u"sha1:", 37}, {u"urn:bitprint:", 85}, {u"bitprint:", 81}};
    const CString urn(text);
    for (const Form& form : forms) {
        if (!StartsWithNoCase(urn, form.prefix))
            continue;
        // No prefix here begins another, so the first match settles the form and a text that is
        // too short fails without trying the rest.
        if (urn.GetLength() < form.minLength)
            return FALSE;
        return HashFromBase32(text + std::char_traits<TCHAR>::length(form.prefix), hash);
    }
    return FALSE;
}

BOOL IsNullHash(const BYTE* hash) {
    for (int i = 0; i < kHashBytes; ++i)
        if (hash[i])
            return FALSE;
    return TRUE;
}
