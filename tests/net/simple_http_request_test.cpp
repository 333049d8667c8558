/*
 * Runs CSimpleHttpRequest against local servers, from taking a URL to reading the answer. A test
 * sets the URL, calls Execute, which blocks until the request ends, and only then reads status,
 * headers and body, the body through BodyOf. InflateResponse is a separate step after Execute. The
 * servers are told apart by port, and the script server provides the echo, the redirect and the
 * answers that break off or stall.
 */
#include "net/SimpleHttpRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/core/utf8.h"
#include "tests/net/http_servers.h"
#include "tests/net/net_test.h"
#include "tests/support/loopback_url.h"

namespace {

using testnet::Servers;
using testsupport::LoopbackUrl;

// Copies by pointer and length, so zero bytes in a body survive. No buffer and an empty body both
// give an empty string; a test that must tell them apart asks for the buffer itself.
std::string BodyOf(const CSimpleHttpRequest& request) {
    const CBuffer* body = request.GetResponseBuffer();
    return body ? std::string(reinterpret_cast<const char*>(body->m_pBuffer), body->m_nLength)
                : std::string();
}

class SimpleHttpRequestTest : public testnet::NetTest {};

TEST_F(SimpleHttpRequestTest, TakesOnlyUrlsThatBeginWithHttp) {
    const struct {
        const char16_t* url;
        BOOL accepted;
    } cases[] = {{u"http://h/a", TRUE},
                 {u"https://h/a", TRUE},
                 {u"HTTP://h/a", FALSE},
                 {u"ftp://h/a", FALSE},
                 {u"", FALSE}};
    for (const auto& c : cases) {
        CSimpleHttpRequest request;
        EXPECT_EQ(request.SetURL(c.url), c.accepted) << platform::Utf16ToUtf8(c.url);
        EXPECT_EQ(request.GetURL(), c.accepted ? CString(c.url) : CString());
    }
}

TEST_F(SimpleHttpRequestTest, FetchesBodyAndHeaders) {
    CSimpleHttpRequest request;
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().nginx, "/plain.txt").c_str()));
    ASSERT_TRUE(request.Execute());
    EXPECT_EQ(request.GetStatusCode(), 200u);
    EXPECT_EQ(BodyOf(request), testnet::kPayload);
    EXPECT_EQ(request.GetHeader(u"Content-Length"), CString(u"31"));
    EXPECT_TRUE(request.InflateResponse()); // no encoding: left as it is
    EXPECT_EQ(BodyOf(request), testnet::kPayload);

    // The same object runs the next request with a fresh answer.
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().nginx, "/twice").c_str()));
    ASSERT_TRUE(request.Execute());
    // The two values are found under different names, the second with an underscore at the end. A
    // header the answer lacks reads as an empty string, and the short body "ok" would show any
    // rest of the 31 bytes fetched before.
    EXPECT_EQ(request.GetHeader(u"x-twice"), CString(u"one"));
    EXPECT_EQ(request.GetHeader(u"X-TWICE_"), CString(u"two"));
    EXPECT_EQ(request.GetHeader(u"content-encoding"), CString());
    EXPECT_EQ(BodyOf(request), "ok");
}

TEST_F(SimpleHttpRequestTest, SendsUserAgentAndExtraHeaders) {
    CSimpleHttpRequest request;
    request.SetUserAgent(u"Tester/2");
    request.AddHeader(u"Accept-Encoding", u"gzip");
    request.AddHeader(u"X-Extra", u"1");
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().script, "/echo").c_str()));
    ASSERT_TRUE(request.Execute());
    std::string echo = BodyOf(request);
    // The line end in the first two searches proves that the value is complete. X-Extra is tied to
    // the start of a line instead, and nothing is claimed about what follows it.
    EXPECT_NE(echo.find("User-Agent: Tester/2\r\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("Accept-Encoding: gzip\r\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("\r\nX-Extra: 1"), std::string::npos) << echo;
}

TEST_F(SimpleHttpRequestTest, DecodesAsContentEncodingSays) {
    const struct {
        const char* path;
        BOOL decoded;
    } cases[] = {{"/gzip", TRUE}, {"/deflate", TRUE}, {"/broken", FALSE}};
    for (const auto& c : cases) {
        CSimpleHttpRequest request;
        ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().nginx, c.path).c_str()));
        ASSERT_TRUE(request.Execute()) << c.path;
        // Execute succeeds for /broken too: a body that cannot be decoded is found out only here,
        // so callers have to check both results.
        EXPECT_EQ(request.InflateResponse(), c.decoded) << c.path;
        if (c.decoded) {
            EXPECT_EQ(BodyOf(request), testnet::kPayload) << c.path;
        }
    }
    // Having no body is a failure, whereas a body without an encoding counts as success.
    CSimpleHttpRequest none;
    EXPECT_FALSE(none.InflateResponse()); // no body yet
}

TEST_F(SimpleHttpRequestTest, FollowsRedirectsAndReadsLargeBodies) {
    CSimpleHttpRequest request;
    // The target is a full URL because the redirect leads from the script server's port to the
    // nginx one.
    std::string target = "http://127.0.0.1:" + std::to_string(Servers().nginx) + "/big.bin";
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().script, "/redirect/to?" + target).c_str()));
    ASSERT_TRUE(request.Execute());
    EXPECT_EQ(BodyOf(request), Servers().big);
}

TEST_F(SimpleHttpRequestTest, FailuresEndWithTheirStatus) {
    const struct {
        unsigned short port;
        const char* path;
        DWORD status;
    } cases[] = {
        {Servers().nginx, "/missing", 404},        // an answer, but no success
        {Servers().script, "/close-mid-body", 0},  // an incomplete body
        {Servers().script, "/stream?35000000", 0}, // more than a body may hold in memory
        {1, "/", 0},                               // nobody listens
    };
    // A FALSE from Execute does not mean that nothing was answered: 404 keeps its status. A body
    // that breaks off came after a status line, yet the status reads 0 and the headers are gone,
    // so a partial answer cannot pass for a real one.
    for (const auto& c : cases) {
        CSimpleHttpRequest request;
        ASSERT_TRUE(request.SetURL(LoopbackUrl(c.port, c.path).c_str()));
        EXPECT_FALSE(request.Execute()) << c.path;
        EXPECT_EQ(request.GetStatusCode(), c.status) << c.path;
        if (c.status == 0) {
            EXPECT_EQ(request.GetHeader(u"content-length"), CString()) << c.path;
        }
    }
}

TEST_F(SimpleHttpRequestTest, CancelFromAnotherThreadEndsAStalledRequest) {
    CSimpleHttpRequest request;
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().script, "/stall-body").c_str()));
    // Waiting for IsPending makes sure that the checks and Cancel meet a running request. While it
    // runs, the body is withheld and a new URL is refused.
    std::thread canceller([&] {
        while (!request.IsPending())
            std::this_thread::yield();
        EXPECT_EQ(request.GetResponseBuffer(), nullptr);
        EXPECT_FALSE(request.SetURL(u"http://elsewhere/"));
        request.Cancel();
    });
    EXPECT_FALSE(request.Execute());
    // The join comes before the last checks, so the other thread no longer uses the request when
    // its state is read and its URL is set again.
    canceller.join();
    EXPECT_EQ(request.GetStatusCode(), 0u);
    EXPECT_FALSE(request.IsPending());

    // Cancelled once, the object still runs the next request.
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().nginx, "/plain.txt").c_str()));
    EXPECT_TRUE(request.Execute());
}

} // namespace
