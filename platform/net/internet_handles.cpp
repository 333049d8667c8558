/*
 * Keeps the tree of session, connection and request objects behind the handles, and sends HTTP
 * requests through it. Children hold their parent strongly and parents hold children weakly, so a
 * session outlives its requests while closing it still reaches them. An option missing on an
 * object is looked up on its parent, up to the session. For each hop a request builds an
 * HttpRequestSpec from its own fields, the options and the session's proxy choice, and hands it to
 * its one HttpTransfer. Failures travel back as WinInet codes, with 0 for success.
 */
#include "platform/net/internet_handles.h"

#include <algorithm>
#include <cctype>

namespace platform::net {
namespace {

using url::EqualsNoCase;

// Stands in for a timeout that is unset or zero, so neither can mean an endless wait.
constexpr DWORD kDefaultTimeoutMs = 60000;
constexpr DWORD kLongestTimeoutMs = 3600000;
// Counts the redirects followed, so a URL request is sent at most eleven times: once for its own
// URL and ten times more.
constexpr int kMostRedirects = 10;

// A pattern with '*' wildcards, matched without regard to case.
bool Matches(std::string_view pattern, std::string_view text) {
    // A used-up pattern matches only if the text is used up too, so the whole host must match and
    // not just its beginning.
    if (pattern.empty())
        return text.empty();
    // The star first stands for nothing, then swallows one character and tries again. With "*.lan"
    // and "a.lan" it swallows the "a", and ".lan" then matches character by character.
    if (pattern[0] == '*')
        return Matches(pattern.substr(1), text) || (!text.empty() && Matches(pattern, text.substr(1)));
    return !text.empty() &&
           std::tolower(static_cast<unsigned char>(pattern[0])) ==
               std::tolower(static_cast<unsigned char>(text[0])) &&
           Matches(pattern.substr(1), text.substr(1));
}

// Empty items are dropped, so "a; b,,c" gives "a", "b" and "c", and a list of separators alone
// gives an empty vector.
std::vector<std::string> SplitList(std::string_view list) {
    std::vector<std::string> items;
    std::string item;
    for (char c : list) {
        if (c == ' ' || c == ';' || c == ',' || c == '\t') {
            if (!item.empty())
                items.push_back(std::move(item));
            // A moved-from string has no defined content, so it is emptied before the next item is
            // collected.
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty())
        items.push_back(std::move(item));
    return items;
}

// Header lines "Name: value"; nullopt when one is malformed.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseHeaderLines(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> lines;
    while (!text.empty()) {
        // Either character ends a line. A CR LF pair therefore yields the line and then an empty
        // one, which is skipped below.
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty())
            continue;
        size_t colon = line.find(':');
        // A line needs a colon with at least one character before it. One bad line rejects the
        // whole text, so callers get either all the lines or nothing.
        if (colon == 0 || colon == std::string_view::npos)
            return std::nullopt;
        std::string_view name = line.substr(0, colon);
        // Spaces and control characters cannot be part of a name, which also refuses a line that
        // begins with a blank as a continuation.
        if (std::any_of(name.begin(), name.end(), [](char c) { return c <= ' ' || c == 0x7f; }))
            return std::nullopt;
        // Only the blanks around the value go; those inside stay. The value may end up empty,
        // which AddHeaders takes as a request to remove the header when replacing.
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        lines.emplace_back(std::string(name), std::string(value));
    }
    return lines;
}

// Unset and 0 both give 60000, 5000 stays 5000, and 7200000 is cut to 3600000.
DWORD Timeout(std::optional<DWORD> value) {
    if (!value || *value == 0)
        return kDefaultTimeoutMs;
    return std::min(*value, kLongestTimeoutMs);
}

// Other 3xx answers, such as 304, are not followed and reach the caller as they are.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The URL as it is sent: without credentials or fragment.
std::string RequestTarget(const url::Parts& p) {
    std::string target = p.scheme.text + "://" + p.host.text;
    if (p.port.present())
        target += ":" + p.port.text;
    target += p.path.text.empty() ? "/" : p.path.text;
    if (p.query.present())
        target += "?" + p.query.text;
    return url::Escape(target);
}

} // namespace

InternetObject::InternetObject(Kind kind, std::shared_ptr<InternetObject> parent)
    : m_kind(kind), m_parent(std::move(parent)) {}

HANDLE InternetObject::Register(const std::shared_ptr<InternetObject>& object) {
    auto& parent = object->m_parent;
    // An object without a parent, such as a session, has no list to enter and no parent that could
    // close meanwhile.
    if (!parent) {
        HANDLE handle = RegisterHandle(object);
        std::lock_guard guard(object->m_lock);
        return object->m_handle = handle;
    }
    // The parent stays locked until the child is listed. A concurrent close thus either comes
    // first and the child is refused, or comes later and finds the child in m_children. Locks are
    // taken parent first, then child.
    std::lock_guard parentGuard(parent->m_lock);
    if (parent->m_closed)
        return nullptr;
    HANDLE handle = RegisterHandle(object);
    {
        // The handle is stored before the child is listed, because OnHandleClosed reads it from
        // the children it finds there.
        std::lock_guard guard(object->m_lock);
        object->m_handle = handle;
    }
    // Children that are gone leave expired entries behind; clearing them here keeps a long-lived
    // parent's list from growing with every request.
    std::erase_if(parent->m_children, [](const auto& child) { return child.expired(); });
    parent->m_children.push_back(object);
    return handle;
}

void InternetObject::OnHandleClosed() {
    std::vector<std::shared_ptr<InternetObject>> children;
    {
        // Under the lock the object is marked closed, which stops further registrations, and the
        // live children are pinned with strong references. The second and later calls find the
        // mark and do nothing.
        std::lock_guard guard(m_lock);
        if (m_closed)
            return;
        m_closed = true;
        for (auto& weak : m_children)
            if (auto child = weak.lock())
                children.push_back(std::move(child));
        m_children.clear();
    }
    // The lock is free by now, so aborting and releasing the children cannot deadlock with a call
    // that needs this object. Releasing a child's handle is what carries the close further down
    // the tree.
    Abort();
    for (auto& child : children) {
        HANDLE handle;
        {
            std::lock_guard guard(child->m_lock);
            handle = child->m_handle;
        }
        ReleaseHandle(handle); // fails harmlessly when the child was closed before
    }
}

void InternetObject::SetOption(DWORD option, std::variant<std::string, DWORD> value) {
    std::lock_guard guard(m_lock);
    // One option number holds one value: a text replaces an earlier number and the other way
    // round.
    m_options[option] = std::move(value);
}

std::optional<std::string> InternetObject::TextOption(DWORD option) const {
    {
        std::lock_guard guard(m_lock);
        // A value of the other type counts as not set here, so the search goes on at the parent.
        if (auto it = m_options.find(option); it != m_options.end())
            if (auto* text = std::get_if<std::string>(&it->second))
                return *text;
    }
    // The own lock was released with the block above, so the walk upwards holds one lock at a
    // time.
    return m_parent ? m_parent->TextOption(option) : std::nullopt;
}

std::optional<DWORD> InternetObject::NumberOption(DWORD option) const {
    {
        std::lock_guard guard(m_lock);
        if (auto it = m_options.find(option); it != m_options.end())
            if (auto* number = std::get_if<DWORD>(&it->second))
                return *number;
    }
    return m_parent ? m_parent->NumberOption(option) : std::nullopt;
}

// The bypass list is split once here, while the proxy list stays as text and is split for each
// choice. The share is created here and given to each request below the session.
Session::Session(std::string agent, DWORD accessType, std::string proxies, std::string bypass)
    : InternetObject(Kind::Session, nullptr), m_agent(std::move(agent)), m_accessType(accessType),
      m_proxies(std::move(proxies)), m_bypass(SplitList(bypass)), m_share(std::make_shared<HttpShare>()) {}

void Session::ChooseProxy(const url::Parts& target, HttpRequestSpec& spec) const {
    if (m_accessType == INTERNET_OPEN_TYPE_DIRECT) {
        spec.proxyMode = HttpRequestSpec::Proxy::None;
        return;
    }
    // Every access type besides direct and proxy leaves the choice to the environment.
    if (m_accessType != INTERNET_OPEN_TYPE_PROXY) {
        spec.proxyMode = HttpRequestSpec::Proxy::Environment;
        return;
    }
    const std::string& host = target.host.text;
    for (const auto& pattern : m_bypass) {
        // "<local>" covers host names without a dot, such as "intranet". Bypass patterns are
        // tested before the proxy list, so a match wins over any entry there.
        bool local = pattern == "<local>" && host.find('.') == std::string::npos;
        if (local || Matches(pattern, host)) {
            spec.proxyMode = HttpRequestSpec::Proxy::None;
            return;
        }
    }
    // "host:port" for every scheme, or "scheme=host:port" entries.
    std::string chosen;
    // The first plain entry is kept as a fallback, and an entry for the target's scheme overrides
    // it and ends the search. With "http=a:80;b:8080" an http URL gets "a:80" and an https URL
    // gets "b:8080".
    for (const auto& entry : SplitList(m_proxies)) {
        size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            if (chosen.empty())
                chosen = entry;
        } else if (EqualsNoCase(std::string_view(entry).substr(0, equals), target.scheme.text)) {
            chosen = entry.substr(equals + 1);
            break;
        }
    }
    // A list with nothing for this scheme means a direct connection, not the environment's proxy.
    spec.proxyMode = chosen.empty() ? HttpRequestSpec::Proxy::None : HttpRequestSpec::Proxy::Given;
    spec.proxy = chosen;
}

Connection::Connection(std::shared_ptr<InternetObject> session, std::string server, INTERNET_PORT port)
    : InternetObject(Kind::Connection, std::move(session)), m_server(std::move(server)), m_port(port) {}

// The parent must be a session, or a connection whose own parent is a session; the casts rely on
// it. The base class gets a copy of the pointer because the transfer's initializer still reads it.
Request::Request(std::shared_ptr<InternetObject> parent, std::string verb, std::string object,
                 std::string version, std::string referer, std::string accept, DWORD flags, std::string url)
    : InternetObject(Kind::Request, parent), m_verb(std::move(verb)), m_object(std::move(object)),
      m_version(std::move(version)), m_referer(std::move(referer)), m_accept(std::move(accept)),
      m_flags(flags), m_url(std::move(url)),
      m_transfer(
          static_cast<Session&>(parent->kind() == Kind::Session ? *parent : *parent->parent()).share()) {}

Session& Request::session() const {
    auto& above = *parent();
    return static_cast<Session&>(above.kind() == Kind::Session ? above : *above.parent());
}

bool Request::AddHeaders(std::string_view text, DWORD modifiers) {
    // The whole text is parsed before the first change, so a malformed line leaves the stored
    // headers untouched.
    auto lines = ParseHeaderLines(text);
    if (!lines) {
        SetLastError(ERROR_HTTP_INVALID_HEADER);
        return false;
    }
    for (auto& [name, value] : *lines) {
        // Only the first stored header of that name is looked at, even if plain adding has stored
        // several.
        auto it = std::find_if(m_headers.begin(), m_headers.end(),
                               [&name = name](const auto& h) { return EqualsNoCase(h.first, name); });
        bool exists = it != m_headers.end();
        // Replacing with an empty value removes the header, and does nothing if there is none. A
        // new value for an absent header is added only when the ADD flag is given too; otherwise
        // the call fails.
        if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
            if (exists) {
                if (value.empty())
                    m_headers.erase(it);
                else
                    it->second = value;
            } else if ((modifiers & HTTP_ADDREQ_FLAG_ADD) && !value.empty()) {
                m_headers.emplace_back(name, value);
            } else if (!value.empty()) {
                SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
                return false;
            }
        } else if ((modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) && exists) {
            SetLastError(ERROR_HTTP_HEADER_ALREADY_EXISTS);
            return false;
        } else if ((modifiers & HTTP_ADDREQ_FLAG_COALESCE) && exists) {
            // Joins the values into one header: "gzip" with "br" becomes "gzip, br". Without an
            // existing header the line is simply added below.
            it->second += ", " + value;
        } else {
            m_headers.emplace_back(name, value);
        }
    }
    return true;
}

DWORD Request::Send(std::string_view extraHeaders) {
    if (m_url.empty()) {
        // Without a URL the parent must be a connection, since the host and port come from it.
        // Such a request is sent once and does not follow redirects.
        auto& connection = static_cast<Connection&>(*parent());
        // Either the flag or the standard HTTPS port selects TLS, so port 443 gives "https" even
        // without the flag.
        bool secure = (m_flags & INTERNET_FLAG_SECURE) || connection.port() == INTERNET_DEFAULT_HTTPS_PORT;
        std::string host = connection.server();
        // A colon marks an IPv6 address, which needs brackets to keep its colons apart from the
        // port: "::1" becomes "[::1]".
        if (host.find(':') != std::string::npos)
            host = "[" + host + "]";
        std::string object = m_object.empty() || m_object[0] != '/' ? "/" + m_object : m_object;
        std::string target = url::Escape((secure ? "https://" : "http://") + host + ":" +
                                         std::to_string(connection.port()) + object);
        auto parts = url::Split(target);
        if (!parts)
            return ERROR_INTERNET_INVALID_URL;
        return SendTo(target, *parts, true, extraHeaders);
    }
    // The origin stays fixed for the whole chain. Each hop is compared with it and not with the
    // hop before, so a chain that returns to the origin gets the credentials again.
    auto origin = url::Split(m_url);
    if (!origin)
        return ERROR_INTERNET_INVALID_URL;
    std::string current = m_url;
    for (int redirects = 0;; ++redirects) {
        auto parts = url::Split(current);
        if (!parts)
            return ERROR_INTERNET_INVALID_URL;
        // Credentials go only to the host they were given for.
        bool sameOrigin = EqualsNoCase(parts->host.text, origin->host.text) &&
                          parts->portNumber == origin->portNumber &&
                          EqualsNoCase(parts->scheme.text, origin->scheme.text);
        if (DWORD e = SendTo(RequestTarget(*parts), *parts, sameOrigin, extraHeaders))
            return e;
        // At the limit the last redirect response is returned as a success, and the caller sees
        // its 3xx status.
        if (redirects == kMostRedirects || !IsRedirect(m_transfer.status()))
            return 0;
        auto location = m_transfer.Header("location");
        // Location may be relative, so it is resolved against the URL just requested, not the
        // first one.
        auto next = location ? url::Combine(current, *location) : std::nullopt;
        auto nextParts = next ? url::Split(*next) : std::nullopt;
        if (!nextParts || !url::IsWebScheme(nextParts->scheme.text))
            return 0; // the redirect itself is the answer
        current = *next;
    }
}

DWORD Request::SendTo(const std::string& target, const url::Parts& parts, bool withCredentials,
                      std::string_view extraHeaders) {
    HttpRequestSpec spec;
    spec.url = target;
    spec.head = m_verb == "HEAD";
    spec.http10 = m_version == "HTTP/1.0";
    spec.userAgent = session().agent();
    spec.referer = m_referer;
    if (m_flags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE)) {
        spec.headers.push_back("Pragma: no-cache");
        spec.headers.push_back("Cache-Control: no-cache");
    }
    // An Accept header added by the caller takes precedence over the types given at creation, so
    // only one of the two is sent.
    bool acceptGiven = std::any_of(m_headers.begin(), m_headers.end(),
                                   [](const auto& h) { return EqualsNoCase(h.first, "Accept"); });
    if (!m_accept.empty() && !acceptGiven)
        spec.headers.push_back("Accept: " + m_accept);
    for (const auto& [name, value] : m_headers)
        spec.headers.push_back(name + ": " + value);
    // The extra lines enter this spec only and not m_headers, so the next sending starts without
    // them.
    if (auto extra = ParseHeaderLines(extraHeaders))
        for (const auto& [name, value] : *extra)
            spec.headers.push_back(name + ": " + value);
    if (withCredentials) {
        spec.user = TextOption(INTERNET_OPTION_USERNAME).value_or("");
        spec.password = TextOption(INTERNET_OPTION_PASSWORD).value_or("");
    }
    session().ChooseProxy(parts, spec);
    // Proxy credentials do not depend on the target's origin: they go along on each hop that may
    // use a proxy, including one from the environment.
    if (spec.proxyMode != HttpRequestSpec::Proxy::None) {
        spec.proxyUser = TextOption(INTERNET_OPTION_PROXY_USERNAME).value_or("");
        spec.proxyPassword = TextOption(INTERNET_OPTION_PROXY_PASSWORD).value_or("");
    }
    spec.connectTimeoutMs = Timeout(NumberOption(INTERNET_OPTION_CONNECT_TIMEOUT));
    spec.receiveTimeoutMs = Timeout(NumberOption(INTERNET_OPTION_RECEIVE_TIMEOUT));
    return m_transfer.Send(spec);
}

} // namespace platform::net
