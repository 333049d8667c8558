// Network events of the device's sockets against real loopback peers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/sync.h"
#include "platform/net/winsock.h"
#include "tests/platform/net/winsock_test.h"
#include "tests/support/child_process.h"
#include "tests/support/host_peer.h"

using testnet::HostListener;
using testnet::HostPeer;
using testnet::LoopbackAddress;

namespace {

// Long enough never to pass on a working system; it only keeps a broken one
// from hanging.
constexpr DWORD kPatience = 10000;

// Checks which network events a socket records, when it records them and with which error. A test
// selects sockets onto an event object, provokes something from the host peer, waits on the object
// and then takes the record, which clears it. An event that was reported stays quiet until a
// certain call re-enables it: a receive for FD_READ, an accept for FD_ACCEPT, a send that would
// have blocked for FD_WRITE. Many tests therefore call Take before the step they examine, so that
// a leftover record cannot be mistaken for the new one.
class SocketEvents : public testnet::WinsockTest {
protected:
    void SetUp() override {
        WinsockTest::SetUp();
        m_event = WSACreateEvent();
        ASSERT_NE(m_event, WSA_INVALID_EVENT);
    }
    void TearDown() override {
        WSACloseEvent(m_event);
        // Undone in the reverse order of SetUp.
        WinsockTest::TearDown();
    }

    // A device socket connecting to `port`, selected onto the event.
    SOCKET StartConnect(u_short port, LONG mask = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        EXPECT_NE(s, INVALID_SOCKET);
        u_long nonBlocking = 1;
        // Must come before the connect, which would otherwise block until it had succeeded or
        // failed.
        EXPECT_EQ(ioctlsocket(s, FIONBIO, &nonBlocking), 0);
        sockaddr_in to = LoopbackAddress(port);
        int r =
            WSAConnect(s, reinterpret_cast<sockaddr*>(&to), sizeof to, nullptr, nullptr, nullptr, nullptr);
        // On loopback the connect may finish at once or still be under way; both are fine. The
        // error is read only when the call failed.
        EXPECT_TRUE(r == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
        // Selected after the connect has begun, so a result that arrived in between must still be
        // reported.
        EXPECT_EQ(WSAEventSelect(s, m_event, mask), 0);
        return s;
    }

    // A connected device socket and its host peer, with FD_CONNECT taken.
    std::pair<SOCKET, HostPeer> Connected(LONG mask = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) {
        SOCKET s = StartConnect(m_listener.port(), mask);
        HostPeer peer = m_listener.Accept();
        // Whatever is recorded along with FD_CONNECT is dropped here. FD_WRITE may come in the
        // same record or a little later, so a test that counts wake-ups calls Take once more after
        // this.
        LONG seen = 0;
        while (!(seen & FD_CONNECT) && Wait() == WSA_WAIT_EVENT_0)
            seen |= Take(s).lNetworkEvents;
        // An ASSERT cannot be used in a function that returns a value, so a throw ends the test
        // instead.
        if (!(seen & FD_CONNECT))
            throw std::runtime_error("the connect was not reported");
        return {s, std::move(peer)};
    }

    DWORD Wait(DWORD timeout = kPatience) {
        // With a timeout of 0 this only polls, which is how the tests show that nothing more is
        // reported.
        return WSAWaitForMultipleEvents(1, &m_event, FALSE, timeout, FALSE);
    }

    WSANETWORKEVENTS Take(SOCKET s) {
        WSANETWORKEVENTS ne{};
        // Passing the event resets it together with the socket's record. Without that the event
        // would stay set and the next Wait would return at once.
        EXPECT_EQ(WSAEnumNetworkEvents(s, m_event, &ne), 0);
        return ne;
    }

    // Waits until the socket has recorded `event`, gathering what comes before.
    WSANETWORKEVENTS WaitFor(SOCKET s, LONG event) {
        WSANETWORKEVENTS all{};
        // A wait that times out also ends the loop, so the result may lack the event asked for and
        // the caller has to check the mask.
        while (!(all.lNetworkEvents & event) && Wait() == WSA_WAIT_EVENT_0) {
            WSANETWORKEVENTS ne = Take(s);
            all.lNetworkEvents |= ne.lNetworkEvents;
            // Codes are copied only for events in this record, so a later record cannot wipe an
            // earlier error. The index is the bit number: FD_CONNECT is 1 << 4, so its code is in
            // iErrorCode[4].
            for (int i = 0; i < FD_MAX_EVENTS; ++i)
                if (ne.lNetworkEvents & (1 << i))
                    all.iErrorCode[i] = ne.iErrorCode[i];
        }
        return all;
    }

    std::string ReceiveAll(SOCKET s) {
        std::string data;
        char buffer[4096];
        // Ends at 0, when the peer has closed, and at an error, which on a non-blocking socket
        // usually means that nothing is waiting now. It does not wait for data still on its way.
        for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;)
            data.append(buffer, static_cast<size_t>(n));
        return data;
    }

    WSAEVENT m_event = WSA_INVALID_EVENT;
    HostListener m_listener;
};

TEST_F(SocketEvents, ConnectToAClosedPortReportsItsErrorOnce) {
    SOCKET s = StartConnect(testsupport::FreeLoopbackPort());
    WSANETWORKEVENTS ne = WaitFor(s, FD_CONNECT);
    // Compared for equality: a refused connect must bring neither FD_WRITE nor FD_CLOSE with it.
    EXPECT_EQ(ne.lNetworkEvents, FD_CONNECT);
    EXPECT_EQ(ne.iErrorCode[FD_CONNECT_BIT], WSAECONNREFUSED);
    // Taking the record does not use up the socket's own error, which SO_ERROR still gives.
    int error = 0, length = sizeof error;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
    EXPECT_EQ(error, WSAECONNREFUSED);
    EXPECT_EQ(Take(s).lNetworkEvents, 0);
    EXPECT_EQ(Wait(0), WSA_WAIT_TIMEOUT) << "a failed connect has nothing more to report";
    closesocket(s);
}

TEST_F(SocketEvents, ConnectReportsConnectAndWriteOnce) {
    SOCKET s = StartConnect(m_listener.port());
    HostPeer peer = m_listener.Accept();
    // WaitFor gathers, so FD_CONNECT is in the result whether it came in the same record as
    // FD_WRITE or in an earlier one.
    WSANETWORKEVENTS ne = WaitFor(s, FD_WRITE);
    EXPECT_EQ(ne.lNetworkEvents, FD_CONNECT | FD_WRITE);
    EXPECT_EQ(ne.iErrorCode[FD_CONNECT_BIT], 0);
    EXPECT_EQ(Wait(0), WSA_WAIT_TIMEOUT) << "FD_WRITE comes again only after a send would have blocked";
    closesocket(s);
}

TEST_F(SocketEvents, DataIsReportedAgainOnlyAfterAReceive) {
    auto [s, peer] = Connected();
    Take(s);
    peer.Send("hello");
    ASSERT_TRUE(WaitFor(s, FD_READ).lNetworkEvents & FD_READ);
    char buffer[3];
    ASSERT_EQ(recv(s, buffer, 3, 0), 3);
    // The receive re-enables FD_READ and two bytes still wait.
    ASSERT_TRUE(WaitFor(s, FD_READ).lNetworkEvents & FD_READ);
    // Three of the five bytes are gone, so a request for three gets the last two; the receive
    // after it finds nothing.
    ASSERT_EQ(recv(s, buffer, 3, 0), 2);
    EXPECT_EQ(recv(s, buffer, 3, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    Take(s);
    EXPECT_EQ(Wait(0), WSA_WAIT_TIMEOUT);
    closesocket(s);
}

TEST_F(SocketEvents, AnOrderlyCloseComesAfterTheDataBeforeIt) {
    auto [s, peer] = Connected();
    peer.Send("last words");
    // Only the sending side is closed, so the text and the end of the stream can both be waiting
    // before the device reads anything.
    peer.ShutdownSend();
    WSANETWORKEVENTS first = WaitFor(s, FD_READ);
    EXPECT_FALSE(first.lNetworkEvents & FD_CLOSE) << "the close waits until the data is read";
    // Reading to the end is what releases FD_CLOSE.
    EXPECT_EQ(ReceiveAll(s), "last words");
    WSANETWORKEVENTS close = WaitFor(s, FD_CLOSE);
    EXPECT_TRUE(close.lNetworkEvents & FD_CLOSE);
    EXPECT_EQ(close.iErrorCode[FD_CLOSE_BIT], 0);
    EXPECT_EQ(Take(s).lNetworkEvents, 0) << "FD_CLOSE comes once";
    closesocket(s);
}

TEST_F(SocketEvents, AResetIsAFailedClose) {
    auto [s, peer] = Connected();
    peer.Reset();
    WSANETWORKEVENTS ne = WaitFor(s, FD_CLOSE);
    EXPECT_EQ(ne.iErrorCode[FD_CLOSE_BIT], WSAECONNRESET);
    // Sending on it fails instead of raising a signal that would end the process.
    int r = 0;
    // A send may still be accepted before the failure shows, so it is tried again, at most 100
    // times.
    for (int i = 0; i < 100 && r != SOCKET_ERROR; ++i)
        r = send(s, "x", 1, 0);
    EXPECT_EQ(r, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    closesocket(s);
}

TEST_F(SocketEvents, WriteIsReportedWhenRoomComesBackAfterASendWouldHaveBlocked) {
    auto [s, peer] = Connected();
    // A small send buffer makes the connection fill up sooner.
    int small = 4096;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small);
    std::string block(65536, 'b');
    size_t sent = 0;
    // A send may take only part of the block, so the bytes are counted from its results; the
    // reader below needs the exact sum to know when to stop.
    for (int n; (n = send(s, block.data(), static_cast<int>(block.size()), 0)) > 0;)
        sent += static_cast<size_t>(n);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Clears any FD_WRITE left from the connect, so that the one awaited below can only come from
    // the send that would have blocked.
    Take(s);
    std::string received;
    while (received.size() < sent)
        received += peer.Receive(65536);
    EXPECT_TRUE(WaitFor(s, FD_WRITE).lNetworkEvents & FD_WRITE);
    closesocket(s);
}

TEST_F(SocketEvents, AcceptIsReportedAgainAfterEachAccept) {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in any = LoopbackAddress(0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    int length = sizeof any;
    // Overwrites port 0 in `any` with the port the system chose, which the peers then connect to.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&any), &length), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    ASSERT_EQ(WSAEventSelect(listener, m_event, FD_ACCEPT), 0);

    HostPeer first = HostPeer::ConnectTo(ntohs(any.sin_port));
    ASSERT_TRUE(WaitFor(listener, FD_ACCEPT).lNetworkEvents & FD_ACCEPT);
    sockaddr_in from{};
    int fromLength = sizeof from;
    SOCKET a = accept(listener, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ASSERT_NE(a, INVALID_SOCKET);
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(accept(listener, nullptr, nullptr), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK) << "the listener is non-blocking once selected";

    HostPeer second = HostPeer::ConnectTo(ntohs(any.sin_port));
    // The accepts above re-enabled FD_ACCEPT, so a new caller is recorded again.
    ASSERT_TRUE(WaitFor(listener, FD_ACCEPT).lNetworkEvents & FD_ACCEPT);
    SOCKET b = accept(listener, nullptr, nullptr);
    ASSERT_NE(b, INVALID_SOCKET);

    // An accepted socket starts with its listener's selection; selected anew,
    // it reports the data its peer sent before.
    second.Send("early");
    ASSERT_EQ(WSAEventSelect(b, m_event, FD_READ | FD_CLOSE), 0);
    EXPECT_TRUE(WaitFor(b, FD_READ).lNetworkEvents & FD_READ);
    for (SOCKET s : {a, b, listener})
        closesocket(s);
}

TEST_F(SocketEvents, ReselectingMovesASocketAndAnEmptyMaskRemovesIt) {
    auto [s, peer] = Connected();
    Take(s);
    WSAEVENT other = WSACreateEvent();
    peer.Send("pending");
    ASSERT_TRUE(WaitFor(s, FD_READ).lNetworkEvents & FD_READ);

    // The data still waits: the new event reports it, the old one stays quiet.
    ASSERT_EQ(WSAEventSelect(s, other, FD_READ | FD_CLOSE), 0);
    // Clears what the socket may have left on the old event before the move, so the poll below can
    // find it set only if the socket still signals it.
    WSAResetEvent(m_event);
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &other, FALSE, kPatience, FALSE), WSA_WAIT_EVENT_0);
    WSANETWORKEVENTS ne{};
    ASSERT_EQ(WSAEnumNetworkEvents(s, other, &ne), 0);
    EXPECT_EQ(ne.lNetworkEvents, FD_READ);
    EXPECT_EQ(Wait(0), WSA_WAIT_TIMEOUT);

    ASSERT_EQ(WSAEventSelect(s, nullptr, 0), 0);
    EXPECT_EQ(ReceiveAll(s), "pending");
    peer.Send("more");
    peer.ShutdownSend();
    char byte;
    // Peeking until a byte is there proves that the new data has arrived, so the silence of the
    // other event checked next means something. The peek leaves the byte in place, and would-block
    // is the only error tolerated meanwhile.
    while (recv(s, &byte, 1, MSG_PEEK) != 1)
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK) << "the socket stays non-blocking";
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &other, FALSE, 0, FALSE), WSA_WAIT_TIMEOUT);
    WSACloseEvent(other);
    closesocket(s);
}

TEST_F(SocketEvents, OneWaitCoversManySocketsAndReportsOnlyTheActiveOnes) {
    std::vector<std::pair<SOCKET, HostPeer>> pairs;
    // All 200 sockets share one event, so a single wait covers them. FD_WRITE is left out of the
    // mask because each connection would report it and wake the wait without any data.
    for (int i = 0; i < 200; ++i)
        pairs.push_back(Connected(FD_READ | FD_CONNECT | FD_CLOSE));
    for (auto& [s, peer] : pairs)
        Take(s);
    pairs[17].second.Send("a");
    pairs[150].second.Send("b");
    std::vector<size_t> ready;
    while (ready.size() < 2 && Wait() == WSA_WAIT_EVENT_0) {
        // Reset before the scan: a socket that becomes ready during it sets the event again and is
        // found in the next round. A reset after the scan would lose that wake-up.
        WSAResetEvent(m_event);
        for (size_t i = 0; i < pairs.size(); ++i) {
            WSANETWORKEVENTS ne{};
            // With no event given, only this socket's record is cleared and the shared event is
            // left as it is.
            WSAEnumNetworkEvents(pairs[i].first, nullptr, &ne);
            if (ne.lNetworkEvents & FD_READ)
                ready.push_back(i);
        }
    }
    EXPECT_EQ(ready, (std::vector<size_t>{17, 150}));
    for (auto& [s, peer] : pairs)
        closesocket(s);
}

TEST_F(SocketEvents, AWaitWakesOnSetEventFromAnotherThread) {
    auto [s, peer] = Connected();
    Take(s);
    std::thread setter([this] { SetEvent(m_event); });
    EXPECT_EQ(Wait(), WSA_WAIT_EVENT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_OBJECT_0) << "a WSAEVENT stays set until reset";
    EXPECT_TRUE(ResetEvent(m_event));
    EXPECT_EQ(Wait(0), WSA_WAIT_TIMEOUT);
    closesocket(s);
}

TEST_F(SocketEvents, APlatformEventIsSignalledBySocketsSelectedOntoIt) {
    CEvent event; // auto-reset, as the program's own events
    auto [s, peer] = Connected();
    // Moves the socket off the fixture's event, and the mask drops FD_WRITE so that only data or a
    // close can signal.
    ASSERT_EQ(WSAEventSelect(s, event, FD_READ | FD_CLOSE), 0);
    peer.Send("x");
    ASSERT_EQ(WaitForSingleObject(event, kPatience), WAIT_OBJECT_0);
    WSANETWORKEVENTS ne{};
    // No event needs to be passed, because the wait has already reset this one.
    ASSERT_EQ(WSAEnumNetworkEvents(s, nullptr, &ne), 0);
    EXPECT_EQ(ne.lNetworkEvents, FD_READ);
    // Empties the socket and re-enables FD_READ; the close that follows must still be reported
    // alone.
    EXPECT_EQ(ReceiveAll(s), "x");
    peer.Close();
    ASSERT_EQ(WaitForSingleObject(event, kPatience), WAIT_OBJECT_0);
    ASSERT_EQ(WSAEnumNetworkEvents(s, nullptr, &ne), 0);
    EXPECT_EQ(ne.lNetworkEvents, FD_CLOSE);
    closesocket(s);
}

} // namespace
