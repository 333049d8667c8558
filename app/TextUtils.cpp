/*
 * Searches, rewrites and converts UTF-16 strings for URLs, time stamps and file names. The two
 * searches return pointers into the caller's text, so a result lasts only as long as that buffer.
 * The converters build their result in a local and hand it over at the end. URL text passes
 * through UTF-8 bytes in both directions, since an escape stands for a byte, not a character.
 */
#include "app/TextUtils.h"

#include <string>
#include <string_view>

#include "platform/core/chars.h"
#include "platform/core/scan.h"
#include "platform/core/time.h"
#include "platform/core/utf8.h"

LPCTSTR FindText(LPCTSTR text, LPCTSTR pattern) {
    if (!pattern || !*pattern)
        return text;
    if (!text)
        return nullptr;
    const std::u16string_view haystack(text);
    const size_t at = haystack.find(pattern);
    return at == std::u16string_view::npos ? nullptr : text + at;
}

LPCTSTR FindNoCase(LPCTSTR text, LPCTSTR pattern) {
    if (!text || !pattern)
        return nullptr;
    for (LPCTSTR start = text;; ++start) {
        size_t i = 0;
        while (pattern[i] && start[i] && _totlower(start[i]) == _totlower(pattern[i]))
            ++i;
        // Tested before the end of the text, so a match that ends exactly at the null counts: "bc"
        // is found at offset 1 of "aBC". An empty pattern returns on the first pass.
        if (!pattern[i])
            return start;
        if (!start[i])
            return nullptr; // the rest of the text is shorter than the pattern
    }
}

void ReplaceAll(CString& string, LPCTSTR find, LPCTSTR replace) {
    if (!find || !*find)
        return;
    const std::u16string_view pattern(find);
    const std::u16string_view with(replace ? replace : u"");
    // Work is done on a copy and string is assigned last, so find and replace may point into
    // string's own buffer.
    std::u16string text = string.str();

    if (with.find(pattern) != std::u16string_view::npos) {
        // The search resumes behind the inserted text: "a" by "aa" turns "aba" into "aabaa".
        for (size_t at = text.find(pattern); at != std::u16string::npos;
             at = text.find(pattern, at + with.size()))
            text.replace(at, pattern.size(), with);
    } else {
        // No occurrence starts before the one just replaced, so a search
        // again from the start finds nothing before the replacement's reach.
        for (size_t at = text.find(pattern); at != std::u16string::npos;) {
            text.replace(at, pattern.size(), with);
            // A new occurrence can start up to pattern.size() - 1 units before the replacement.
            // Removing "ab" from "aabb" hits at 1 and leaves "ab"; stepping back to 0 finds that
            // one too, and the result is empty.
            at = text.find(pattern, at >= pattern.size() - 1 ? at - (pattern.size() - 1) : 0);
        }
    }
    string = CString(std::move(text));
}

CString UrlDecode(LPCTSTR text) {
    std::string bytes;
    for (LPCTSTR p = text; p && *p; ++p) {
        if (*p == u'+') {
            bytes += ' ';
        } else if (*p == u'%') {
            // p[1] is tested first, so p[2] is never read beyond the null.
            if (!p[1] || !p[2])
                break;
            // Read as the run-time library's "%x" reads: leading blanks, a sign
            // and "0x" are taken, and it stops at the first other character.
            int value = 0;
            if (platform::Scan(std::u16string_view(p + 1, 2), u"%x", &value) != 1 || value <= 0)
                break;
            bytes += static_cast<char>(value & 0xFF);
            p += 2;
        } else {
            bytes += static_cast<char>(*p & 0xFF);
        }
    }
    // Decoded only once all bytes are gathered, because one character may span several escapes:
    // "%C3%A9" is a single "é".
    return platform::FromUtf8(bytes);
}

CString UrlEncode(const CString& text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    CString encoded;
    // The byte is unsigned, so byte >> 4 stays within 0 to 15 as an index into kHex.
    for (unsigned char byte : platform::ToUtf8(text)) {
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded += static_cast<TCHAR>(byte);
        } else {
            encoded += u'%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

BOOL ParseUtcMinuteStamp(LPCTSTR text, FILETIME* time) {
    // The length is checked before the separators are indexed.
    if (!text || std::char_traits<TCHAR>::length(text) != 17 || text[4] != u'-' || text[7] != u'-' ||
        text[10] != u'T' || text[13] != u':' || text[16] != u'Z')
        return FALSE;
    const std::u16string_view stamp(text, 17);
    // Each field as "%d" reads it: leading zeros are fine, no digits is not.
    auto field = [&](size_t at, size_t width, WORD& out) {
        int value = 0;
        // The substring keeps the number from running into the next field, and the range check
        // keeps the cast to WORD lossless; a month of "-1" is refused here.
        if (platform::Scan(stamp.substr(at, width), u"%d", &value) != 1 || value < 0 || value > 0xFFFF)
            return false;
        out = static_cast<WORD>(value);
        return true;
    };
    SYSTEMTIME utc;
    if (!field(0, 4, utc.wYear) || !field(5, 2, utc.wMonth) || !field(8, 2, utc.wDay) ||
        !field(11, 2, utc.wHour) || !field(14, 2, utc.wMinute))
        return FALSE;
    FILETIME converted;
    if (!SystemTimeToFileTime(&utc, &converted))
        return FALSE;
    *time = converted;
    return TRUE;
}

namespace {

bool IsAllowedInFileName(TCHAR c) {
    // Surrogates lie above this bound, so pairs pass through whole.
    if (c > 0x80)
        return true;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return std::u16string_view(u" `~!@#$%^&()-_=+[]{}';.,").find(c) != std::u16string_view::npos;
}

} // namespace

CString SafeFileName(const CString& text) {
    std::u16string name = text.str();
    for (char16_t& c : name)
        if (!IsAllowedInFileName(c))
            c = u'_';
    // A file system drops trailing dots and spaces, or keeps them, as it
    // likes; ".", ".." and "" would name no file of their own.
    name.erase(name.find_last_not_of(u". ") + 1);
    // For a name of only dots and spaces the search gives npos, and npos + 1 wraps to 0, so
    // everything was erased: ".." ends as "_".
    if (name.empty())
        name = u"_";

    const size_t dot = name.rfind(u'.');
    // Checked after the trimming, so "a.vd. " is caught as well and becomes "a.vdx".
    if (dot != std::u16string::npos && CString(name.substr(dot)).CompareNoCase(u".vd") == 0)
        name += u'x';
    // The last 4 units keep a short extension such as ".mp3", or the ".vdx" made above; a cut name
    // has 204 units.
    if (name.size() > 210)
        name = name.substr(0, 200) + name.substr(name.size() - 4);
    return CString(std::move(name));
}
