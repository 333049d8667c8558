/*
 * Splits, escapes, resolves and normalises URL text, with libcurl's URL parser deciding what
 * counts as a URL. Split asks libcurl for the value of each part, then walks the given text with a
 * Locator to find where that part stands, so callers get offsets and the text's own spelling.
 * Combine and Normalize let libcurl build the resulting URL instead. Each of these calls makes its
 * own parser handle, so they share no parsing state.
 */
#include "platform/net/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/net/curl_init.h"

namespace platform::net::url {
namespace {

class Handle {
public:
    // The comma runs InitCurl before curl_url. If curl_url returns null, the methods below report
    // failure.
    Handle() : m_url((InitCurl(), curl_url())) {}
    ~Handle() { curl_url_cleanup(m_url); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool Set(CURLUPart part, const std::string& value, unsigned flags) {
        return m_url && curl_url_set(m_url, part, value.c_str(), flags) == CURLUE_OK;
    }
    bool Clear(CURLUPart part) { return m_url && curl_url_set(m_url, part, nullptr, 0) == CURLUE_OK; }
    std::optional<std::string> Get(CURLUPart part) const {
        char* out = nullptr;
        // Flags of 0 leave escapes undecoded and report a port only if the URL gives one; Split
        // relies on both to match values with its text.
        if (!m_url || curl_url_get(m_url, part, &out, 0) != CURLUE_OK)
            return std::nullopt;
        std::string value(out);
        curl_free(out);
        return value;
    }

private:
    CURLU* m_url;
};

// Every scheme is split, not only those libcurl can fetch; blanks are kept as
// they stand (they are escaped where a URL is made for use).
constexpr unsigned kLenient = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

// The cast keeps UTF-8 bytes from 0x80 up from counting as blanks where char is signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view prefix) {
    // pos must not exceed the text's size, or the unsigned subtraction would wrap.
    return text.size() - pos >= prefix.size() && EqualsNoCase(text.substr(pos, prefix.size()), prefix);
}

// Finds each part where it stands in the text, in the order a URL holds them.
class Locator {
public:
    explicit Locator(std::string_view text) : m_text(text) {}

    bool Skip(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Place(Parts::Part& part, const std::optional<std::string>& value) {
        if (!value)
            return true;
        if (!StartsWithNoCase(m_text, m_pos, *value))
            return false;
        part.text = std::string(m_text.substr(m_pos, value->size()));
        part.offset = m_pos;
        m_pos += value->size();
        return true;
    }
    // A path that the text may leave out (libcurl then reports "/").
    void PlacePath(Parts::Part& part, const std::optional<std::string>& value) {
        if (!value || !Place(part, value)) {
            part.text.clear();
            part.offset = m_pos;
        }
    }
    size_t pos() const { return m_pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int DefaultPort(std::string_view scheme) {
    if (EqualsNoCase(scheme, "http"))
        return 80;
    if (EqualsNoCase(scheme, "https"))
        return 443;
    if (EqualsNoCase(scheme, "ftp"))
        return 21;
    return 0;
}

bool IsWebScheme(std::string_view scheme) {
    return EqualsNoCase(scheme, "http") || EqualsNoCase(scheme, "https");
}

std::optional<Parts> Split(std::string_view text) {
    Handle h;
    // CURLU_PATH_AS_IS keeps ".." segments; a resolved path would no longer match the text.
    if (text.empty() || IsBlank(text.front()) ||
        !h.Set(CURLUPART_URL, std::string(text), kLenient | CURLU_PATH_AS_IS))
        return std::nullopt;
    Parts p;
    Locator at(text);
    if (!at.Place(p.scheme, h.Get(CURLUPART_SCHEME)) || !at.Skip(':'))
        return std::nullopt;
    if (at.Skip('/'))
        at.Skip('/');
    auto user = h.Get(CURLUPART_USER);
    auto password = h.Get(CURLUPART_PASSWORD);
    if (!at.Place(p.user, user))
        return std::nullopt;
    if (password && (!at.Skip(':') || !at.Place(p.password, password)))
        return std::nullopt;
    if ((user || password) && !at.Skip('@'))
        return std::nullopt;
    if (!at.Place(p.host, h.Get(CURLUPART_HOST)))
        return std::nullopt;
    auto port = h.Get(CURLUPART_PORT);
    if (port && (!at.Skip(':') || !at.Place(p.port, port)))
        return std::nullopt;
    if (!port)
        at.Skip(':'); // "host:" names no port
    at.PlacePath(p.path, h.Get(CURLUPART_PATH));
    auto query = h.Get(CURLUPART_QUERY);
    if (query && (!at.Skip('?') || !at.Place(p.query, query)))
        return std::nullopt;
    auto fragment = h.Get(CURLUPART_FRAGMENT);
    if (fragment && (!at.Skip('#') || !at.Place(p.fragment, fragment)))
        return std::nullopt;
    p.portNumber = port ? std::stoi(*port) : DefaultPort(p.scheme.text);
    return p;
}

std::string Escape(std::string_view text, bool spacesOnly, bool percentToo) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        // Without percentToo a '%' stays, so escapes already in the text are not escaped twice.
        // Bytes are taken singly: "é" becomes "%C3%A9".
        bool escape = b == ' ' || (percentToo && b == '%') || (!spacesOnly && (b < 0x20 || b >= 0x7f));
        if (escape) {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned byte = 0;
        // Both digits are checked because from_chars would accept "%4g" on its first digit alone.
        // The text is read once: "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2]) &&
            std::from_chars(&text[i + 1], &text[i + 3], byte, 16).ec == std::errc()) {
            out += static_cast<char>(byte);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<std::string> Combine(std::string_view base, std::string_view reference) {
    Handle h;
    if (!h.Set(CURLUPART_URL, Escape(Trim(base)), CURLU_NON_SUPPORT_SCHEME))
        return std::nullopt;
    std::string ref = Escape(Trim(reference));
    // libcurl would drop the base's last segment here.
    if (ref.empty() || ref[0] == '#') {
        if (!(ref.empty() ? h.Clear(CURLUPART_FRAGMENT) : h.Set(CURLUPART_FRAGMENT, ref.substr(1), 0)))
            return std::nullopt;
    } else if (!h.Set(CURLUPART_URL, ref, CURLU_NON_SUPPORT_SCHEME)) {
        return std::nullopt;
    }
    return h.Get(CURLUPART_URL);
}

std::optional<std::string> Normalize(std::string_view text, bool keepDots) {
    Handle h;
    if (!h.Set(CURLUPART_URL, std::string(text), kLenient | (keepDots ? CURLU_PATH_AS_IS : 0)))
        return std::nullopt;
    return h.Get(CURLUPART_URL);
}

} // namespace platform::net::url
