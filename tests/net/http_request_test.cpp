/*
 * Runs CHttpRequest against real loopback servers: a test sets the URL, calls Execute, which
 * returns when the request has ended, and then reads the outcome from the same object. Redirects,
 * errors, credentials, probing, saving to a file and cancelling are covered this way. The expected
 * bodies come from the server fixture, so they are compared byte for byte.
 */
#include "net/HttpRequest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/utf8.h"
#include "tests/net/http_servers.h"
#include "tests/net/net_test.h"
#include "tests/support/loopback_url.h"

namespace {

using testnet::Servers;
using testsupport::LoopbackUrl;

// Builds the string from pointer and length because a body may hold zero bytes, as /big.bin does
// from its first byte on. A request without a buffer gives an empty string.
std::string BodyOf(const CHttpRequest& request) {
    const CBuffer* body = request.GetResponseBuffer();
    return body ? std::string(reinterpret_cast<const char*>(body->m_pBuffer), body->m_nLength)
                : std::string();
}

class HttpRequestTest : public testnet::NetTest {};

TEST_F(HttpRequestTest, FollowsRelativeRedirectsToTheFinalUrl) {
    CHttpRequest request;
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().script, "/redirect/chain/3").c_str()));
    ASSERT_TRUE(request.Execute());
    EXPECT_EQ(request.GetURL(), CString(LoopbackUrl(Servers().script, "/redirect/chain/0").c_str()));

    // The same object is used again after a success. A redirect that never ends must fail, and the
    // status left behind is that of the last redirect answer.
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().script, "/redirect/loop").c_str()));
    EXPECT_FALSE(request.Execute());
    EXPECT_EQ(request.GetStatusCode(), 302u);
}

TEST_F(HttpRequestTest, AnswersAndFailures) {
    const struct {
        unsigned short port;
        const char* path;
        BOOL success;
        DWORD status;
    } cases[] = {
        {Servers().nginx, "/big.bin", TRUE, 200},
        {Servers().nginx, "/missing", FALSE, 404},       // after two retries
        {Servers().script, "/auth", FALSE, 401},         // no credentials: at once
        {Servers().script, "/close-mid-body", FALSE, 0}, // incomplete body
    };
    for (const auto& c : cases) {
        CHttpRequest request;
        ASSERT_TRUE(request.SetURL(LoopbackUrl(c.port, c.path).c_str()));
        EXPECT_EQ(request.Execute(), c.success) << c.path;
        EXPECT_EQ(request.GetStatusCode(), c.status) << c.path;
    }
    CHttpRequest big;
    ASSERT_TRUE(big.SetURL(LoopbackUrl(Servers().nginx, "/big.bin").c_str()));
    ASSERT_TRUE(big.Execute());
    EXPECT_EQ(BodyOf(big), Servers().big);
}

TEST_F(HttpRequestTest, CredentialsAnswerAChallenge) {
    CHttpRequest request;
    request.SetCredentials(u"user", u"secret");
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().script, "/auth").c_str()));
    EXPECT_TRUE(request.Execute());
}

TEST_F(HttpRequestTest, ProbeLearnsTheLength) {
    CHttpRequest request;
    // With reading to the buffer off the request still succeeds and learns the length, but no
    // response buffer exists afterwards.
    request.SetReadToBuffer(FALSE);
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().nginx, "/big.bin").c_str()));
    ASSERT_TRUE(request.Execute());
    EXPECT_EQ(request.GetContentLength(), Servers().big.size());
    EXPECT_TRUE(request.IsSeekable());
    EXPECT_EQ(request.GetResponseBuffer(), nullptr);
}

TEST_F(HttpRequestTest, SavesOnlySuccessfulBodies) {
    CHttpRequest request;
    // The device path starts at the root of the test's temporary device, so "\saved.txt" appears
    // on the host as saved.txt directly under m_device.root().
    request.SetSaveFile(TRUE, u"\\saved.txt");
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().nginx, "/plain.txt").c_str()));
    ASSERT_TRUE(request.Execute());
    std::stringstream content;
    content << std::ifstream(m_device.root() / "saved.txt", std::ios::binary).rdbuf();
    EXPECT_EQ(content.str(), testnet::kPayload);

    CHttpRequest notFound;
    notFound.SetSaveFile(TRUE, u"\\missing.txt");
    ASSERT_TRUE(notFound.SetURL(LoopbackUrl(Servers().nginx, "/missing").c_str()));
    EXPECT_FALSE(notFound.Execute());
    EXPECT_FALSE(std::filesystem::exists(m_device.root() / "missing.txt"));
}

TEST_F(HttpRequestTest, CancelFromAnotherThreadEndsAStalledRequest) {
    CHttpRequest request;
    ASSERT_TRUE(request.SetURL(LoopbackUrl(Servers().script, "/stall-body").c_str()));
    std::thread canceller([&] {
        // Cancel has to meet a running request, so the thread waits until Execute in the main
        // thread has made it pending.
        while (!request.IsPending())
            std::this_thread::yield();
        request.Cancel();
    });
    EXPECT_FALSE(request.Execute());
    // The thread uses the request by reference and must end before the request goes out of scope.
    canceller.join();
    EXPECT_EQ(request.GetStatusCode(), 0u);
}

} // namespace
