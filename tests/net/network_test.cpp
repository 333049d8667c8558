// The network service: switching it on and off, the Connection Manager link
// and its status polls, host texts, reserved addresses and the own address.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "net/Network.h"
#include "platform/core/codepage.h"
#include "platform/core/thread.h"
#include "platform/net/connmgr.h"
#include "tests/net/net_test.h"
#include "tests/support/host_peer.h"
#include "tests/support/log_file.h"

namespace {

constexpr DWORD kThreadPatience = 10000;
constexpr const char16_t* kFeed = u"http://feeds.example/news.xml";

using testnet::Address;
using testnet::Eventually;
using testsupport::Logged;

// inet_ntoa returns a buffer that its next call may overwrite; the string keeps a copy.
std::string Dotted(const IN_ADDR& address) { return inet_ntoa(address); }

// Network is one object shared by all these tests, so the fixture has to bring it back to off,
// without a link URL, after each of them.
class NetworkService : public testnet::NetTest {
protected:
    // The service listens: at a port nobody else uses, so that it binds at once.
    void SetUp() override {
        // The base class starts the sockets, so it goes first, before a free port is looked for.
        // Connection.dwIP holds the listen port here, despite its name.
        NetTest::SetUp();
        m_nSavedPort = Options.Connection.dwIP;
        Options.Connection.dwIP = testnet::HostListener::FreePort();
    }
    void TearDown() override {
        // The service stops while the sockets are still started; the base TearDown calls
        // WSACleanup.
        Network.Disconnect();
        Network.SetLinkURL(CString());
        platform::SetConnectionStatusForTesting(CONNMGR_STATUS_CONNECTED);
        Options.Connection.dwIP = m_nSavedPort;
        NetTest::TearDown();
    }

    // Starts the service and asks for a link to the feed, whose connection
    // reports `status`.
    static void AskForLink(DWORD status) {
        // The status is set before the link is asked for, so that the first poll already sees it.
        // The plain Connect comes first because Connect(TRUE) on a service that is off would just
        // start it.
        platform::SetConnectionStatusForTesting(status);
        Network.Connect();
        Network.SetLinkURL(kFeed);
        EXPECT_TRUE(Network.Connect(TRUE));
    }

private:
    DWORD m_nSavedPort = 0;
};

TEST_F(NetworkService, SwitchesOnWithTheOwnAddressAndOffAgain) {
    ASSERT_FALSE(Network.IsEnabled());
    EXPECT_TRUE(Network.Connect());
    EXPECT_TRUE(Network.IsEnabled());
    EXPECT_FALSE(Network.IsLinkUp());

    // The own address is the first address of the device's name, at the listen
    // port; it stays empty when the name has none, and then nothing counts as
    // listening.
    char name[65] = {};
    ASSERT_EQ(gethostname(name, sizeof name), 0);
    const hostent* entry = gethostbyname(name);
    const SOCKADDR_IN own = Network.GetOwnAddress();
    EXPECT_EQ(own.sin_family, AF_INET);
    EXPECT_EQ(ntohs(own.sin_port), Options.Connection.dwIP);
    // Both sides are in network byte order, so they compare without conversion.
    if (entry)
        EXPECT_EQ(own.sin_addr.s_addr, *reinterpret_cast<const ULONG*>(entry->h_addr_list[0]));
    else
        EXPECT_EQ(own.sin_addr.s_addr, 0u);
    EXPECT_EQ(Network.IsListening(), entry != nullptr);

    EXPECT_TRUE(Network.Connect()); // already on: nothing more happens
    Network.Disconnect();
    EXPECT_FALSE(Network.IsEnabled());
    EXPECT_FALSE(Network.IsListening());
    // The whole log is compared, which also proves that the second Connect wrote nothing: the
    // starting line occurs once.
    EXPECT_EQ(testsupport::LogTextUtf8(),
              "Starting network service ...\r\nAccepting incoming TCP connections on " +
                  Dotted(own.sin_addr) + " port " + std::to_string(Options.Connection.dwIP) +
                  ".\r\n\r\nNetwork disconnecting ...\r\nNetwork disconnected.\r\n\r\n");
    EXPECT_EQ(platform::JoinAllThreads(kThreadPatience), 0u); // the network thread has ended

    testsupport::ClearLog();
    // Stopping a service that is already off leaves no trace in the log.
    Network.Disconnect();
    EXPECT_EQ(testsupport::LogText(), u"");
}

TEST_F(NetworkService, ALinkIsAskedForOnlyWhileOnAndWithALinkURL) {
    Network.SetLinkURL(kFeed);
    EXPECT_TRUE(Network.Connect(TRUE)); // off: this only starts the service
    EXPECT_TRUE(Network.IsEnabled());
    EXPECT_TRUE(Logged(u"Starting network service ..."));

    Network.SetLinkURL(CString());
    // The service is on now, but without a link URL there is nothing to ask for and the call
    // fails.
    EXPECT_FALSE(Network.Connect(TRUE));

    AskForLink(CONNMGR_STATUS_CONNECTED);
    // The link may come up after Connect(TRUE) has returned, so the test waits for it instead of
    // checking once.
    EXPECT_TRUE(Eventually([] { return Network.IsLinkUp() != FALSE; }));

    // A link that is released is no longer up.
    Network.Disconnect();
    EXPECT_FALSE(Network.IsLinkUp());
    EXPECT_EQ(platform::JoinAllThreads(kThreadPatience), 0u);
}

TEST_F(NetworkService, ALostLinkIsLoggedAndStaysDown) {
    AskForLink(CONNMGR_STATUS_DISCONNECTED);
    EXPECT_TRUE(
        Eventually([] { return Logged(u"Disconnecting connection to: http://feeds.example/news.xml"); }));
    EXPECT_FALSE(Network.IsLinkUp());
}

TEST_F(NetworkService, AStopEndsAPollThatWaitsForTheLink) {
    AskForLink(CONNMGR_STATUS_WAITINGCONNECTION);
    // The log line shows that the poll is under way. Without this wait the stop could come before
    // the poll and the test would prove nothing.
    ASSERT_TRUE(
        Eventually([] { return Logged(u"Establishing connection to: http://feeds.example/news.xml"); }));

    // The poll holds the network mutex, which the stop takes too.
    Network.Disconnect();
    EXPECT_FALSE(Network.IsEnabled());
    EXPECT_FALSE(Network.IsLinkUp());
    EXPECT_FALSE(Logged(u"Closing Down Network thread."));
    EXPECT_TRUE(Logged(u"Network disconnected."));
    EXPECT_EQ(platform::JoinAllThreads(kThreadPatience), 0u);
}

TEST_F(NetworkService, ResolveReadsHostAndPort) {
    struct Case {
        const char16_t* text;
        BOOL lookup;
        BOOL result;
        const char* address;
        u_short port;
    };
    // Ports outside 16 bits must not be cut down to fit: 70000 would become 4464 and -5 would
    // become 65531, but both rows expect the default 80. 0x1A0B is 6667.
    const Case cases[] = {
        {u"10.0.0.1:6881", FALSE, TRUE, "10.0.0.1", 6881},
        {u"10.0.0.1", FALSE, TRUE, "10.0.0.1", 80},
        {u"10.0.0.1:", FALSE, TRUE, "10.0.0.1", 80},
        {u"10.0.0.1:0x1A0B", FALSE, TRUE, "10.0.0.1", 0x1A0B}, // the port is read as C reads "%i"
        {u"10.0.0.1:70000", FALSE, TRUE, "10.0.0.1", 80},      // no port: the default stays
        {u"10.0.0.1:-5", FALSE, TRUE, "10.0.0.1", 80},
        {u"tracker.example:abc", FALSE, TRUE, "0.0.0.0", 80},
        {u"tracker.example:8080", FALSE, TRUE, "0.0.0.0", 8080},
        {u"", TRUE, FALSE, "0.0.0.0", 80},
        {u"localhost", TRUE, TRUE, "127.0.0.1", 80},
        {u"localhost:6969", TRUE, TRUE, "127.0.0.1", 6969},
    };
    for (const Case& c : cases) {
        SOCKADDR_IN host;
        // Filled with a pattern so that a field Resolve leaves unwritten is noticed: an untouched
        // port would read 0xA5A5, which is 42405, and not the default or zero.
        std::memset(&host, 0xA5, sizeof host);
        EXPECT_EQ(CNetwork::Resolve(c.text, 80, &host, c.lookup), c.result) << platform::ToAnsi(c.text);
        EXPECT_EQ(host.sin_family, AF_INET);
        EXPECT_EQ(Dotted(host.sin_addr), c.address) << platform::ToAnsi(c.text);
        EXPECT_EQ(ntohs(host.sin_port), c.port) << platform::ToAnsi(c.text);
    }
}

TEST_F(NetworkService, ReservedAddresses) {
    Network.SetOwnAddressText(u"8.8.4.4");
    struct Case {
        const char* address;
        BOOL includeOwn;
        BOOL reserved; // with "Connection.bILIP" set; with it clear nothing is
    };
    const Case cases[] = {
        {"0.0.0.0", FALSE, TRUE},   {"10.1.2.3", FALSE, TRUE},    {"127.0.0.1", FALSE, TRUE},
        {"127.9.9.9", FALSE, TRUE}, {"192.168.1.5", FALSE, TRUE}, {"192.169.1.5", FALSE, FALSE},
        {"11.0.0.1", FALSE, FALSE}, {"172.16.0.1", FALSE, FALSE}, {"8.8.8.8", FALSE, FALSE},
        {"8.8.4.4", FALSE, FALSE},  {"8.8.4.4", TRUE, TRUE},
    };
    for (const Case& c : cases) {
        const IN_ADDR address = Address(c.address);
        Options.Connection.bILIP = 1;
        EXPECT_EQ(Network.IsReservedAddress(&address, c.includeOwn), c.reserved) << c.address;
        Options.Connection.bILIP = 0;
        EXPECT_FALSE(Network.IsReservedAddress(&address, c.includeOwn)) << c.address;
    }
    // A null address counts as reserved whatever the setting says.
    for (DWORD setting : {0u, 1u}) {
        Options.Connection.bILIP = setting;
        EXPECT_TRUE(Network.IsReservedAddress(nullptr));
    }
}

TEST_F(NetworkService, OwnAddressTextTakesOnlyFourBytesThatAreNotReserved) {
    struct Case {
        const char16_t* text;
        DWORD ilip;
        const char* own;
    };
    const Case cases[] = {
        {u"9.9.9.9", 1, "9.9.9.9"}, {u"10.1.2.3", 1, "8.8.4.4"},  {u"10.1.2.3", 0, "10.1.2.3"},
        {u"1.2.3", 1, "8.8.4.4"},   {u"300.1.2.3", 1, "8.8.4.4"}, {u"1.2.3.-4", 1, "8.8.4.4"},
        {u"peer", 1, "8.8.4.4"},    {u"", 1, "8.8.4.4"},
    };
    for (const Case& c : cases) {
        Options.Connection.bILIP = 1;
        Network.SetOwnAddressText(u"8.8.4.4");
        // Setting the address text must leave the port alone, so the port is noted before and
        // compared after.
        const u_short port = Network.GetOwnAddress().sin_port;
        Options.Connection.bILIP = c.ilip;
        Network.SetOwnAddressText(c.text);
        EXPECT_EQ(Dotted(Network.GetOwnAddress().sin_addr), c.own) << platform::ToAnsi(c.text);
        EXPECT_EQ(Network.GetOwnAddress().sin_port, port);
    }
}

// Needs no fixture, as it calls a static function and neither starts the service nor opens a
// socket.
TEST(NetworkPorts, RandomPortsLieFrom6800To6899) {
    std::set<WORD> seen;
    // With 2000 even draws from 100 ports each is expected 20 times. The chance that some port
    // never comes is about two in ten million, so the count of 100 below also proves that both
    // ends of the range occur.
    for (int i = 0; i < 2000; ++i) {
        const WORD port = CNetwork::RandomPort();
        ASSERT_GE(port, 6800);
        ASSERT_LE(port, 6899);
        seen.insert(port);
    }
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
