/*
 * Expands message texts with numbered inserts in two dialects. FormatInserts turns each insert
 * into a printf conversion and runs it through FormatArgs on the arguments from that number on;
 * FormatMessageArgs adds flag checks, buffer handling and last-error codes around it.
 * AfxFormatStrings is separate and simpler: it puts plain strings in place of one-digit inserts
 * and knows no escapes or conversions.
 */
#include "platform/core/format_message.h"

#include <algorithm>
#include <cstring>

#include "platform/core/localmem.h"

namespace platform {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads the insert number at text[pos] (one or two digits, not 0).
int InsertNumber(std::u16string_view text, size_t& pos) {
    // The caller has already seen a non-zero digit at pos. At most two digits are taken, so "%123"
    // is insert 12 followed by the text "3".
    int n = text[pos++] - u'0';
    if (pos < text.size() && IsDigit(text[pos]))
        n = n * 10 + (text[pos++] - u'0');
    return n;
}

// What "%" and the character after it stand for; other pairs stay as written.
std::u16string Escape(char16_t e) {
    switch (e) {
    case u'n':
        return u"\r\n";
    case u'r':
        return u"\r";
    case u't':
        return u"\t";
    case u'%':
    case u'!':
    case u'.':
    case u' ':
        return std::u16string(1, e);
    default:
        return std::u16string{u'%', e};
    }
}

} // namespace

std::optional<std::u16string> FormatInserts(std::u16string_view text, std::span<const FormatArg> args) {
    std::u16string out;
    for (size_t pos = 0; pos < text.size();) {
        char16_t c = text[pos++];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (pos >= text.size()) {
            out += u'%';
            break;
        }
        char16_t e = text[pos];
        if (e == u'0')
            break;
        if (!IsDigit(e)) {
            out += Escape(e);
            ++pos;
            continue;
        }
        size_t n = static_cast<size_t>(InsertNumber(text, pos));
        // n is at least 1, as '0' was handled above, so n - 1 below cannot wrap.
        if (n > args.size())
            return std::nullopt;
        std::u16string conversion = u"%s";
        // A '!' right after the number always opens a conversion, and one left unclosed fails the
        // whole message; a literal mark is written "%1%!".
        if (pos < text.size() && text[pos] == u'!') {
            size_t close = text.find(u'!', pos + 1);
            if (close == std::u16string_view::npos)
                return std::nullopt;
            conversion = u"%" + std::u16string(text.substr(pos + 1, close - pos - 1));
            pos = close + 1;
        }
        // A '*' in the conversion takes its value from the following inserts.
        out += FormatArgs(conversion, args.subspan(n - 1));
    }
    return out;
}

DWORD FormatMessageArgs(DWORD flags, LPCVOID source, DWORD, DWORD, LPTSTR buffer, DWORD size,
                        std::span<const FormatArg> args) {
    if (!(flags & FORMAT_MESSAGE_FROM_STRING)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    if (!source || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view text(static_cast<LPCTSTR>(source));
    std::optional<std::u16string> message =
        flags & FORMAT_MESSAGE_IGNORE_INSERTS ? std::u16string(text) : FormatInserts(text, args);
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t units = message->size() + 1;
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // For an allocated block, size is a minimum in characters: a message of 5 with size 64
        // gets 64, with size 0 it gets 6.
        units = std::max<size_t>(units, size);
        auto* block = static_cast<LPTSTR>(LocalAlloc(LMEM_FIXED, units * sizeof(TCHAR)));
        if (!block)
            return 0;
        *reinterpret_cast<LPTSTR*>(buffer) = block;
        // From here buffer is the block itself, so the copy below serves both cases.
        buffer = block;
    } else if (units > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(message->begin(), message->end(), buffer);
    buffer[message->size()] = u'\0';
    return static_cast<DWORD>(message->size());
}

} // namespace platform

void AfxFormatStrings(CString& out, LPCTSTR format, LPCTSTR const* strings, int count) {
    std::u16string_view text(format ? format : u"");
    std::u16string result;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        // One digit is read, so "%12" is string 1 followed by "2", and "%%1" is a '%' followed by
        // string 1. Other characters give an n outside the range and are copied.
        int n = pos + 1 < text.size() && text[pos] == u'%' ? text[pos + 1] - u'0' : 0;
        if (n >= 1 && n <= 9 && n <= count) {
            if (strings[n - 1])
                result += strings[n - 1];
            ++pos;
        } else {
            result += text[pos];
        }
    }
    // Assigned last, so format and strings may point into the old text of out.
    out = CString(std::move(result));
}
