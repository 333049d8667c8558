// The HTTP library against a real nginx: the handle tree, responses and their
// headers, ranges, redirects, Basic authentication and closing.
#include <gtest/gtest.h>

#include "platform/core/handle.h"
#include "tests/platform/net/http_partners.h"
#include "tests/platform/net/internet_test.h"
#include "tests/support/loopback_url.h"

using namespace testnet;
using testsupport::LoopbackUrl;

namespace {

constexpr DWORD kClientFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT;

class Http : public ::testing::Test {
protected:
    // A GET request of `object` on nginx, not sent yet.
    HINTERNET Request(const char16_t* object, LPCTSTR user = nullptr, LPCTSTR password = nullptr) {
        m_connection = InternetConnect(m_session, u"127.0.0.1", Partners().nginx, user, password,
                                       INTERNET_SERVICE_HTTP, 0, 0);
        LPCTSTR accept[] = {u"*/*", nullptr};
        return HttpOpenRequest(m_connection, u"GET", object, nullptr, nullptr, accept, kClientFlags, 0);
    }

    Internet m_session{OpenSession()};
    HINTERNET m_connection = nullptr; // closed with the session
};

TEST_F(Http, AGetAnswersWithStatusHeadersAndBody) {
    HINTERNET request = Request(u"/hello.txt");
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(request), 200u);
    EXPECT_EQ(QueryText(request, HTTP_QUERY_STATUS_TEXT), u"OK");
    EXPECT_EQ(QueryText(request, HTTP_QUERY_CONTENT_LENGTH), u"13");

    std::u16string raw = QueryText(request, HTTP_QUERY_RAW_HEADERS);
    EXPECT_EQ(raw.substr(0, raw.find(u'\0')), u"HTTP/1.1 200 OK") << "the status line comes first";
    EXPECT_NE(raw.find(std::u16string(u"\0Content-Length: 13\0", 20)), std::u16string::npos);
    std::u16string crlf = QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF);
    EXPECT_EQ(crlf.substr(crlf.size() - 4), u"\r\n\r\n");

    DWORD available = 0;
    ASSERT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_GT(available, 0u);
    EXPECT_EQ(ReadBody(request), "hello, world\n");
    ASSERT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_EQ(available, 0u) << "nothing is left at the end";
}

TEST_F(Http, HeadersAreFoundByNameWithTheBufferSizesOfTheDevice) {
    HINTERNET request = Request(u"/hello.txt");
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    char16_t name[64] = u"server";
    DWORD length = sizeof name;
    ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_CUSTOM, name, &length, nullptr));
    EXPECT_EQ(std::u16string(name, length / 2).substr(0, 6), u"nginx/");
    EXPECT_EQ(QueryText(request, HTTP_QUERY_CONTENT_TYPE), u"application/octet-stream");

    char16_t small[2];
    length = sizeof small;
    EXPECT_FALSE(HttpQueryInfo(request, HTTP_QUERY_STATUS_TEXT, small, &length, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 6u) << "two characters and the null, in bytes";

    length = sizeof name;
    EXPECT_FALSE(HttpQueryInfo(request, HTTP_QUERY_LOCATION, name, &length, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
}

TEST_F(Http, ARangeAnswersWithPartialContent) {
    HINTERNET request = Request(u"/big.bin");
    ASSERT_TRUE(HttpAddRequestHeaders(request, u"Range: bytes=1000-\r\n", static_cast<DWORD>(-1),
                                      HTTP_ADDREQ_FLAG_ADD));
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(request), 206u);
    EXPECT_EQ(QueryText(request, HTTP_QUERY_CONTENT_RANGE), u"bytes 1000-1048575/1048576");
    bool ok = false;
    EXPECT_EQ(ReadBody(request, &ok, 65536), Partners().bigFile.substr(1000));
    EXPECT_TRUE(ok);
}

TEST_F(Http, TheEndOfABodyOfKnownLengthIsItsLength) {
    HINTERNET request = Request(u"/big.bin");
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(InternetSetFilePointer(request, 0, nullptr, FILE_END, 0), 1u << 20);
    DWORD n = 1;
    char byte;
    ASSERT_TRUE(InternetReadFile(request, &byte, 1, &n));
    EXPECT_EQ(n, 0u) << "the position is at the end";
    EXPECT_EQ(InternetSetFilePointer(request, 10, nullptr, FILE_BEGIN, 0), INVALID_SET_FILE_POINTER);
}

TEST_F(Http, RedirectsAreFollowedOnlyWhenOpeningAUrl) {
    HINTERNET request = Request(u"/old");
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(request), 302u);
    EXPECT_EQ(QueryText(request, HTTP_QUERY_LOCATION).substr(0, 7), u"http://");

    Internet opened{InternetOpenUrl(m_session, LoopbackUrl(Partners().nginx, "/old").c_str(), nullptr, 0,
                                    INTERNET_FLAG_KEEP_CONNECTION, 0)};
    ASSERT_TRUE(opened);
    EXPECT_EQ(StatusOf(opened), 200u);
    EXPECT_EQ(ReadBody(opened), "hello, world\n");
}

TEST_F(Http, BasicAuthenticationWithTheConnectionsCredentials) {
    HINTERNET denied = Request(u"/private/secret.txt");
    ASSERT_TRUE(HttpSendRequest(denied, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(denied), 401u);

    HINTERNET wrong = Request(u"/private/secret.txt", u"user", u"wrong");
    ASSERT_TRUE(HttpSendRequest(wrong, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(wrong), 401u);

    HINTERNET allowed = Request(u"/private/secret.txt", u"user", u"secret");
    ASSERT_TRUE(HttpSendRequest(allowed, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(allowed), 200u);
    EXPECT_EQ(ReadBody(allowed), "the secret\n");
}

TEST_F(Http, ClosingAHandleClosesEverythingBelowItOnce) {
    size_t before = platform::CountHandles();
    HINTERNET session = OpenSession();
    HINTERNET connection = InternetConnect(session, u"127.0.0.1", Partners().nginx, nullptr, nullptr,
                                           INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequest(connection, nullptr, u"/hello.txt", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(platform::CountHandles(), before + 3);

    ASSERT_TRUE(InternetCloseHandle(session));
    EXPECT_EQ(platform::CountHandles(), before);
    DWORD n;
    char byte;
    EXPECT_FALSE(InternetReadFile(request, &byte, 1, &n));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(InternetCloseHandle(request)) << "a second close only fails";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(InternetConnect(session, u"127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0),
              nullptr);
}

TEST_F(Http, ManyRequestsOnOneSessionOneAfterTheOther) {
    for (int i = 0; i < 20; ++i) {
        Internet request{Request(u"/hello.txt")};
        ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
        ASSERT_EQ(ReadBody(request), "hello, world\n");
    }
}

} // namespace
