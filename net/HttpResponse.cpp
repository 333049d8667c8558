/*
 * Wraps the WinINet calls that read an answer's status, headers and body, and opens sessions from
 * the proxy options. WinINet reports text sizes in bytes, so the header functions convert between
 * bytes and characters. The body is appended piece by piece to a caller's CBuffer, under a size
 * limit and a cancel flag.
 */
#include "net/HttpResponse.h"

#include <vector>

#include "app/Options.h"

BOOL QueryStatusText(HINTERNET request, CString& text) {
    text = QueryHeader(request, HTTP_QUERY_STATUS_TEXT, 255);
    return !text.IsEmpty();
}

DWORD QueryStatusCode(HINTERNET request) {
    DWORD code = 0, length = sizeof code;
    if (!HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &length, nullptr))
        return 0;
    return code;
}

CString QueryHeader(HINTERNET request, DWORD level, DWORD maxLength) {
    // One extra element holds the null. A value longer than maxLength makes the query fail and
    // yields an empty text, not a cut one.
    std::vector<TCHAR> text(maxLength + 1);
    DWORD length = static_cast<DWORD>(text.size() * sizeof(TCHAR));
    if (!HttpQueryInfo(request, level, text.data(), &length, nullptr))
        return CString();
    return CString(text.data(), static_cast<int>(length / sizeof(TCHAR)));
}

void ReadResponseHeaders(HINTERNET request, CMapStringToString& headers) {
    DWORD length = 0;
    // Called without a buffer to learn the needed size in bytes.
    HttpQueryInfo(request, HTTP_QUERY_RAW_HEADERS, nullptr, &length, nullptr);
    if (length == 0)
        return;
    std::vector<TCHAR> raw(length / sizeof(TCHAR) + 1);
    if (!HttpQueryInfo(request, HTTP_QUERY_RAW_HEADERS, raw.data(), &length, nullptr))
        return;
    const TCHAR* end = raw.data() + length / sizeof(TCHAR);
    // The block is a run of null-terminated lines, so each step skips a line and its null. The
    // status line "HTTP/1.1 200 OK" has no colon and is passed over.
    for (const TCHAR* line = raw.data(); line < end;) {
        CString text(line);
        line += text.GetLength() + 1;
        int colon = text.Find(u':');
        if (colon <= 0)
            continue;
        CString name = text.Left(colon);
        name.Trim().MakeLower();
        CString value = text.Mid(colon + 1);
        value.Trim();
        CString held;
        // Keeps repeated headers apart: a third "Set-Cookie" finds two names taken and becomes
        // "set-cookie__".
        while (headers.Lookup(name, held))
            name += u'_';
        headers.SetAt(name, value);
    }
}

BOOL ReadBodyToBuffer(HINTERNET request, CBuffer& body, const std::atomic<BOOL>& cancel) {
    for (;;) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0))
            return FALSE;
        if (available == 0)
            return TRUE;
        if (cancel)
            return FALSE;
        // Comparing with the room left, not with a sum, avoids overflow; the length never passes
        // the limit because a read adds at most what was available.
        if (available > kMaxHttpBody - body.m_nLength || !body.EnsureBuffer(available))
            return FALSE;
        DWORD read = 0;
        // Bytes were announced, so reading none means that the body broke off.
        if (!InternetReadFile(request, body.m_pBuffer + body.m_nLength, available, &read) || read == 0)
            return FALSE;
        body.m_nLength += read;
    }
}

HINTERNET OpenSessionFromOptions(const CString& userAgent, DWORD accessType) {
    // Held in locals so that the pointers stay valid during InternetOpen.
    CString proxy = Options.Internet.strProxyServer.Get();
    CString bypass = Options.Internet.strProxyByPass.Get();
    return InternetOpen(userAgent, accessType, proxy.IsEmpty() ? nullptr : static_cast<LPCTSTR>(proxy),
                        bypass.IsEmpty() ? nullptr : static_cast<LPCTSTR>(bypass), 0);
}

// The comparison is case-sensitive: "https" passes, "HTTP" does not.
BOOL IsHttpUrl(LPCTSTR url) { return url && CString(url).Left(4) == u"http"; }

BOOL SetTextOption(HINTERNET handle, DWORD option, const CString& text) {
    // The length is in characters, without the null.
    return InternetSetOption(handle, option, const_cast<TCHAR*>(static_cast<LPCTSTR>(text)),
                             static_cast<DWORD>(text.GetLength()));
}
