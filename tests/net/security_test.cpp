// The address filter: its rules, and an outgoing connect it denies.
#include <gtest/gtest.h>

#include <vector>

#include "net/Connection.h"
#include "net/Security.h"
#include "tests/net/net_test.h"
#include "tests/support/host_peer.h"
#include "tests/support/log_file.h"

namespace {

using testnet::Address;

class AddressFilter : public testnet::NetTest {
protected:
    void TearDown() override {
        Security.Clear();
        NetTest::TearDown();
    }
};

TEST_F(AddressFilter, TheFirstMatchingRuleAnswersAndOthersAreAllowed) {
    struct Rule {
        const char* address;
        const char* mask;
        BOOL deny;
    };
    // Allow one host of a denied network, deny the rest of it.
    const std::vector<Rule> rules = {
        {"10.1.2.3", "255.255.255.255", FALSE},
        {"10.1.99.99", "255.255.0.0", TRUE}, // the bits outside the mask do not count
    };
    struct Case {
        const char* address;
        BOOL denied;
    };
    const Case cases[] = {
        {"10.1.2.3", FALSE}, {"10.1.2.4", TRUE}, {"10.1.255.0", TRUE},
        {"10.2.0.1", FALSE}, {"8.8.8.8", FALSE},
    };

    // The same addresses are first asked without rules, so that a denial further down can only
    // come from the rules.
    for (const Case& c : cases) {
        const IN_ADDR address = Address(c.address);
        EXPECT_FALSE(Security.IsDenied(&address)) << c.address << " without rules";
    }
    for (const Rule& r : rules)
        Security.Add(Address(r.address), Address(r.mask), r.deny);
    for (const Case& c : cases) {
        const IN_ADDR address = Address(c.address);
        EXPECT_EQ(Security.IsDenied(&address), c.denied) << c.address;
    }
    // A null address is denied, unlike an address that fits no rule.
    EXPECT_TRUE(Security.IsDenied(nullptr));
}

TEST_F(AddressFilter, ADeniedOutgoingConnectIsLoggedAndNotMade) {
    testnet::HostListener listener;
    Security.Add(Address("127.0.0.0"), Address("255.0.0.0"), TRUE);
    CConnection connection;
    const IN_ADDR loopback = Address("127.0.0.1");
    EXPECT_FALSE(connection.Connect(&loopback, listener.port()));
    EXPECT_EQ(connection.m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(testsupport::LogText(), u"Security rule denies outgoint connection to 127.0.0.1\r\n");

    // The same object now reaches the same port, so the refusal came from the filter.
    Security.Clear();
    EXPECT_TRUE(connection.Connect(&loopback, listener.port()));
}

} // namespace
