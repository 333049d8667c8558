// https: TLS with the server's certificate checked.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/utf8.h"
#include "tests/platform/net/http_partners.h"
#include "tests/platform/net/internet_test.h"
#include "tests/support/loopback_url.h"

using namespace testnet;
using testsupport::LoopbackUrl;

namespace {

class Https : public ::testing::Test {
protected:
    // The test authority is trusted only while asked for.
    void TrustTheTestAuthority() { setenv("BRISVANE_CA_FILE", Partners().authority.c_str(), 1); }
    void TearDown() override { unsetenv("BRISVANE_CA_FILE"); }

    HINTERNET Open(unsigned short port) {
        return InternetOpenUrl(m_session, LoopbackUrl(port, "/hello.txt", "https").c_str(), nullptr, 0, 0, 0);
    }

    Internet m_session{OpenSession()};
};

TEST_F(Https, ACertificateNobodyVouchesForIsRefused) {
    EXPECT_EQ(Open(Partners().selfSigned), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_CA);
    TrustTheTestAuthority();
    EXPECT_EQ(Open(Partners().selfSigned), nullptr) << "trusting an authority trusts only what it signed";
}

TEST_F(Https, ACertificateOfATrustedAuthorityIsAccepted) {
    EXPECT_EQ(Open(Partners().vouched), nullptr) << "the system does not know the test authority";
    TrustTheTestAuthority();
    Internet opened{Open(Partners().vouched)};
    ASSERT_TRUE(opened);
    EXPECT_EQ(ReadBody(opened), "hello, world\n");

    // Through the handle tree: a secure request, and a redirect from http.
    HINTERNET connection = InternetConnect(m_session, u"127.0.0.1", Partners().vouched, nullptr, nullptr,
                                           INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequest(connection, u"GET", u"/hello.txt", nullptr, nullptr, nullptr,
                                        INTERNET_FLAG_SECURE, 0);
    ASSERT_TRUE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(ReadBody(request), "hello, world\n");
    std::string target = "https://127.0.0.1:" + std::to_string(Partners().vouched) + "/hello.txt";
    Internet redirected{InternetOpenUrl(
        m_session, LoopbackUrl(Partners().script, "/redirect/to?" + target).c_str(), nullptr, 0, 0, 0)};
    EXPECT_EQ(ReadBody(redirected), "hello, world\n");
}

} // namespace
