// The device's URL calls: splitting, combining, canonical forms and the class
// library's parser.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/utf8.h"
#include "platform/net/wininet.h"

namespace {

std::string Narrow(std::u16string_view text) { return platform::Utf16ToUtf8(text); }
std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

struct Cracked {
    bool ok = false;
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    std::string host, user, password, path, extra;
    INTERNET_PORT port = 0;
};

Cracked Crack(const std::string& url, bool wantExtra = true, DWORD flags = 0) {
    TCHAR scheme[32], host[256], user[64], password[64], path[1024], extra[1024];
    URL_COMPONENTS c{};
    c.dwStructSize = sizeof c;
    c.lpszScheme = scheme, c.dwSchemeLength = 32;
    c.lpszHostName = host, c.dwHostNameLength = 256;
    c.lpszUserName = user, c.dwUserNameLength = 64;
    c.lpszPassword = password, c.dwPasswordLength = 64;
    c.lpszUrlPath = path, c.dwUrlPathLength = 1024;
    if (wantExtra)
        c.lpszExtraInfo = extra, c.dwExtraInfoLength = 1024;
    std::u16string text = Wide(url);
    Cracked r;
    r.ok = InternetCrackUrl(text.c_str(), 0, flags, &c);
    if (!r.ok)
        return r;
    r.scheme = c.nScheme;
    r.port = c.nPort;
    r.host = Narrow({host, c.dwHostNameLength});
    r.user = Narrow({user, c.dwUserNameLength});
    r.password = Narrow({password, c.dwPasswordLength});
    r.path = Narrow({path, c.dwUrlPathLength});
    if (wantExtra)
        r.extra = Narrow({extra, c.dwExtraInfoLength});
    return r;
}

TEST(InternetCrackUrl, SplitsIntoCopies) {
    Cracked a = Crack("http://user:p%40ss@Example.COM:8080/a/b.txt?x=1&y=%41#top");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.scheme, INTERNET_SCHEME_HTTP);
    EXPECT_EQ(a.host, "Example.COM");
    EXPECT_EQ(a.port, 8080);
    EXPECT_EQ(a.user, "user");
    EXPECT_EQ(a.password, "p%40ss");
    EXPECT_EQ(a.path, "/a/b.txt");
    EXPECT_EQ(a.extra, "?x=1&y=%41#top");

    Cracked b = Crack("https://host", false);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.scheme, INTERNET_SCHEME_HTTPS);
    EXPECT_EQ(b.port, 443);
    EXPECT_EQ(b.path, "");

    Cracked c = Crack("http://h/p?q=1", false);
    EXPECT_EQ(c.path, "/p?q=1") << "without an extra-info component the path keeps the query";
    EXPECT_EQ(c.port, 80);

    EXPECT_EQ(Crack("http://u:p%40ss@h/", true, ICU_DECODE).password, "p@ss");
    EXPECT_EQ(Crack("http://h/a b", true, ICU_ESCAPE).path, "/a%20b");

    for (const char* bad : {"", "/relative/path", "no scheme here", "http://h:99999/"}) {
        EXPECT_FALSE(Crack(bad).ok) << bad;
        EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL) << bad;
    }
    EXPECT_FALSE(Crack("madeup://h/").ok);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
}

TEST(InternetCrackUrl, PointsIntoTheUrlWhenNoBufferIsGiven) {
    std::u16string url = u"http://h\u00e9te:81/p\u00e5th?q";
    URL_COMPONENTS c{};
    c.dwStructSize = sizeof c;
    c.dwHostNameLength = 1;
    c.dwUrlPathLength = 1;
    c.dwExtraInfoLength = 1;
    ASSERT_TRUE(InternetCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &c));
    EXPECT_EQ(std::u16string(c.lpszHostName, c.dwHostNameLength), u"h\u00e9te");
    EXPECT_EQ(c.lpszHostName, url.c_str() + 7);
    EXPECT_EQ(std::u16string(c.lpszUrlPath, c.dwUrlPathLength), u"/p\u00e5th");
    EXPECT_EQ(std::u16string(c.lpszExtraInfo, c.dwExtraInfoLength), u"?q");
    EXPECT_EQ(c.lpszScheme, nullptr) << "a component of length 0 is not wanted";

    TCHAR tiny[3];
    URL_COMPONENTS small{};
    small.dwStructSize = sizeof small;
    small.lpszHostName = tiny;
    small.dwHostNameLength = 3;
    EXPECT_FALSE(InternetCrackUrl(url.c_str(), 0, 0, &small));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small.dwHostNameLength, 5u) << "the room needed, with the null";
}

std::string Combine(const char* base, const char* relative) {
    TCHAR out[1024];
    DWORD length = 1024;
    if (!InternetCombineUrl(Wide(base).c_str(), Wide(relative).c_str(), out, &length, ICU_BROWSER_MODE))
        return "<failed>";
    EXPECT_EQ(length, std::char_traits<char16_t>::length(out));
    return Narrow({out, length});
}

TEST(InternetCombineUrl, ResolvesAsABrowserDoes) {
    const char* base = "http://h/a/x?q#f";
    struct Case {
        const char* relative;
        const char* combined;
    } cases[] = {
        {"/b", "http://h/b"},
        {"b", "http://h/a/b"},
        {"../c/./d", "http://h/c/d"},
        {"../../../../e", "http://h/e"},
        {"?z", "http://h/a/x?z"},
        {"#g", "http://h/a/x?q#g"},
        {"", "http://h/a/x?q"},
        {"//o/p", "http://o/p"},
        {"https://o/z", "https://o/z"},
        {"  /trimmed  ", "http://h/trimmed"},
        {"with space", "http://h/a/with%20space"},
        {"%41%2f", "http://h/a/%41%2f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Combine(base, c.relative), c.combined) << c.relative;
    EXPECT_EQ(Combine("not a url", "/b"), "<failed>");

    DWORD length = 3;
    TCHAR small[3];
    EXPECT_FALSE(InternetCombineUrl(u"http://h/", u"abc", small, &length, ICU_BROWSER_MODE));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 13u);
}

TEST(InternetCanonicalizeUrl, EscapesAndResolvesDots) {
    struct Case {
        const char* url;
        DWORD flags;
        const char* canonical;
    } cases[] = {
        {"HTTP://h/a/./b/../c d", 0, "http://h/a/c%20d"},
        {"http://h/a/./b c", ICU_NO_META, "http://h/a/./b%20c"},
        {"http://h/a b", ICU_NO_ENCODE, "http://h/a b"},
        {"http://h/%41%42", ICU_DECODE | ICU_NO_ENCODE, "http://h/AB"},
        {"http://h/a b?c d", ICU_BROWSER_MODE, "http://h/a%20b?c d"},
        {"http://h/\xc3\xa9%", ICU_ENCODE_SPACES_ONLY, "http://h/\xc3\xa9%"},
        {"http://h/%", ICU_ENCODE_PERCENT, "http://h/%25"},
    };
    for (const auto& c : cases) {
        TCHAR out[512];
        DWORD length = 512;
        ASSERT_TRUE(InternetCanonicalizeUrl(Wide(c.url).c_str(), out, &length, c.flags)) << c.url;
        EXPECT_EQ(Narrow({out, length}), c.canonical) << c.url;
    }
}

TEST(AfxParseURL, SplitsCompleteUrlsOnly) {
    struct Case {
        const char* url;
        BOOL ok;
        DWORD service;
        const char* server;
        const char* object;
        INTERNET_PORT port;
    } cases[] = {
        {"http://h/x/y.xml?a=1#frag", TRUE, AFX_INET_SERVICE_HTTP, "h", "/x/y.xml?a=1", 80},
        {"https://h", TRUE, AFX_INET_SERVICE_HTTPS, "h", "/", 443},
        {"HTTP://Host:8080/", TRUE, AFX_INET_SERVICE_HTTP, "Host", "/", 8080},
        {"ftp://h/f", TRUE, AFX_INET_SERVICE_FTP, "h", "/f", 21},
        {"www.example.com/a", TRUE, AFX_INET_SERVICE_HTTP, "www.example.com", "/a", 80},
        {"/relative/path", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"example.com/a", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
    };
    for (const auto& c : cases) {
        DWORD service = 99;
        CString server, object;
        INTERNET_PORT port = 1;
        EXPECT_EQ(AfxParseURL(Wide(c.url).c_str(), service, server, object, port), c.ok) << c.url;
        EXPECT_EQ(service, c.service) << c.url;
        EXPECT_EQ(Narrow(server.view()), c.server) << c.url;
        EXPECT_EQ(Narrow(object.view()), c.object) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
    DWORD service;
    CString server, object, user, password;
    INTERNET_PORT port;
    ASSERT_TRUE(AfxParseURLEx(u"http://me%40home:p%3Ass@h/", service, server, object, port, user, password));
    EXPECT_EQ(user, CString(u"me@home"));
    EXPECT_EQ(password, CString(u"p:ss"));
}

} // namespace
