// The device's URL calls over the URL helpers.
#include <algorithm>
#include <cstring>

#include "platform/core/utf8.h"
#include "platform/net/failure.h"
#include "platform/net/url.h"
#include "platform/net/wininet.h"
#include "platform/net/wininet_text.h"

namespace url = platform::net::url;
using platform::net::Fail;
using platform::net::Text;

namespace {

// Writes a text with its null; lengths in characters (see InternetCombineUrl).
BOOL WriteChars(const std::string& utf8, LPTSTR buffer, LPDWORD length) {
    if (!length)
        return Fail(ERROR_INVALID_PARAMETER);
    std::u16string text = platform::Utf8ToUtf16(utf8);
    // The length counts the null on failure but not on success: for "abc" a buffer of 3 fails and
    // asks for 4, while a buffer of 4 succeeds and reports 3.
    if (!buffer || *length <= text.size()) {
        *length = static_cast<DWORD>(text.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    *length = static_cast<DWORD>(text.size());
    return TRUE;
}

// Ties a scheme's name to its value in both call families: InternetCrackUrl reports scheme,
// AfxParseURLEx reports service.
struct SchemeName {
    const char* name;
    INTERNET_SCHEME scheme;
    DWORD service;
};

// url::Split accepts schemes beyond these; one that is missing here makes InternetCrackUrl and
// AfxParseURLEx fail.
constexpr SchemeName kSchemes[] = {
    {"http", INTERNET_SCHEME_HTTP, AFX_INET_SERVICE_HTTP},
    {"https", INTERNET_SCHEME_HTTPS, AFX_INET_SERVICE_HTTPS},
    {"ftp", INTERNET_SCHEME_FTP, AFX_INET_SERVICE_FTP},
    {"gopher", INTERNET_SCHEME_GOPHER, AFX_INET_SERVICE_GOPHER},
    {"file", INTERNET_SCHEME_FILE, AFX_INET_SERVICE_FILE},
    {"news", INTERNET_SCHEME_NEWS, AFX_INET_SERVICE_NEWS},
    {"mailto", INTERNET_SCHEME_MAILTO, AFX_INET_SERVICE_MAILTO},
};

const SchemeName* FindScheme(std::string_view scheme) {
    for (const auto& s : kSchemes)
        if (url::EqualsNoCase(scheme, s.name))
            return &s;
    return nullptr;
}

// One component of InternetCrackUrl: a span of the URL's UTF-8 text.
class Cracker {
public:
    // Both texts must be the same URL: offsets refer to the UTF-8 copy, while the pointers given
    // out lead into the caller's text and last no longer than it does.
    Cracker(LPCTSTR url, std::string utf8, DWORD flags)
        : m_url(url), m_utf8(std::move(utf8)), m_flags(flags) {}

    // FALSE when a buffer is too small (its length then says what is needed).
    bool Fill(LPTSTR& pointer, DWORD& length, size_t offset, size_t size) {
        // Pointer and length together choose the mode. Null with 0 skips the component, null with
        // another length asks for a pointer into the URL, and a non-null pointer is a buffer of
        // that many characters to fill.
        if (!pointer && length == 0)
            return true; // not wanted
        bool present = offset != std::string::npos;
        if (!pointer) {
            pointer = present ? const_cast<LPTSTR>(m_url) + Units(offset) : nullptr;
            length = present ? static_cast<DWORD>(Units(offset + size) - Units(offset)) : 0;
            return true;
        }
        std::string value = present ? m_utf8.substr(offset, size) : std::string();
        // Decoding comes first, as the other order would undo the new escapes. With both flags
        // "%41 b" becomes "A b" and then "A%20b".
        if (m_flags & ICU_DECODE)
            value = url::Unescape(value);
        if (m_flags & ICU_ESCAPE)
            value = url::Escape(value);
        std::u16string text = platform::Utf8ToUtf16(value);
        // An equal length does not fit either, as the null needs a place.
        if (length <= text.size()) {
            length = static_cast<DWORD>(text.size() + 1);
            return false;
        }
        std::copy(text.begin(), text.end(), pointer);
        pointer[text.size()] = u'\0';
        length = static_cast<DWORD>(text.size());
        return true;
    }
    bool Fill(LPTSTR& pointer, DWORD& length, const url::Parts::Part& part) {
        return Fill(pointer, length, part.offset, part.text.size());
    }
    size_t end() const { return m_utf8.size(); }

private:
    // The UTF-16 position of a UTF-8 offset.
    size_t Units(size_t offset) const {
        // Converts the text before the offset and counts its units, so the offset must fall
        // between characters.
        return platform::Utf8ToUtf16(std::string_view(m_utf8).substr(0, offset)).size();
    }

    LPCTSTR m_url;
    std::string m_utf8;
    DWORD m_flags;
};

} // namespace

BOOL InternetCrackUrl(LPCTSTR urlText, DWORD urlLength, DWORD flags, LPURL_COMPONENTS c) {
    if (!urlText || !c || c->dwStructSize < sizeof(URL_COMPONENTS))
        return Fail(ERROR_INVALID_PARAMETER);
    // A length of 0 means the URL runs to its null.
    std::string utf8 = urlLength ? Text(std::u16string_view(urlText, urlLength)) : Text(urlText);
    auto parts = url::Split(utf8);
    if (!parts)
        return Fail(ERROR_INTERNET_INVALID_URL);
    const SchemeName* scheme = FindScheme(parts->scheme.text);
    if (!scheme)
        return Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    c->nScheme = scheme->scheme;
    c->nPort = static_cast<INTERNET_PORT>(parts->portNumber);

    // The extra information is the query and fragment with their marks; a
    // caller that does not ask for it gets it with the path.
    size_t extra = parts->query.present()      ? parts->query.offset - 1
                   : parts->fragment.present() ? parts->fragment.offset - 1
                                               : std::string::npos;
    bool extraWanted = c->lpszExtraInfo || c->dwExtraInfoLength;
    size_t pathEnd = extraWanted && extra != std::string::npos ? extra : utf8.size();
    Cracker cracker(urlText, utf8, flags);
    // The results are joined with &= rather than &&, so the remaining components are filled even
    // after one fails, and a single call tells the needed length of each short buffer.
    bool fits = cracker.Fill(c->lpszScheme, c->dwSchemeLength, parts->scheme);
    fits &= cracker.Fill(c->lpszHostName, c->dwHostNameLength, parts->host);
    fits &= cracker.Fill(c->lpszUserName, c->dwUserNameLength, parts->user);
    fits &= cracker.Fill(c->lpszPassword, c->dwPasswordLength, parts->password);
    // Split sets path.offset even when the path is empty, so the subtraction holds.
    fits &=
        cracker.Fill(c->lpszUrlPath, c->dwUrlPathLength, parts->path.offset, pathEnd - parts->path.offset);
    fits &= cracker.Fill(c->lpszExtraInfo, c->dwExtraInfoLength, extra,
                         extra == std::string::npos ? 0 : utf8.size() - extra);
    return fits ? TRUE : Fail(ERROR_INSUFFICIENT_BUFFER);
}

BOOL InternetCanonicalizeUrl(LPCTSTR urlText, LPTSTR buffer, LPDWORD bufferLength, DWORD flags) {
    if (!urlText)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string text = Text(urlText);
    if (flags & ICU_DECODE)
        text = url::Unescape(text);
    auto normal = url::Normalize(text, flags & ICU_NO_META);
    if (!normal)
        return Fail(ERROR_INTERNET_INVALID_URL);
    std::string out = *normal;
    if (!(flags & ICU_NO_ENCODE)) {
        // In browser mode what follows '?' or '#' stays as it is.
        size_t end = flags & ICU_BROWSER_MODE ? std::min(out.find('?'), out.find('#')) : std::string::npos;
        std::string head = out.substr(0, end);
        std::string tail = end == std::string::npos ? std::string() : out.substr(end);
        out = url::Escape(head, flags & ICU_ENCODE_SPACES_ONLY, flags & ICU_ENCODE_PERCENT) + tail;
    }
    return WriteChars(out, buffer, bufferLength);
}

BOOL InternetCombineUrl(LPCTSTR baseUrl, LPCTSTR relativeUrl, LPTSTR buffer, LPDWORD bufferLength,
                        DWORD flags) {
    if (!baseUrl || !relativeUrl)
        return Fail(ERROR_INVALID_PARAMETER);
    auto combined = url::Combine(Text(baseUrl), Text(relativeUrl));
    if (!combined)
        return Fail(ERROR_INTERNET_INVALID_URL);
    // Combine escapes both of its inputs, so ICU_DECODE has to be applied to the finished URL and
    // may put blanks back in.
    return WriteChars(flags & ICU_DECODE ? url::Unescape(*combined) : *combined, buffer, bufferLength);
}

BOOL AfxParseURLEx(LPCTSTR urlText, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port,
                   CString& userName, CString& password, DWORD) {
    // The outputs are reset first, so a failed parse leaves no values from an earlier call.
    serviceType = AFX_INET_SERVICE_UNK;
    server.Empty();
    object.Empty();
    userName.Empty();
    password.Empty();
    port = INTERNET_INVALID_PORT_NUMBER;
    if (!urlText)
        return FALSE;
    std::string text = Text(urlText);
    if (text.size() >= 4 && url::EqualsNoCase(std::string_view(text).substr(0, 4), "www."))
        text = "http://" + text;
    auto parts = url::Split(text);
    const SchemeName* scheme = parts ? FindScheme(parts->scheme.text) : nullptr;
    // An empty host is accepted for file URLs alone, which may name just a path.
    if (!scheme || (parts->host.text.empty() && scheme->scheme != INTERNET_SCHEME_FILE))
        return FALSE;
    serviceType = scheme->service;
    server = platform::FromUtf8(parts->host.text);
    std::string path = parts->path.text.empty() ? "/" : parts->path.text;
    if (parts->query.present())
        path += "?" + parts->query.text;
    object = platform::FromUtf8(path);
    port = static_cast<INTERNET_PORT>(parts->portNumber);
    // User name and password are decoded, while server and object keep their escapes.
    userName = platform::FromUtf8(url::Unescape(parts->user.text));
    password = platform::FromUtf8(url::Unescape(parts->password.text));
    return TRUE;
}

// A user name or password in the URL is accepted but not passed on to the caller.
BOOL AfxParseURL(LPCTSTR urlText, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port) {
    CString user, password;
    return AfxParseURLEx(urlText, serviceType, server, object, port, user, password);
}
