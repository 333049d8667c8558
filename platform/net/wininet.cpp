/*
 * Implements the WinInet calls for sessions, connections and requests on top of reference-counted
 * objects that callers know only as handles. A call given a handle looks its object up with Find,
 * checks the arguments, hands the work to the object and reports failure through the last error.
 * New objects are built with their owner and become handles in Adopt. The usual path is session,
 * connection, request, send, then header queries and body reads; InternetOpenUrl goes from session
 * to sent request in one call. Calls that send, query or read hold the request's calls() lock,
 * which InternetCloseHandle does not take here.
 */
#include "platform/net/wininet.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/utf8.h"
#include "platform/net/failure.h"
#include "platform/net/internet_handles.h"
#include "platform/net/wininet_text.h"

using platform::net::Connection;
using platform::net::Fail;
using platform::net::InternetObject;
using platform::net::Request;
using platform::net::Session;
using platform::net::Text;

namespace {

// Lets a function that returns a handle fail in one statement, as Fail does for those returning
// BOOL.
HINTERNET FailHandle(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// Looks up in two steps so that the caller learns which mistake it made: a handle with no object
// behind it gives ERROR_INVALID_HANDLE, one of another kind, such as a session passed where a
// request is needed, gives ERROR_INTERNET_INCORRECT_HANDLE_TYPE. The shared_ptr returned keeps the
// object alive for the rest of the call even if another thread closes the handle meanwhile. The
// last error is already set when the result is null, so callers just return.
template <typename T> std::shared_ptr<T> Find(HINTERNET handle) {
    auto object = platform::LookupHandleAs<InternetObject>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto typed = std::dynamic_pointer_cast<T>(object);
    if (!typed)
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return typed;
}

// If registration fails, the caller's shared_ptr is the one to let go of the object; there is no
// handle to release.
HINTERNET Adopt(const std::shared_ptr<InternetObject>& object) {
    HINTERNET handle = InternetObject::Register(object);
    if (!handle)
        SetLastError(ERROR_INVALID_HANDLE);
    return handle;
}

// The header a query level names.
const char* HeaderOfLevel(DWORD level) {
    switch (level) {
    case HTTP_QUERY_CONTENT_TYPE:
        return "Content-Type";
    case HTTP_QUERY_CONTENT_LENGTH:
        return "Content-Length";
    case HTTP_QUERY_DATE:
        return "Date";
    case HTTP_QUERY_EXPIRES:
        return "Expires";
    case HTTP_QUERY_LAST_MODIFIED:
        return "Last-Modified";
    case HTTP_QUERY_PRAGMA:
        return "Pragma";
    case HTTP_QUERY_CONNECTION:
        return "Connection";
    case HTTP_QUERY_CONTENT_ENCODING:
        return "Content-Encoding";
    case HTTP_QUERY_LOCATION:
        return "Location";
    case HTTP_QUERY_SERVER:
        return "Server";
    case HTTP_QUERY_WWW_AUTHENTICATE:
        return "WWW-Authenticate";
    case HTTP_QUERY_PROXY_AUTHENTICATE:
        return "Proxy-Authenticate";
    case HTTP_QUERY_ACCEPT_RANGES:
        return "Accept-Ranges";
    case HTTP_QUERY_SET_COOKIE:
        return "Set-Cookie";
    case HTTP_QUERY_CONTENT_DISPOSITION:
        return "Content-Disposition";
    case HTTP_QUERY_CACHE_CONTROL:
        return "Cache-Control";
    case HTTP_QUERY_CONTENT_RANGE:
        return "Content-Range";
    case HTTP_QUERY_ETAG:
        return "ETag";
    case HTTP_QUERY_TRANSFER_ENCODING:
        return "Transfer-Encoding";
    // HttpQueryInfo turns null into ERROR_HTTP_INVALID_QUERY_REQUEST. The status, version, raw and
    // custom levels are dealt with there before this lookup.
    default:
        return nullptr;
    }
}

// Lengths are in bytes, and the two outcomes count differently: a buffer that is missing or too
// small gets the size with the terminating null, success gives the size without it. For "OK" that
// is 6 needed and 4 reported. On failure the buffer is left untouched, so a header name passed in
// it survives for a retry.
BOOL WriteBytes(const std::u16string& text, LPVOID buffer, LPDWORD length) {
    DWORD need = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
    if (!buffer || *length < need) {
        *length = need;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), need);
    *length = need - sizeof(char16_t);
    return TRUE;
}

} // namespace

HINTERNET InternetOpen(LPCTSTR agent, DWORD accessType, LPCTSTR proxy, LPCTSTR proxyBypass, DWORD flags) {
    // Calls here finish before they return, so asynchronous use is refused at the start.
    if (flags & INTERNET_FLAG_ASYNC)
        return FailHandle(ERROR_NOT_SUPPORTED);
    switch (accessType) {
    case INTERNET_OPEN_TYPE_PROXY:
        // A named proxy is required for this access type only; the others accept a null proxy.
        if (!proxy || !*proxy)
            return FailHandle(ERROR_INVALID_PARAMETER);
        break;
    case INTERNET_OPEN_TYPE_PRECONFIG:
    case INTERNET_OPEN_TYPE_DIRECT:
    case INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY:
        break;
    default:
        return FailHandle(ERROR_INVALID_PARAMETER);
    }
    return Adopt(std::make_shared<Session>(Text(agent), accessType, Text(proxy), Text(proxyBypass)));
}

HINTERNET InternetConnect(HINTERNET session, LPCTSTR serverName, INTERNET_PORT serverPort, LPCTSTR userName,
                          LPCTSTR password, DWORD service, DWORD, DWORD_PTR) {
    auto owner = Find<Session>(session);
    if (!owner)
        return nullptr;
    if (service != INTERNET_SERVICE_HTTP)
        return FailHandle(ERROR_NOT_SUPPORTED);
    if (!serverName || !*serverName)
        return FailHandle(ERROR_INVALID_PARAMETER);
    // Port 0 asks for the default, which is 80 here; a caller wanting 443 must pass it.
    INTERNET_PORT port = serverPort == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : serverPort;
    auto connection = std::make_shared<Connection>(owner, Text(serverName), port);
    // An empty user name or password counts the same as null: no option is set on the connection.
    if (userName && *userName)
        connection->SetOption(INTERNET_OPTION_USERNAME, Text(userName));
    if (password && *password)
        connection->SetOption(INTERNET_OPTION_PASSWORD, Text(password));
    return Adopt(connection);
}

HINTERNET HttpOpenRequest(HINTERNET connection, LPCTSTR verb, LPCTSTR objectName, LPCTSTR version,
                          LPCTSTR referrer, LPCTSTR* acceptTypes, DWORD flags, DWORD_PTR) {
    auto owner = Find<Connection>(connection);
    if (!owner)
        return nullptr;
    // A null or empty verb means GET. Upper-casing comes before the check, so "get" is accepted
    // and passed on as "GET".
    std::string method = verb && *verb ? Text(verb) : "GET";
    std::transform(method.begin(), method.end(), method.begin(), [](char c) { return std::toupper(c); });
    if (method != "GET" && method != "HEAD")
        return FailHandle(ERROR_NOT_SUPPORTED);
    // The array ends at a null pointer. "text/html" and "image/png" become "text/html, image/png";
    // a null array leaves the text empty.
    std::string accept;
    for (LPCTSTR* type = acceptTypes; type && *type; ++type)
        accept += (accept.empty() ? "" : ", ") + Text(*type);
    return Adopt(std::make_shared<Request>(owner, method, Text(objectName),
                                           version ? Text(version) : "HTTP/1.1", Text(referrer), accept,
                                           flags));
}

BOOL HttpAddRequestHeaders(HINTERNET request, LPCTSTR headers, DWORD headersLength, DWORD modifiers) {
    auto r = Find<Request>(request);
    if (!r)
        return FALSE;
    if (!headers)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard calls(r->calls());
    return r->AddHeaders(Text(headers, headersLength), modifiers);
}

BOOL HttpSendRequest(HINTERNET request, LPCTSTR headers, DWORD headersLength, LPVOID optional,
                     DWORD optionalLength) {
    auto r = Find<Request>(request);
    if (!r)
        return FALSE;
    // Requests carry no body, in keeping with GET and HEAD; a pointer with length 0, or a length
    // without a pointer, is let through.
    if (optional && optionalLength)
        return Fail(ERROR_NOT_SUPPORTED);
    std::lock_guard calls(r->calls());
    // Send gives 0 for success and otherwise the error code that becomes the last error.
    DWORD e = r->Send(headers ? Text(headers, headersLength) : std::string());
    return e ? Fail(e) : TRUE;
}

BOOL HttpQueryInfo(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) {
    auto r = Find<Request>(request);
    if (!r)
        return FALSE;
    if (!bufferLength)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard calls(r->calls());
    auto& t = r->transfer();
    // Before a response there is no status or header to read, so this must precede the use of the
    // transfer below.
    if (!t.hasResponse())
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // The top four bits of the level are modifiers, the rest selects the item. Of the modifiers
    // only HTTP_QUERY_FLAG_NUMBER is accepted; any other bit fails the call.
    DWORD level = infoLevel & HTTP_QUERY_HEADER_MASK;
    DWORD modifiers = infoLevel & HTTP_QUERY_MODIFIER_FLAGS_MASK;
    bool number = modifiers & HTTP_QUERY_FLAG_NUMBER;
    if (modifiers & ~HTTP_QUERY_FLAG_NUMBER)
        return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);

    std::optional<std::string> value;
    bool named = false;
    switch (level) {
    case HTTP_QUERY_STATUS_CODE:
        value = std::to_string(t.status());
        break;
    case HTTP_QUERY_STATUS_TEXT:
        value = t.statusText();
        break;
    case HTTP_QUERY_VERSION:
        value = t.version();
        break;
    case HTTP_QUERY_RAW_HEADERS:
    case HTTP_QUERY_RAW_HEADERS_CRLF: {
        if (number)
            return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
        // With CR LF the block ends in an additional empty line. With nulls, each line ends in one
        // and WriteBytes adds another, so the list ends in two nulls.
        bool crlf = level == HTTP_QUERY_RAW_HEADERS_CRLF;
        std::string block;
        for (const auto& line : t.lines())
            block += line + (crlf ? std::string("\r\n") : std::string(1, '\0'));
        block += crlf ? "\r\n" : "";
        value = block;
        break;
    }
    default: {
        std::string name;
        if (level == HTTP_QUERY_CUSTOM) {
            // The buffer is input as well as output at this level, so a null one cannot be used to
            // ask for the size.
            if (!buffer)
                return Fail(ERROR_INVALID_PARAMETER);
            // The name ends at the first null or at the end of the buffer, whichever comes first:
            // 12 bytes holding "ETag" and a null give 6 units and a name of 4. It is copied out
            // before the value overwrites it.
            size_t units = *bufferLength / sizeof(char16_t);
            auto* text = static_cast<const char16_t*>(buffer);
            name = Text(std::u16string_view(text, std::find(text, text + units, u'\0') - text));
        } else if (const char* header = HeaderOfLevel(level)) {
            name = header;
        } else {
            return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
        }
        // The index picks among headers of the same name, counting from 0; without one the first
        // is taken.
        value = t.Header(name, index ? *index : 0);
        named = true;
        break;
    }
    }
    if (!value)
        return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
    if (number) {
        char* end = nullptr;
        unsigned long n = std::strtoul(value->c_str(), &end, 10);
        // The whole value must be a number: "1024" passes, while "12, 13" stops at the comma and
        // fails. This is checked before the buffer size, so a bad value is reported even when no
        // buffer is given.
        if (value->empty() || *end != '\0')
            return Fail(ERROR_HTTP_INVALID_HEADER);
        if (!buffer || *bufferLength < sizeof(DWORD)) {
            *bufferLength = sizeof(DWORD);
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        DWORD result = static_cast<DWORD>(n);
        std::memcpy(buffer, &result, sizeof result);
        *bufferLength = sizeof result;
    } else if (!WriteBytes(platform::Utf8ToUtf16(*value), buffer, bufferLength)) {
        return FALSE;
    }
    // Advances only after a value was delivered, so a retry with a larger buffer gets the same
    // header. Repeated calls thus walk through several Set-Cookie headers until
    // ERROR_HTTP_HEADER_NOT_FOUND.
    if (named && index)
        ++*index;
    return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET file, LPDWORD numberOfBytesAvailable, DWORD, DWORD_PTR) {
    auto r = Find<Request>(file);
    if (!r)
        return FALSE;
    if (!numberOfBytesAvailable)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard calls(r->calls());
    DWORD e = r->transfer().Available(*numberOfBytesAvailable);
    return e ? Fail(e) : TRUE;
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead) {
    auto r = Find<Request>(file);
    if (!r)
        return FALSE;
    // A null buffer is acceptable when 0 bytes are asked for; the count is needed in every case.
    if (!numberOfBytesRead || (!buffer && numberOfBytesToRead))
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard calls(r->calls());
    DWORD e = r->transfer().Read(static_cast<char*>(buffer), numberOfBytesToRead, *numberOfBytesRead);
    return e ? Fail(e) : TRUE;
}

DWORD InternetSetFilePointer(HINTERNET file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod,
                             DWORD_PTR) {
    auto r = Find<Request>(file);
    if (!r)
        return INVALID_SET_FILE_POINTER;
    std::lock_guard calls(r->calls());
    auto& t = r->transfer();
    if (!t.hasResponse()) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return INVALID_SET_FILE_POINTER;
    }
    auto length = t.ContentLength();
    // The one move supported is by 0 from the end, with the high half absent or 0.
    bool toEnd =
        moveMethod == FILE_END && distanceToMove == 0 && (!distanceToMoveHigh || *distanceToMoveHigh == 0);
    // The length must stay below INVALID_SET_FILE_POINTER, or the result would not fit a DWORD or
    // would look like a failure.
    if (!toEnd || !length || *length >= INVALID_SET_FILE_POINTER) {
        SetLastError(ERROR_INTERNET_INVALID_OPERATION);
        return INVALID_SET_FILE_POINTER;
    }
    t.SkipRest();
    return static_cast<DWORD>(*length);
}

BOOL InternetSetOption(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength) {
    auto object = Find<InternetObject>(internet);
    if (!object)
        return FALSE;
    if (!buffer)
        return Fail(ERROR_INVALID_PARAMETER);
    switch (option) {
    case INTERNET_OPTION_USERNAME:
    case INTERNET_OPTION_PASSWORD:
    case INTERNET_OPTION_PROXY_USERNAME:
    case INTERNET_OPTION_PROXY_PASSWORD: {
        // The length counts characters; 0 means up to the null.
        auto* text = static_cast<const char16_t*>(buffer);
        size_t units = std::char_traits<char16_t>::length(text);
        // The length can shorten the text but not extend it past its null: "secret" with 3 gives
        // "sec", with 20 all six characters.
        if (bufferLength != 0)
            units = std::min<size_t>(units, bufferLength);
        object->SetOption(option, Text(std::u16string_view(text, units)));
        return TRUE;
    }
    case INTERNET_OPTION_CONNECT_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: {
        if (bufferLength < sizeof(DWORD))
            return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
        DWORD ms;
        // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
        std::memcpy(&ms, buffer, sizeof ms);
        // Both receive time-outs share one stored option, so whichever is set last holds.
        bool connect = option == INTERNET_OPTION_CONNECT_TIMEOUT;
        object->SetOption(connect ? INTERNET_OPTION_CONNECT_TIMEOUT : INTERNET_OPTION_RECEIVE_TIMEOUT, ms);
        return TRUE;
    }
    default:
        return Fail(ERROR_INTERNET_INVALID_OPTION);
    }
}

HINTERNET InternetOpenUrl(HINTERNET session, LPCTSTR url, LPCTSTR headers, DWORD headersLength, DWORD flags,
                          DWORD_PTR) {
    auto owner = Find<Session>(session);
    if (!owner)
        return nullptr;
    if (!url)
        return FailHandle(ERROR_INVALID_PARAMETER);
    std::string target = Text(url);
    auto parts = platform::net::url::Split(target);
    if (!parts)
        return FailHandle(ERROR_INTERNET_INVALID_URL);
    // A well-formed URL of another scheme, such as ftp, gets its own error, apart from the one for
    // text that cannot be split.
    if (!platform::net::url::IsWebScheme(parts->scheme.text))
        return FailHandle(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    // The request hangs directly from the session, with no connection between; the full URL goes
    // in as the last argument and the object name stays empty.
    auto request = std::make_shared<Request>(owner, "GET", std::string(), "HTTP/1.1", std::string(), "*/*",
                                             flags, target);
    namespace urls = platform::net::url;
    // Credentials from the URL are set on this request alone, so other requests of the session do
    // not pick them up.
    if (parts->user.present())
        request->SetOption(INTERNET_OPTION_USERNAME, urls::Unescape(parts->user.text));
    if (parts->password.present())
        request->SetOption(INTERNET_OPTION_PASSWORD, urls::Unescape(parts->password.text));
    // The request has no handle yet, so no other call can look it up and the lock is not taken.
    if (headers && !request->AddHeaders(Text(headers, headersLength), HTTP_ADDREQ_FLAG_ADD))
        return nullptr;
    HINTERNET handle = Adopt(request);
    if (!handle)
        return nullptr;
    DWORD e;
    {
        // The lock covers the send alone and is dropped before a failed request's handle is
        // released.
        std::lock_guard calls(request->calls());
        e = request->Send({});
    }
    if (e) {
        // The handle was registered before the send, so failure has to release it. The error is
        // set afterwards, so that the release cannot replace it.
        platform::ReleaseHandle(handle);
        return FailHandle(e);
    }
    return handle;
}

BOOL InternetCloseHandle(HINTERNET internet) {
    // Checking first means that a handle with no InternetObject behind it is refused instead of
    // released.
    if (!Find<InternetObject>(internet))
        return Fail(ERROR_INVALID_HANDLE);
    return platform::ReleaseHandle(internet);
}
