// Connections against real loopback peers: connecting, accepting and taking
// over sockets, reading and writing (partial sends, the read step's bound),
// orderly and reset closes, refused connects, header lines and the meters.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/Connection.h"
#include "net/Network.h"
#include "platform/core/codepage.h"
#include "platform/core/sync.h"
#include "platform/core/time.h"
#include "tests/net/net_test.h"
#include "tests/support/child_process.h"
#include "tests/support/host_peer.h"
#include "tests/support/log_file.h"

using testnet::HostListener;
using testnet::HostPeer;

namespace {

// Long enough never to pass on a working system; it only keeps a broken one
// from hanging.
constexpr auto kPatience = std::chrono::seconds(10);

// The i / 251 term shifts the run by one every 251 bytes, so it does not simply repeat every 256:
// byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1. A block that is lost, doubled or out of
// place therefore shows up in a plain comparison.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Copies by length, not up to a terminator, because Pattern() data holds zero bytes.
std::string Contents(const CBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.m_pBuffer), buffer.m_nLength);
}

// A connection that records what its service steps call.
class CRecordingConnection : public CConnection {
public:
    using CConnection::OnHeaderLine;

    // In call order, so a test can check both which steps ran and that nothing else did.
    std::vector<std::string> m_pCalls;
    std::string m_sParsed;       // the input as the last read step saw it
    std::string m_sParsedAtDrop; // ... and as it was when the drop came

    // Empty when the buffer is gone, so it can still be called after Close() or after another
    // connection has taken the buffers.
    std::string Input() const { return m_pInput ? Contents(*m_pInput) : std::string(); }

protected:
    BOOL OnConnected() override {
        m_pCalls.push_back("connected");
        return TRUE;
    }
    // The base class reads first and the copy is taken afterwards, so m_sParsed includes what this
    // very step brought in.
    BOOL OnRead() override {
        const BOOL result = CConnection::OnRead();
        m_sParsed = Input();
        return result;
    }
    // Freezes the last read step's view, which lets a test tell data that was read before the drop
    // from data that never reached a read step.
    void OnDropped(BOOL error) override {
        m_pCalls.push_back(error ? "dropped with error" : "dropped");
        m_sParsedAtDrop = m_sParsed;
    }
};

// s_addr is kept in network byte order, hence the htonl().
IN_ADDR Loopback() {
    IN_ADDR address;
    address.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The tests share one order of calls: Connect() or Accept() gives the connection its socket,
// Watch() ties that socket to m_event, and ServeUntil() then runs the service steps on the test's
// own thread. Watching earlier would select on INVALID_SOCKET.
class Connections : public testnet::NetTest {
protected:
    // Selects the connection's socket onto the test's event, as its owner does.
    void Watch(CConnection& connection) {
        ASSERT_EQ(WSAEventSelect(connection.m_hSocket, m_event, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE),
                  0);
    }

    // Serves the connection at each of its events until done() holds (TRUE) or
    // a step ends it (FALSE).
    template <typename Done> BOOL ServeUntil(CConnection& connection, Done done) {
        // One deadline for the whole wait, not for each step, so a connection that keeps getting
        // events without reaching the goal still ends.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // The condition is tested before the first step, so a goal already met returns TRUE
        // without serving anything.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                // An ASSERT_ macro needs a function returning void, so the timeout is recorded by
                // hand. A caller that expects FALSE still fails on it.
                ADD_FAILURE() << "the connection never got there";
                return FALSE;
            }
            // The result is not looked at: after 100 ms without a signal the connection is served
            // anyway, and the deadline is looked at again.
            WaitForSingleObject(m_event, 100);
            if (!connection.ServiceEvents())
                return FALSE;
        }
        return TRUE;
    }
    // The condition never holds, so this can only return FALSE, either because a step ended the
    // connection or, with a failure recorded, at the deadline.
    BOOL ServeToTheEnd(CConnection& connection) {
        return ServeUntil(connection, [] { return false; });
    }

    // An outgoing connection to the test's listener, up and accepted.
    void ConnectToListener(CRecordingConnection& connection, HostPeer& peer) {
        const IN_ADDR address = Loopback();
        ASSERT_TRUE(connection.Connect(&address, m_listener.port()));
        Watch(connection);
        peer = m_listener.Accept();
        // Connect() returning TRUE only means that the attempt has begun; m_bConnected is set
        // while the events are served.
        ASSERT_TRUE(ServeUntil(connection, [&] { return connection.m_bConnected != FALSE; }));
    }

    // Each test gets its own listener and event, as the fixture is built anew for every test.
    HostListener m_listener;
    CEvent m_event;
};

TEST_F(Connections, ConnectRefusesWhatCannotBeConnectedAndLogsNothing) {
    const IN_ADDR loopback = Loopback();
    const IN_ADDR none = {};
    // Holds a socket from a first Connect(), so that the last case below tries to connect it a
    // second time.
    CRecordingConnection open;
    ASSERT_TRUE(open.Connect(&loopback, m_listener.port()));

    struct Case {
        const char* name;
        CRecordingConnection* connection;
        const IN_ADDR* address;
        WORD port;
    };
    CRecordingConnection fresh;
    const Case cases[] = {
        {"port 0", &fresh, &loopback, 0},
        {"address 0", &fresh, &none, 80},
        {"no address", &fresh, nullptr, 80},
        {"a socket already open", &open, &loopback, m_listener.port()},
    };
    // Kept to show that the refused second attempt neither replaces the open socket nor clears it.
    const SOCKET openSocket = open.m_hSocket;
    for (const Case& c : cases) {
        EXPECT_FALSE(c.connection->Connect(c.address, c.port)) << c.name;
    }
    EXPECT_EQ(fresh.m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(open.m_hSocket, openSocket);
    // Refusing bad arguments is silent, unlike a connect() that the system itself turns down,
    // which the next test finds in the log.
    EXPECT_EQ(testsupport::LogText(), u"");
    open.Close();
}

TEST_F(Connections, AConnectThatFailsAtOnceIsLoggedAndLeavesTheConnectionClosed) {
    CRecordingConnection connection;
    IN_ADDR multicast;
    multicast.s_addr = inet_addr("224.0.0.1"); // TCP never reaches a group address
    EXPECT_FALSE(connection.Connect(&multicast, 80));
    EXPECT_EQ(connection.m_hSocket, INVALID_SOCKET);
    // The buffers exist only while there is a socket, so a failed start must not leave an input
    // buffer behind.
    EXPECT_FALSE(connection.m_pInput);
    CString line;
    // With Winsock's value of 10051 for WSAENETUNREACH the line reads "connect() error 0x2743".
    line.Format(u"connect() error 0x%x\r\n", WSAENETUNREACH);
    EXPECT_EQ(testsupport::LogText(), line.str());
}

TEST_F(Connections, AnOutgoingConnectionComesUpAndMovesBytesBothWays) {
    CRecordingConnection connection;
    HostPeer peer;
    ConnectToListener(connection, peer);
    // The whole list is compared, so a second connect call or a stray drop would fail here too.
    EXPECT_EQ(connection.m_pCalls, std::vector<std::string>{"connected"});
    EXPECT_TRUE(connection.m_bInitiated);
    EXPECT_EQ(connection.m_sAddress, u"127.0.0.1");
    EXPECT_EQ(connection.m_pHost.sin_family, AF_INET);
    // m_pHost holds the port in network byte order, as sockets want it; it needs ntohs() before it
    // can be compared with the listener's.
    EXPECT_EQ(ntohs(connection.m_pHost.sin_port), m_listener.port());

    connection.m_pOutput->Print("hello");
    // No wait on the event is needed: a service step also sends output that was queued since the
    // last one.
    ASSERT_TRUE(connection.ServiceEvents());
    EXPECT_EQ(connection.m_pOutput->m_nLength, 0u);
    EXPECT_EQ(peer.Receive(5), "hello");

    peer.Send("world");
    ASSERT_TRUE(ServeUntil(connection, [&] { return connection.Input() == "world"; }));
    EXPECT_EQ(connection.m_mInput.m_nTotal, 5u);
    EXPECT_EQ(connection.m_mOutput.m_nTotal, 5u);
    // Close() gives up the socket and both buffers, so m_pInput and m_pOutput must not be used
    // after it.
    connection.Close();
    EXPECT_EQ(connection.m_hSocket, INVALID_SOCKET);
    EXPECT_FALSE(connection.m_pInput);
    EXPECT_FALSE(connection.m_pOutput);
    EXPECT_EQ(peer.Receive(16), ""); // the peer sees the close
}

TEST_F(Connections, ARefusedConnectIsDroppedWithAnErrorAndNeverConnected) {
    CRecordingConnection connection;
    const IN_ADDR address = Loopback();
    // Connect() still succeeds, because the refusal only arrives later, as an event that the
    // service steps pick up.
    ASSERT_TRUE(connection.Connect(&address, testsupport::FreeLoopbackPort()));
    Watch(connection);
    EXPECT_FALSE(ServeToTheEnd(connection));
    // The only entry: OnConnected() must not run for an attempt that never came up.
    EXPECT_EQ(connection.m_pCalls, std::vector<std::string>{"dropped with error"});
    EXPECT_FALSE(connection.m_bConnected);
}

TEST_F(Connections, ClosesAreReportedAfterTheDataBeforeThem) {
    struct Case {
        bool reset;
        const char* dropped;
        const char* parsed;
    };
    // The orderly close must let "bye" reach a read step before OnDropped() runs; the reset sends
    // no data first, so the snapshot stays empty.
    for (const Case& c : {Case{false, "dropped", "bye"}, Case{true, "dropped with error", ""}}) {
        CRecordingConnection connection;
        HostPeer peer;
        ConnectToListener(connection, peer);
        if (c.reset) {
            peer.Reset();
        } else {
            peer.Send("bye");
            peer.Close();
        }
        EXPECT_FALSE(ServeToTheEnd(connection)) << c.dropped;
        // The last entry, since "connected" from ConnectToListener() comes before it.
        EXPECT_EQ(connection.m_pCalls.back(), c.dropped);
        EXPECT_EQ(connection.m_sParsedAtDrop, c.parsed) << c.dropped;
        connection.Close();
    }
}

TEST_F(Connections, WhatTheSocketDoesNotTakeWaitsInTheOutputBuffer) {
    CRecordingConnection connection;
    HostPeer peer;
    ConnectToListener(connection, peer);
    // More than the loopback buffers of both ends hold.
    const std::string data = Pattern(32 << 20);
    // Queues 33,554,432 bytes at once; nothing is sent until the connection is served.
    connection.m_pOutput->Add(data.data(), data.size());

    ASSERT_TRUE(connection.ServiceEvents());
    // One step sends what the socket takes and keeps the rest, so the remainder must lie strictly
    // between nothing and everything.
    const DWORD left = connection.m_pOutput->m_nLength;
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, data.size());
    // The meter counts bytes the socket took, not bytes queued.
    EXPECT_EQ(connection.m_mOutput.m_nTotal, data.size() - left);

    std::string received;
    // The peer has to read while the connection is served, or the socket would fill up and the
    // output never drain. The main thread leaves the received string alone until join().
    std::thread reader([&] {
        while (received.size() < data.size()) {
            std::string part = peer.Receive(1 << 20);
            // An empty part means the stream has ended; without the break the thread would spin
            // and join() would never return.
            if (part.empty())
                break;
            received += part;
        }
    });
    EXPECT_TRUE(ServeUntil(connection, [&] { return connection.m_pOutput->m_nLength == 0; }));
    reader.join();
    // Compared inside EXPECT_TRUE so that a mismatch prints two sizes, not 32 MiB of bytes.
    EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes";
    EXPECT_EQ(connection.m_mOutput.m_nTotal, data.size());
    connection.Close();
}

TEST_F(Connections, OneReadStepTakesAtMostItsLimit) {
    CRecordingConnection connection;
    HostPeer peer;
    ConnectToListener(connection, peer);
    const std::string data = Pattern(6 << 20);
    // Sends from a thread of its own, since the 6 MiB may not fit the socket buffers until the
    // connection reads.
    std::thread writer([&] { peer.Send(data); });

    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (connection.m_pInput->m_nLength < data.size() && std::chrono::steady_clock::now() < deadline) {
        WaitForSingleObject(m_event, 100);
        // Nothing consumes the input here, so its length only grows and the difference is exactly
        // what this step read.
        const DWORD before = connection.m_pInput->m_nLength;
        ASSERT_TRUE(connection.ServiceEvents());
        EXPECT_LE(connection.m_pInput->m_nLength - before, CConnection::kReadLimit);
    }
    writer.join();
    EXPECT_TRUE(connection.Input() == data)
        << connection.m_pInput->m_nLength << " of " << data.size() << " bytes";
    connection.Close();
}

TEST_F(Connections, AnAcceptedSocketIsAdoptedConnected) {
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKADDR_IN local = {};
    // The port stays 0, which lets the system pick a free one; getsockname() below reads back
    // which it chose.
    local.sin_family = AF_INET;
    local.sin_addr = Loopback();
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    int length = sizeof local;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length), 0);

    // The peer can connect before accept() is called, because the listening socket's backlog
    // completes the connection.
    HostPeer peer = HostPeer::ConnectTo(ntohs(local.sin_port));
    SOCKADDR_IN from = {};
    length = sizeof from;
    const SOCKET accepted = accept(listener, reinterpret_cast<sockaddr*>(&from), &length);
    ASSERT_NE(accepted, INVALID_SOCKET);

    CRecordingConnection connection;
    connection.Accept(accepted, &from);
    Watch(connection);
    // True at once, before any service step: an accepted socket has no connect left to wait for.
    EXPECT_TRUE(connection.m_bConnected);
    EXPECT_FALSE(connection.m_bInitiated);
    EXPECT_EQ(connection.m_sAddress, u"127.0.0.1");
    // The peer's own port as accept() reported it, both sides in network byte order.
    EXPECT_EQ(connection.m_pHost.sin_port, from.sin_port);

    peer.Send("GET / HTTP/1.1\r\n");
    ASSERT_TRUE(ServeUntil(connection, [&] { return connection.Input() == "GET / HTTP/1.1\r\n"; }));
    connection.m_pOutput->Print("HTTP/1.1 200 OK\r\n");
    ASSERT_TRUE(connection.ServiceEvents());
    EXPECT_EQ(peer.Receive(64), "HTTP/1.1 200 OK\r\n");
    EXPECT_TRUE(connection.m_pCalls.empty()); // no connect event for an accepted socket
    connection.Close();
    closesocket(listener);
}

TEST_F(Connections, TakeOverMovesTheSocketAndLeavesTheOldObjectClosed) {
    auto* old = new CRecordingConnection;
    HostPeer peer;
    ConnectToListener(*old, peer);
    peer.Send("early");
    ASSERT_TRUE(ServeUntil(*old, [&] { return old->Input() == "early"; }));
    old->m_sUserAgent = u"Peer/1.0";
    // Noted now, because the old object's handle is INVALID_SOCKET after the takeover.
    const SOCKET socket = old->m_hSocket;

    // Moves the clock first, so the m_tLast checks show that the takeover stamps both meters with
    // the current time.
    platform::SetTickCountForTesting(500000);
    CRecordingConnection taker;
    taker.TakeOver(old);
    EXPECT_EQ(taker.m_hSocket, socket);
    EXPECT_EQ(taker.m_sAddress, u"127.0.0.1");
    EXPECT_TRUE(taker.m_bInitiated);
    EXPECT_TRUE(taker.m_bConnected);
    EXPECT_EQ(taker.m_sUserAgent, u"Peer/1.0");
    EXPECT_EQ(taker.Input(), "early"); // the buffers came along
    EXPECT_GE(taker.m_mInput.m_tLast, 500000u);
    EXPECT_GE(taker.m_mOutput.m_tLast, 500000u);

    EXPECT_EQ(old->m_hSocket, INVALID_SOCKET);
    EXPECT_FALSE(old->m_pInput);
    EXPECT_FALSE(old->m_pOutput);
    EXPECT_EQ(old->m_mInput.m_nTotal, 0u);
    // Closing and deleting the old object must not touch the socket, which now belongs to the
    // taker; the traffic below would fail otherwise.
    old->Close();
    delete old;

    // The taker is not watched again: the event selection belongs to the socket, and the handle is
    // the same.
    peer.Send(" and late");
    EXPECT_TRUE(ServeUntil(taker, [&] { return taker.Input() == "early and late"; }));
    taker.m_pOutput->Print("still open");
    ASSERT_TRUE(taker.ServiceEvents());
    EXPECT_EQ(peer.Receive(64), "still open");
    taker.Close();
}

TEST_F(Connections, MetersMeasureTheLastSixSecondsAcrossTheTickWrap) {
    CRecordingConnection connection;
    HostPeer peer;
    ConnectToListener(connection, peer);
    // 4096 ms before the wrap, so start + 7000 below comes out as 2904, a smaller number than
    // start.
    const DWORD start = 0xFFFFF000; // the tick count wraps a few seconds later
    platform::SetTickCountForTesting(start);
    peer.Send(Pattern(6000));
    ASSERT_TRUE(ServeUntil(connection, [&] { return connection.m_pInput->m_nLength == 6000; }));
    connection.m_pOutput->Print("abc");
    ASSERT_TRUE(connection.ServiceEvents());

    connection.UpdateMeters();
    // 6000 bytes over the six-second window make 1000 bytes per second.
    EXPECT_EQ(connection.m_mInput.m_nMeasure, 1000u);
    EXPECT_EQ(connection.m_mOutput.m_nMeasure, 0u); // 3 bytes in six seconds
    EXPECT_EQ(connection.m_mInput.m_nTotal, 6000u);

    // Seven seconds on, both transfers have left the window, so the speed falls to 0 even though
    // the tick count has wrapped.
    platform::SetTickCountForTesting(start + 7000);
    connection.UpdateMeters();
    EXPECT_EQ(connection.m_mInput.m_nMeasure, 0u);
    connection.Close();
}

TEST(RateMeter, SlotsLastAtLeast100Milliseconds) {
    CRateMeter meter;
    // 64 ms before the wrap: the adds at +30 and +60 still come before it, the one at +150 lands
    // on tick 86.
    const DWORD start = 0xFFFFFFC0; // the slots straddle the tick count's wrap
    meter.Add(1000, start);
    meter.Add(1000, start + 30);
    meter.Add(1000, start + 60);
    const DWORD first = meter.m_nPosition;
    // The first three adds fall within 100 ms of the slot's start and share it, 3 * 1000 bytes.
    EXPECT_EQ(meter.m_pHistory[first], 3000u);
    meter.Add(1000, start + 150);
    // The add at +150 opens the next slot; the modulo takes the position from the ring's last slot
    // back to its first.
    EXPECT_EQ(meter.m_nPosition, (first + 1) % CRateMeter::kSlots);
    EXPECT_EQ(meter.m_pHistory[meter.m_nPosition], 1000u);
    EXPECT_EQ(meter.m_nTotal, 4000u);
}

TEST(RateMeter, SpeedIsTheLastSixSecondsPerSecond) {
    CRateMeter meter;
    const DWORD start = 1000000;
    // 60000 bytes over five seconds, in 50 slots.
    for (DWORD i = 0; i < 50; ++i)
        meter.Add(1200, start + i * 100);
    meter.Measure(start + 5000);
    // The divisor is the full window even if traffic filled only five seconds of it: 60000 / 6 =
    // 10000.
    EXPECT_EQ(meter.m_nMeasure, 10000u);
    meter.Measure(start + 5000 + 7000);
    EXPECT_EQ(meter.m_nMeasure, 0u);
    // Going round the ring overwrites the oldest slots.
    for (DWORD i = 0; i < 200; ++i)
        meter.Add(600, start + 20000 + i * 100);
    meter.Measure(start + 20000 + 199 * 100);
    // Measured at the moment of the last add, the window takes in ages 0 to 6000 ms, both ends
    // included, which is 61 slots of 600 bytes: 36600 * 1000 / 6000 = 6100.
    EXPECT_EQ(meter.m_nMeasure, 61 * 600 * 1000 / 6000u);
}

TEST_F(Connections, HeaderLinesNameTheClientAndTellTheOwnAddress) {
    // The own address lives in the shared Network object, not in the connection, so it is given a
    // known start value.
    Network.SetOwnAddressText(u"8.8.4.4");
    struct Case {
        const char16_t* name;
        const char16_t* value;
        const char16_t* userAgent;
        const char* own;
    };
    // The rows build on each other, as one connection gets them in order: a row that changes
    // nothing expects the values left by the row before. Names match in any case but only as a
    // whole, so X-Remote-IP is passed over.
    const Case cases[] = {
        {u"User-Agent", u"Peer/1.0", u"Peer/1.0", "8.8.4.4"},
        {u"user-agent", u"Other/2", u"Other/2", "8.8.4.4"},
        {u"Remote-IP", u"9.9.9.9", u"Other/2", "9.9.9.9"},
        {u"REMOTE-IP", u"10.0.0.9", u"Other/2", "9.9.9.9"}, // reserved: not taken
        {u"X-Remote-IP", u"1.1.1.1", u"Other/2", "9.9.9.9"},
    };
    CRecordingConnection connection;
    for (const Case& c : cases) {
        // TRUE for the ignored lines as well: an unknown header or an unusable address does not
        // end the connection.
        EXPECT_TRUE(connection.OnHeaderLine(c.name, c.value));
        EXPECT_EQ(connection.m_sUserAgent, c.userAgent) << platform::ToAnsi(c.name);
        EXPECT_STREQ(inet_ntoa(Network.GetOwnAddress().sin_addr), c.own) << platform::ToAnsi(c.name);
    }
}

} // namespace
