// The HTTP library against the scripted server: redirects, authentication,
// proxies, odd answers, stalls, broken bodies and closes from other threads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/sync.h"
#include "platform/core/thread.h"
#include "platform/core/utf8.h"
#include "tests/platform/net/http_partners.h"
#include "tests/platform/net/internet_test.h"
#include "tests/support/loopback_url.h"
#include "tests/support/worker_thread.h"

using namespace testnet;
using testsupport::LoopbackUrl;

namespace {

std::u16string Script(const std::string& path) { return LoopbackUrl(Partners().script, path); }

class HttpFaults : public ::testing::Test {
protected:
    HINTERNET Open(const std::u16string& url) {
        return InternetOpenUrl(m_session, url.c_str(), nullptr, 0, INTERNET_FLAG_KEEP_CONNECTION, 0);
    }
    // A request of the scripted server through the handle tree, not sent yet.
    HINTERNET Request(HINTERNET session, const char16_t* object) {
        HINTERNET connection = InternetConnect(session, u"127.0.0.1", Partners().script, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0);
        return HttpOpenRequest(connection, u"GET", object, nullptr, nullptr, nullptr, INTERNET_FLAG_RELOAD,
                               0);
    }
    void SetText(HINTERNET h, DWORD option, const char16_t* text) {
        ASSERT_TRUE(InternetSetOption(h, option, const_cast<char16_t*>(text), 0));
    }

    Internet m_session{OpenSession()};
};

TEST_F(HttpFaults, OpeningAUrlFollowsABoundedNumberOfRedirects) {
    const std::string here = "http://127.0.0.1:" + std::to_string(Partners().script);
    struct Case {
        std::string path;
        DWORD status;
        std::string bodyStart;
    } cases[] = {
        {"/redirect/to?/echo", 200, "GET /echo "},
        {"/redirect/to?../echo%3Fx", 200, "GET /echo?x "},
        {"/redirect/to?" + here + "/echo", 200, "GET /echo "},
        {"/redirect/chain/10", 200, "end of chain"},
        {"/redirect/chain/11", 302, ""},
        {"/redirect/loop", 302, "again"},
        {"/redirect/to?mailto:someone@example.com", 302, "moved"},
    };
    for (const auto& c : cases) {
        Internet request{Open(Script(c.path))};
        ASSERT_TRUE(request) << c.path;
        EXPECT_EQ(StatusOf(request), c.status) << c.path;
        EXPECT_EQ(ReadBody(request).substr(0, c.bodyStart.size()), c.bodyStart) << c.path;
    }
}

TEST_F(HttpFaults, CredentialsOfAUrlGoOnlyToItsOwnHost) {
    const std::string port = std::to_string(Partners().script);
    Internet same{Open(platform::Utf8ToUtf16("http://user:secret@127.0.0.1:" + port + "/redirect/to?/auth"))};
    EXPECT_EQ(ReadBody(same), "welcome");
    Internet other{Open(platform::Utf8ToUtf16("http://user:secret@127.0.0.1:" + port +
                                              "/redirect/to?http://localhost:" + port + "/echo"))};
    std::string echoed = ReadBody(other);
    EXPECT_NE(echoed.find("Host: localhost"), std::string::npos);
    EXPECT_EQ(echoed.find("Authorization"), std::string::npos);
}

TEST_F(HttpFaults, ARequestGoesOutWithItsHeaders) {
    HINTERNET connection = InternetConnect(m_session, u"127.0.0.1", Partners().script, nullptr, nullptr,
                                           INTERNET_SERVICE_HTTP, 0, 0);
    LPCTSTR accept[] = {u"text/xml", u"*/*", nullptr};
    HINTERNET request = HttpOpenRequest(
        connection, u"GET", u"/echo?q=1", nullptr, u"http://127.0.0.1/from/", accept,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
    ASSERT_TRUE(HttpAddRequestHeaders(request, u"X-One: 1\r\nX-Two: 2\r\n", static_cast<DWORD>(-1),
                                      HTTP_ADDREQ_FLAG_ADD));
    ASSERT_TRUE(
        HttpAddRequestHeaders(request, u"X-One: uno", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_REPLACE));
    EXPECT_FALSE(
        HttpAddRequestHeaders(request, u"X-Two: again", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    EXPECT_FALSE(
        HttpAddRequestHeaders(request, u"no colon here", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    std::string echoed = ReadBody(request) + "\r\n";
    for (const char* line :
         {"GET /echo?q=1 HTTP/1.1\r\n", "Host: 127.0.0.1:", "User-Agent: BrisvaneTest/1.0\r\n",
          "Referer: http://127.0.0.1/from/\r\n", "Accept: text/xml, */*\r\n", "Pragma: no-cache\r\n",
          "X-One: uno\r\n", "X-Two: 2\r\n"})
        EXPECT_NE(echoed.find(line), std::string::npos) << line << " in\n" << echoed;
}

TEST_F(HttpFaults, A401IsAnsweredBySendingAgainWithTheCredentials) {
    HINTERNET request = Request(m_session, u"/auth");
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(request), 401u);
    EXPECT_EQ(QueryText(request, HTTP_QUERY_WWW_AUTHENTICATE), u"Basic realm=\"test\"");
    EXPECT_EQ(ReadBody(request), "denied");
    SetText(request, INTERNET_OPTION_USERNAME, u"user");
    SetText(request, INTERNET_OPTION_PASSWORD, u"secret");
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(request), 200u);
    EXPECT_EQ(ReadBody(request), "welcome");
}

TEST_F(HttpFaults, A407IsAnsweredBySendingAgainWithTheProxyCredentials) {
    std::u16string proxy = platform::Utf8ToUtf16("127.0.0.1:" + std::to_string(Partners().script));
    Internet session{OpenSession(INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), u"<local>")};
    HINTERNET connection =
        InternetConnect(session, u"far.example", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequest(connection, u"GET", u"/x", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(request), 407u);
    ReadBody(request);
    SetText(request, INTERNET_OPTION_PROXY_USERNAME, u"proxyuser");
    SetText(request, INTERNET_OPTION_PROXY_PASSWORD, u"proxysecret");
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(StatusOf(request), 200u);
    std::string seen = ReadBody(request);
    EXPECT_NE(seen.find("proxied GET http://far.example/x HTTP/1.1"), std::string::npos) << seen;

    // Hosts of the bypass list are reached directly: the proxy would want
    // credentials.
    Internet direct{
        InternetOpenUrl(session, LoopbackUrl(Partners().nginx, "/hello.txt").c_str(), nullptr, 0, 0, 0)};
    EXPECT_EQ(StatusOf(direct), 407u) << "127.0.0.1 has dots: not local";
    Internet bypassing{OpenSession(INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), u"*.example 127.0.0.*")};
    Internet reached{
        InternetOpenUrl(bypassing, LoopbackUrl(Partners().nginx, "/hello.txt").c_str(), nullptr, 0, 0, 0)};
    EXPECT_EQ(ReadBody(reached), "hello, world\n");
}

TEST_F(HttpFaults, OddAnswersReachTheCallerAsTheyAre) {
    struct Case {
        const char* path;
        DWORD status;
        const char* body;
        bool announcedLength;
    } cases[] = {
        {"/missing", 404, "not here", true},
        {"/range-ignored", 200, "0123456789", true},
        {"/chunked", 200, "hello chunked world", false},
    };
    for (const auto& c : cases) {
        Internet request{Request(m_session, platform::Utf8ToUtf16(c.path).c_str())};
        HttpAddRequestHeaders(request, u"Range: bytes=5-", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD);
        ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0)) << c.path;
        EXPECT_EQ(StatusOf(request), c.status) << c.path;
        if (!c.announcedLength) {
            EXPECT_EQ(InternetSetFilePointer(request, 0, nullptr, FILE_END, 0), INVALID_SET_FILE_POINTER);
        }
        EXPECT_EQ(ReadBody(request, nullptr, 3), c.body) << c.path;
    }
}

TEST_F(HttpFaults, SilentServersTimeOutAndBrokenBodiesFail) {
    DWORD shortWait = 300;
    ASSERT_TRUE(InternetSetOption(m_session, INTERNET_OPTION_RECEIVE_TIMEOUT, &shortWait, sizeof shortWait));

    Internet silent{Request(m_session, u"/stall-headers")};
    EXPECT_FALSE(HttpSendRequest(silent, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);

    struct Case {
        const char* path;
        size_t before;
        DWORD error;
    } cases[] = {
        {"/stall-body", 10, ERROR_INTERNET_TIMEOUT},
        {"/close-mid-body", 100, ERROR_INTERNET_CONNECTION_ABORTED},
    };
    for (const auto& c : cases) {
        Internet request{Request(m_session, platform::Utf8ToUtf16(c.path).c_str())};
        ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
        bool ok = true;
        EXPECT_EQ(ReadBody(request, &ok, 7).size(), c.before) << c.path;
        EXPECT_FALSE(ok) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }

    Internet huge{Request(m_session, u"/huge-headers")};
    EXPECT_FALSE(HttpSendRequest(huge, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_HTTP_INVALID_SERVER_RESPONSE);
}

TEST_F(HttpFaults, ClosingTheSessionFromAnotherThreadEndsABlockedRead) {
    HINTERNET session = OpenSession();
    HINTERNET request = Request(session, u"/stall-body");
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    char buffer[10];
    DWORD n = 0;
    ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &n));
    ASSERT_EQ(n, 10u);
    std::thread closer([session] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        InternetCloseHandle(session);
    });
    char more[10];
    EXPECT_FALSE(InternetReadFile(request, more, sizeof more, &n)) << "the stalled read is cut short";
    DWORD error = GetLastError();
    EXPECT_TRUE(error == ERROR_INTERNET_OPERATION_CANCELLED || error == ERROR_INVALID_HANDLE) << error;
    closer.join();
}

TEST_F(HttpFaults, AStopRequestEndsABlockedCall) {
    std::u16string url = Script("/stall-headers");
    bool opened = true;
    DWORD error = 0;
    {
        testsupport::WorkerThread worker([&] {
            opened = InternetOpenUrl(m_session, url.c_str(), nullptr, 0, 0, 0) != nullptr;
            error = GetLastError();
            return 0u;
        });
        ASSERT_TRUE(TerminateThread(worker.m_hThread, 0));
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED);
}

TEST_F(HttpFaults, AReaderThatStopsReadingStopsTheTransfer) {
    constexpr size_t kSize = 64 << 20;
    Internet request{Open(Script("/stream?" + std::to_string(kSize)))};
    ASSERT_TRUE(request);
    char first;
    DWORD n = 0;
    ASSERT_TRUE(InternetReadFile(request, &first, 1, &n));

    // The server notes how far it got when it had to wait for this reader.
    std::string status;
    for (;;) {
        Internet probe{Open(Script("/stream-status"))};
        status = ReadBody(probe);
        if (status.rfind("running", 0) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(status.rfind("blocked ", 0), 0u) << status;
    EXPECT_LT(std::stoull(status.substr(8)), 16u << 20) << "what waits for the reader is bounded";

    std::string rest = ReadBody(request, nullptr, 65536);
    ASSERT_EQ(rest.size() + 1, kSize);
    bool intact = first == 0;
    for (size_t i = 0; i < rest.size() && intact; i += 4093)
        intact = static_cast<unsigned char>(rest[i]) == (i + 1) % 251;
    EXPECT_TRUE(intact);
}

} // namespace
