// What the HTTP tests share: handles closed at the end of a test, and
// readers of a request's answer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/net/wininet.h"

namespace testnet {

// Closes the handle when it goes (a handle already closed is harmless).
class Internet {
public:
    Internet(HINTERNET handle = nullptr) : m_handle(handle) {}
    ~Internet() {
        if (m_handle)
            InternetCloseHandle(m_handle);
    }
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
    operator HINTERNET() const { return m_handle; }

private:
    HINTERNET m_handle;
};

// A session with a user agent and short time-outs.
inline HINTERNET OpenSession(DWORD access = INTERNET_OPEN_TYPE_DIRECT, LPCTSTR proxy = nullptr,
                             LPCTSTR bypass = nullptr) {
    HINTERNET session = InternetOpen(u"BrisvaneTest/1.0", access, proxy, bypass, 0);
    DWORD timeout = 5000;
    InternetSetOption(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    return session;
}

inline DWORD StatusOf(HINTERNET request) {
    DWORD status = 0, length = sizeof status;
    if (!HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
        return 0;
    return status;
}

// A text the response gives; empty when it has none.
inline std::u16string QueryText(HINTERNET request, DWORD level, DWORD* index = nullptr) {
    char16_t text[4096];
    DWORD length = sizeof text;
    if (!HttpQueryInfo(request, level, text, &length, index))
        return {};
    return std::u16string(text, length / sizeof(char16_t));
}

// The body as read in pieces of `piece` bytes; `ok` says whether the end came
// without a failure.
inline std::string ReadBody(HINTERNET request, bool* ok = nullptr, DWORD piece = 4096) {
    std::string body;
    std::string buffer(piece, '\0');
    for (;;) {
        DWORD n = 0;
        if (!InternetReadFile(request, buffer.data(), piece, &n)) {
            if (ok)
                *ok = false;
            return body;
        }
        if (n == 0)
            break;
        body.append(buffer.data(), n);
    }
    if (ok)
        *ok = true;
    return body;
}

} // namespace testnet
