// The listener against real loopback peers: binding and its fallbacks, what
// the first bytes of a connection decide, hand-overs and what nobody takes,
// the address filter, time-outs, the stop and the incoming uptime.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "bittorrent/BTClients.h"
#include "net/Handshakes.h"
#include "net/Network.h"
#include "net/Security.h"
#include "net/Transfers.h"
#include "platform/core/time.h"
#include "tests/net/net_test.h"
#include "tests/support/host_peer.h"
#include "tests/support/log_file.h"

using testnet::Address;
using testnet::Eventually;
using testnet::HostListener;
using testnet::HostPeer;
using testsupport::Logged;

namespace {

constexpr auto kPatience = std::chrono::seconds(10);
constexpr DWORD kThreadPatience = 10000;

// The 68 bytes a BitTorrent peer opens with: the protocol header, reserved
// bytes, the info hash and the peer id.
std::string PeerHandshake() {
    std::string bytes = "\x13"
                        "BitTorrent protocol";
    bytes += std::string(8, '\0');
    bytes += std::string(20, '\xAB');
    bytes += "-XX0001-123456789012";
    return bytes;
}

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A taker that records what it was handed and, when asked to, takes the
// connection over into a connection of its own, as the transfers do.
class CTestTarget : public CHandshakeTarget {
public:
    explicit CTestTarget(BOOL take = TRUE) : m_bTake(take) {}

    BOOL OnAccept(CConnection* connection) override {
        std::lock_guard lock(m_pLock);
        const CBuffer& input = *connection->m_pInput;
        m_pInputs.emplace_back(reinterpret_cast<const char*>(input.m_pBuffer), input.m_nLength);
        if (!m_bTake)
            return FALSE;
        auto taken = std::make_unique<CConnection>();
        taken->TakeOver(connection);
        m_pTaken.push_back(std::move(taken));
        return TRUE;
    }

    std::vector<std::string> Inputs() const {
        std::lock_guard lock(m_pLock);
        return m_pInputs;
    }
    // The socket of the n-th connection taken over.
    SOCKET Taken(size_t n) const {
        std::lock_guard lock(m_pLock);
        return n < m_pTaken.size() ? m_pTaken[n]->m_hSocket : INVALID_SOCKET;
    }

private:
    const BOOL m_bTake;
    mutable std::mutex m_pLock;
    std::vector<std::string> m_pInputs;
    std::vector<std::unique_ptr<CConnection>> m_pTaken;
};

class Listener : public testnet::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        m_saved = {Options.Connection.dwIP, Options.Connection.bIB, Options.Connection.dwTOH};
        m_pProgramPeers = CHandshakes::GetTarget(CHandshakes::kindBitTorrent);
        m_pProgramUploads = CHandshakes::GetTarget(CHandshakes::kindUpload);
        CHandshakes::SetTarget(CHandshakes::kindBitTorrent, &m_peers);
        CHandshakes::SetTarget(CHandshakes::kindUpload, &m_uploads);
    }
    void TearDown() override {
        Handshakes.Disconnect();
        CHandshakes::SetTarget(CHandshakes::kindBitTorrent, m_pProgramPeers);
        CHandshakes::SetTarget(CHandshakes::kindUpload, m_pProgramUploads);
        Security.Clear();
        Network.SetOwnAddress(SOCKADDR_IN{});
        std::tie(Options.Connection.dwIP, Options.Connection.bIB, Options.Connection.dwTOH) = m_saved;
        NetTest::TearDown();
    }

    // Listens on the loopback address at a port nobody uses.
    void ListenOnLoopback() {
        SOCKADDR_IN own = {};
        own.sin_addr = Address("127.0.0.1");
        own.sin_port = htons(HostListener::FreePort());
        Network.SetOwnAddress(own);
        Options.Connection.bIB = TRUE;
        ASSERT_TRUE(Handshakes.Listen());
    }
    static std::uint16_t Port() { return ntohs(Network.GetOwnAddress().sin_port); }

    // A peer that is connected and whose accept was logged.
    HostPeer Accepted() {
        const size_t before = AcceptCount();
        HostPeer peer = HostPeer::ConnectTo(Port());
        EXPECT_TRUE(Eventually([&] { return AcceptCount() > before; }));
        return peer;
    }
    static size_t AcceptCount() {
        const std::string log = testsupport::LogTextUtf8();
        size_t count = 0;
        for (size_t at = log.find("Accepted an incoming connection"); at != std::string::npos;
             at = log.find("Accepted an incoming connection", at + 1))
            ++count;
        return count;
    }

    // Lets one listener round pass that has read everything sent before:
    // another peer's corrupt line is decided in a round that served every
    // earlier handshake after its bytes were there (loopback sends arrive at
    // once).
    void PassARound() {
        static int round = 0;
        const std::string line = "ROUND " + std::to_string(++round) + "\r\n";
        HostPeer marker = HostPeer::ConnectTo(Port());
        marker.Send(line);
        std::string ignored;
        EXPECT_TRUE(marker.ReceiveUntilClosed(ignored, kPatience));
        EXPECT_TRUE(Logged(u"HANDSHAKE: " + Utf16(line)));
    }

    // Whether the peer's connection is still open and has nothing to read.
    static bool StillOpen(HostPeer& peer) {
        std::string data;
        return !peer.ClosedNow(data) && data.empty();
    }

    CTestTarget m_peers;
    CTestTarget m_uploads;
    // The program's own takers, which the tests replace by theirs.
    CHandshakeTarget* m_pProgramPeers = nullptr;
    CHandshakeTarget* m_pProgramUploads = nullptr;

private:
    std::tuple<DWORD, DWORD, DWORD> m_saved;
};

TEST_F(Listener, FirstBytesDecideWhereAConnectionGoes) {
    ListenOnLoopback();
    enum Goes { toPeers, toUploads, dropped, corrupt };
    struct Case {
        const char* name;
        std::string sent;
        Goes goes;
        std::string handedOver; // the input the taker finds
    };
    const std::string handshake = PeerHandshake();
    const Case cases[] = {
        {"a BitTorrent handshake", handshake, toPeers, handshake},
        {"a BitTorrent handshake and a message", handshake + std::string("\0\0\0\1\2", 5), toPeers,
         handshake + std::string("\0\0\0\1\2", 5)},
        {"a GET request", "GET /file HTTP/1.1\r\nHost: device\r\n\r\n", toUploads,
         "GET /file HTTP/1.1\r\nHost: device\r\n\r\n"},
        {"a HEAD request", "HEAD /file HTTP/1.0\r\n", toUploads, "HEAD /file HTTP/1.0\r\n"},
        {"blank lines, then a request", "\r\n\r\nGET / HTTP/1.0\r\n", toUploads, "GET / HTTP/1.0\r\n"},
        {"a request in lower case", "get /file HTTP/1.1\r\n", corrupt, ""},
        {"another protocol's line", "HELLO there\n", corrupt, ""},
        {"a header of the wrong length",
         "\x12"
         "BitTorrent protocol\r\n",
         corrupt, ""},
        {"3000 bytes without a line end", std::string(3000, 'G'), dropped, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ClearLog();
        const size_t peersBefore = m_peers.Inputs().size();
        const size_t uploadsBefore = m_uploads.Inputs().size();
        HostPeer peer = Accepted();
        peer.Send(c.sent);

        if (c.goes == toPeers || c.goes == toUploads) {
            CTestTarget& target = c.goes == toPeers ? m_peers : m_uploads;
            const size_t handedOver = (c.goes == toPeers ? peersBefore : uploadsBefore) + 1;
            ASSERT_TRUE(Eventually([&] { return target.Inputs().size() == handedOver; }));
            EXPECT_EQ(target.Inputs().back(), c.handedOver);
            // The socket is the taker's now: it stays open after the handshake ends.
            const SOCKET taken = target.Taken(target.Inputs().size() - 1);
            ASSERT_EQ(send(taken, "taken", 5, 0), 5);
            EXPECT_EQ(peer.Receive(5), "taken");
        } else {
            std::string answer;
            EXPECT_TRUE(peer.ReceiveUntilClosed(answer, kPatience));
            EXPECT_EQ(answer, "");
            EXPECT_EQ(Logged(u"Handshake with 127.0.0.1 failed. Data corrupted."), c.goes == corrupt);
            EXPECT_EQ(Logged(u"HANDSHAKE:"), c.goes == corrupt);
        }
        EXPECT_EQ(m_peers.Inputs().size(), peersBefore + (c.goes == toPeers));
        EXPECT_EQ(m_uploads.Inputs().size(), uploadsBefore + (c.goes == toUploads));
    }
}

TEST_F(Listener, ARequestLineIsLoggedAtDebugLevel) {
    ListenOnLoopback();
    HostPeer peer = Accepted();
    peer.Send("HEAD /file HTTP/1.0\r\n");
    ASSERT_TRUE(Eventually([&] { return m_uploads.Inputs().size() == 1; }));
    EXPECT_TRUE(Logged(u"127.0.0.1: HANDSHAKE: HEAD /file HTTP/1.0\r\n"));
    EXPECT_FALSE(Logged(u"Data corrupted"));
}

TEST_F(Listener, ABeginningThatCannotDecideYetWaitsForMore) {
    ListenOnLoopback();
    const std::string handshake = PeerHandshake();
    struct Case {
        const char* name;
        std::string first;
    };
    const Case cases[] = {
        {"fewer than seven bytes", handshake.substr(0, 6)},
        {"part of the BitTorrent header", handshake.substr(0, 10)},
        {"a line without its end", "GET /fi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = m_peers.Inputs().size() + m_uploads.Inputs().size();
        HostPeer peer = Accepted();
        peer.Send(c.first);
        PassARound();
        EXPECT_TRUE(StillOpen(peer));
        EXPECT_EQ(m_peers.Inputs().size() + m_uploads.Inputs().size(), before);

        const bool isPeer = c.first[0] == '\x13';
        peer.Send(isPeer ? handshake.substr(c.first.size()) : std::string("le HTTP/1.1\r\n"));
        CTestTarget& target = isPeer ? m_peers : m_uploads;
        ASSERT_TRUE(Eventually([&] { return m_peers.Inputs().size() + m_uploads.Inputs().size() > before; }));
        EXPECT_EQ(target.Inputs().back(), isPeer ? handshake : std::string("GET /file HTTP/1.1\r\n"));
    }
}

TEST_F(Listener, WhatNobodyTakesIsClosed) {
    ListenOnLoopback();
    CTestTarget refusing(FALSE);
    struct Case {
        const char* name;
        CHandshakeTarget* peers;
        bool transfersBusy;
    };
    const Case cases[] = {
        {"no taker", nullptr, false},
        {"a taker that refuses", &refusing, false},
        // The peer registry tries the lock for a moment only, since the
        // listener holds its own.
        {"the transfers lock held elsewhere", &BTClients, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandshakes::SetTarget(CHandshakes::kindBitTorrent, c.peers);
        const size_t before = m_peers.Inputs().size();
        CSingleLock busy(&Transfers.m_pSection, c.transfersBusy);
        HostPeer peer = Accepted();
        peer.Send(PeerHandshake());
        std::string answer;
        EXPECT_TRUE(peer.ReceiveUntilClosed(answer, kPatience));
        busy.Unlock();
        EXPECT_EQ(m_peers.Inputs().size(), before);
    }
    EXPECT_EQ(refusing.Inputs().size(), 1u);
    EXPECT_FALSE(Logged(u"BT Client accept incoming connection"));
}

TEST_F(Listener, BitTorrentPeersGoToThePeerRegistry) {
    EXPECT_EQ(m_pProgramPeers, &BTClients);
    CHandshakes::SetTarget(CHandshakes::kindBitTorrent, m_pProgramPeers);
    ListenOnLoopback();
    HostPeer peer = Accepted();
    peer.Send(PeerHandshake());
    EXPECT_TRUE(Eventually([] { return Logged(u"BT Client accept incoming connection from 127.0.0.1."); }));
    // The torrent is unknown here: the peer connection ends by itself.
    std::string answer;
    EXPECT_TRUE(peer.ReceiveUntilClosed(answer, kPatience));
    EXPECT_TRUE(Eventually([] {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return BTClients.GetCount() == 0;
    }));
    Transfers.StopThread();
}

TEST_F(Listener, AHandshakeThatSaysNothingEndsAfterItsTime) {
    ListenOnLoopback();
    HostPeer idle = Accepted();
    HostPeer talking = Accepted();
    talking.Send("GET /fi"); // not yet a whole line
    PassARound();
    EXPECT_TRUE(StillOpen(idle));
    EXPECT_TRUE(StillOpen(talking));
    testsupport::ClearLog();

    // Both have waited "Connection.dwTOH" once the clock passes it.
    platform::SetTickCountForTesting(GetTickCount() + Options.Connection.dwTOH + 1000);
    std::string answer;
    EXPECT_TRUE(idle.ReceiveUntilClosed(answer, kPatience));
    EXPECT_TRUE(talking.ReceiveUntilClosed(answer, kPatience));
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(Logged(u"Data corrupted"));
    EXPECT_TRUE(m_uploads.Inputs().empty());
}

TEST_F(Listener, TheAddressFilterRefusesDeniedCallers) {
    ListenOnLoopback();
    Security.Add(Address("127.0.0.0"), Address("255.0.0.0"), TRUE);
    HostPeer peer = HostPeer::ConnectTo(Port()); // the host accepts before the filter asks
    std::string answer;
    EXPECT_TRUE(peer.ReceiveUntilClosed(answer, kPatience));
    EXPECT_TRUE(Eventually([] { return Logged(u"Security manager denied connection from 127.0.0.1."); }));
    EXPECT_FALSE(Logged(u"Accepted an incoming connection"));

    // An earlier rule that allows the address answers first.
    Security.Clear();
    Security.Add(Address("127.0.0.1"), Address("255.255.255.255"), FALSE);
    Security.Add(Address("127.0.0.0"), Address("255.0.0.0"), TRUE);
    HostPeer allowed = Accepted();
    allowed.Send("GET /file HTTP/1.1\r\n");
    EXPECT_TRUE(Eventually([&] { return m_uploads.Inputs().size() == 1; }));
}

TEST_F(Listener, ListeningTwiceChangesNothing) {
    ListenOnLoopback();
    const std::uint16_t port = Port();
    EXPECT_TRUE(Logged(u"Accepting incoming TCP connections on 127.0.0.1 port " +
                       Utf16(std::to_string(port)) + u"."));
    testsupport::ClearLog();
    EXPECT_FALSE(Handshakes.Listen());
    EXPECT_EQ(Port(), port);
    EXPECT_EQ(testsupport::LogText(), u"");
    HostPeer peer = Accepted();
    EXPECT_TRUE(StillOpen(peer));
}

TEST_F(Listener, ATakenPortFallsBackToTheAnyAddressThenToRandomPorts) {
    for (const DWORD bindToOwn : {0u, 1u}) {
        SCOPED_TRACE(bindToOwn ? "bound to the own address" : "bound to any address");
        HostListener taken; // 127.0.0.1 at a free port, listening
        SOCKADDR_IN own = {};
        own.sin_addr = Address("127.0.0.1");
        own.sin_port = htons(taken.port());
        Network.SetOwnAddress(own);
        Options.Connection.bIB = bindToOwn;
        testsupport::ClearLog();
        ASSERT_TRUE(Handshakes.Listen());

        const std::string log = testsupport::LogTextUtf8();
        const std::regex failure("Can't bind to ([0-9.]+) port ([0-9]+) for incoming connections\\.  "
                                 "Incoming connections will not be supported\\.");
        std::vector<std::pair<std::string, int>> tried;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), failure); it != std::sregex_iterator();
             ++it)
            tried.emplace_back((*it)[1], std::stoi((*it)[2]));
        ASSERT_GE(tried.size(), 2u);
        ASSERT_LE(tried.size(), 5u);
        EXPECT_EQ(tried[0],
                  std::make_pair(std::string(bindToOwn ? "127.0.0.1" : "0.0.0.0"), int(taken.port())));
        EXPECT_EQ(tried[1], std::make_pair(std::string("0.0.0.0"), int(taken.port())));
        for (size_t i = 2; i < tried.size(); ++i) {
            EXPECT_EQ(tried[i].first, "0.0.0.0");
            EXPECT_GE(tried[i].second, 6800);
            EXPECT_LE(tried[i].second, 6899);
        }

        // The own port is the one bound, or the last one tried.
        const int port = Port();
        EXPECT_GE(port, 6800);
        EXPECT_LE(port, 6899);
        if (tried.size() < 5) {
            EXPECT_NE(log.find("Accepting incoming TCP connections on 127.0.0.1 port " +
                               std::to_string(port) + "."),
                      std::string::npos);
            HostPeer peer = Accepted();
            EXPECT_TRUE(StillOpen(peer));
        } else {
            EXPECT_EQ(port, tried.back().second);
            EXPECT_EQ(log.find("Accepting incoming"), std::string::npos);
        }
        Handshakes.Disconnect();
    }
}

TEST_F(Listener, TheStopClosesTheSocketAndEveryHandshake) {
    ListenOnLoopback();
    const std::uint16_t port = Port();
    HostPeer pending = Accepted();
    testsupport::ClearLog();
    Handshakes.Disconnect();
    EXPECT_FALSE(Handshakes.IsListening());
    std::string answer;
    EXPECT_TRUE(pending.ReceiveUntilClosed(answer, kPatience));
    EXPECT_THROW(HostPeer::ConnectTo(port), std::runtime_error);
    EXPECT_FALSE(Logged(u"Terminating"));
    EXPECT_EQ(platform::JoinAllThreads(kThreadPatience), 0u); // the listener thread has ended

    // It listens again after a stop.
    ASSERT_TRUE(Handshakes.Listen());
    HostPeer again = Accepted();
    EXPECT_TRUE(StillOpen(again));
}

TEST_F(Listener, TheIncomingUptimeCountsFromTheFirstAccept) {
    Options.Connection.dwIP = HostListener::FreePort();
    Options.Connection.bIB = FALSE;
    ASSERT_TRUE(Network.Connect());
    if (!Network.IsListening()) {
        Network.Disconnect();
        GTEST_SKIP() << "the host's name has no address";
    }
    EXPECT_EQ(Network.GetIncomingUptime(), 0u);
    {
        HostPeer peer = Accepted();
        EXPECT_TRUE(Eventually([] { return Network.GetIncomingUptime() >= 1; }));
    }
    Network.Disconnect();
    EXPECT_FALSE(Network.IsListening());
    EXPECT_EQ(Network.GetIncomingUptime(), 0u);
}

} // namespace
