// The device's socket calls: addresses, names, errors and blocking calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/core/sync.h"
#include "platform/core/thread.h"
#include "platform/net/winsock.h"
#include "tests/platform/net/winsock_test.h"
#include "tests/support/host_peer.h"
#include "tests/support/worker_thread.h"

using testnet::HostListener;
using testnet::HostPeer;
using testnet::LoopbackAddress;

namespace {

// Exercises the device's socket calls against real host sockets on the loopback interface. Tests
// that need a connection take it from Connected, which pairs a device socket with the peer
// accepted by the fixture's listener; tests of listening open their own port with BoundListener,
// find it with PortOf and let a host peer call in. Two tests stand outside the fixture: one counts
// start-ups itself, the other only converts addresses. A failure is checked by its return value
// first and by WSAGetLastError straight after, before another socket call can change it.
class SocketCalls : public testnet::WinsockTest {
protected:
    // A blocking device socket connected to the listener, and its peer.
    std::pair<SOCKET, HostPeer> Connected() {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in to = LoopbackAddress(m_listener.port());
        // The host's listener queues the connection, so the blocking connect finishes before
        // Accept is called and one thread can play both ends.
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        return {s, m_listener.Accept()};
    }

    SOCKET BoundListener(u_short port = 0) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // Port 0 lets the system pick a free port, which PortOf reads back afterwards.
        sockaddr_in at = LoopbackAddress(port);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        EXPECT_EQ(listen(s, 256), 0);
        return s;
    }

    u_short PortOf(SOCKET s) {
        sockaddr_in a{};
        int length = sizeof a;
        EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &length), 0);
        EXPECT_EQ(length, static_cast<int>(sizeof a));
        return ntohs(a.sin_port);
    }

    HostListener m_listener;
};

TEST(SocketStartUp, CallsBeforeStartUpFailAndTheLastCleanUpClosesEverySocket) {
    // This holds only while no start-up is outstanding in the process; one left over from an
    // earlier test would let the call succeed.
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    WSADATA data;
    ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
    // Start-ups are counted. With two of them, the first WSACleanup leaves one and the socket
    // still works; the second brings the count to zero and closes the socket.
    ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(WSACleanup(), 0);
    u_long on = 1;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0) << "one start-up is left";
    ASSERT_EQ(WSACleanup(), 0);
    // Started again so that the next call fails because of the socket itself; without this the
    // error would be WSANOTINITIALISED and prove nothing about the socket.
    ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    WSACleanup();
}

TEST_F(SocketCalls, ClosedSocketValuesAreNeverReused) {
    SOCKET first = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(closesocket(first), 0);
    // POSIX hosts give a new socket the lowest free descriptor, so a value passed straight through
    // would be likely to repeat here. With a fresh value, a stale handle cannot reach somebody
    // else's socket.
    SOCKET second = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(second, first);
    EXPECT_EQ(closesocket(first), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    closesocket(second);
}

TEST_F(SocketCalls, ListenNeedsABoundSocketAndAPortHasOneListener) {
    SOCKET unbound = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(listen(unbound, 256), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

    SOCKET first = BoundListener();
    u_short port = PortOf(first);
    EXPECT_NE(port, 0);
    sockaddr_in same = LoopbackAddress(port);
    // The failed listen has left this socket open and unbound, so the only thing in the way of the
    // bind is the port held by the first listener.
    EXPECT_EQ(bind(unbound, reinterpret_cast<sockaddr*>(&same), sizeof same), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    closesocket(unbound);
    closesocket(first);
}

TEST_F(SocketCalls, OptionsOfTheDeviceReachTheHostsSocket) {
    auto [s, peer] = Connected();
    int on = 1, value = 0, length = sizeof value;
    ASSERT_EQ(setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on), 0);
    ASSERT_EQ(getsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_NE(value, 0);
    char flag = 1;
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &flag, 1), 0) << "a flag may be one byte";
    int buffer = 65536;
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer), 0);
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&value), &length), 0);
    // The host may grant more than was asked for (Linux doubles the size), so only a lower bound
    // is checked.
    EXPECT_GE(value, buffer);
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<const char*>(&on), sizeof on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    closesocket(s);
}

TEST_F(SocketCalls, BlockingCallsMoveDataBothWays) {
    auto [s, peer] = Connected();
    // More than the connection holds: the send waits for the reader.
    std::string block(16 << 20, 'q');
    size_t received = 0;
    // Without a second thread the 16 MiB send would wait forever for somebody to read. The binding
    // is captured as `&peer = peer` because C++17 lambdas cannot capture a structured binding by
    // name. The count is read only after the join, so the two threads never touch it at once.
    std::thread reader([&peer = peer, &block, &received] {
        while (received < block.size())
            received += peer.Receive(block.size() - received).size();
    });
    EXPECT_EQ(send(s, block.data(), static_cast<int>(block.size()), 0), static_cast<int>(block.size()));
    reader.join();
    EXPECT_EQ(received, block.size());
    peer.Send("reply");
    // Zero-filled, so the five bytes received are followed by a terminator when compared as a
    // string.
    char buffer[16] = {};
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 5);
    EXPECT_STREQ(buffer, "reply");
    // Starts at a value that cannot be right, so a zero afterwards shows that the call wrote it.
    ULONG waiting = 99;
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0u);
    sockaddr_in far{};
    int length = sizeof far;
    ASSERT_EQ(getpeername(s, reinterpret_cast<sockaddr*>(&far), &length), 0);
    EXPECT_EQ(ntohs(far.sin_port), m_listener.port());
    closesocket(s);
}

TEST_F(SocketCalls, ABlockingReceiveReturnsWhenItsThreadIsAskedToStop) {
    auto [s, peer] = Connected();
    int result = 0, error = 0;
    {
        testsupport::WorkerThread worker([&, s = s] {
            char byte;
            result = recv(s, &byte, 1, 0);
            // The last error belongs to the thread that made the call, so it has to be saved here
            // and not read by the test's thread.
            error = WSAGetLastError();
            return 0u;
        });
        // Termination acts as a request here: it breaks the blocking recv, and the worker still
        // runs the line that stores the error.
        ASSERT_TRUE(TerminateThread(worker.m_hThread, 0));
    }
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(error, WSAEINTR);
    closesocket(s);
}

TEST_F(SocketCalls, ABlockingReceiveReturnsWhenItsSocketIsClosed) {
    auto [s, peer] = Connected();
    int result = 0;
    std::thread reader([s = s, &result] {
        char byte;
        result = recv(s, &byte, 1, 0);
    });
    // The close may come before the reader enters recv or while it is blocked there. Both must
    // give SOCKET_ERROR, but the reason may differ, so the error code is not checked.
    closesocket(s);
    reader.join();
    EXPECT_EQ(result, SOCKET_ERROR);
}

// The accept condition sees the caller's address and may turn it away.
int Refuse(LPWSABUF callerId, LPWSABUF, LPQOS, LPQOS, LPWSABUF, LPWSABUF, GROUP*, DWORD_PTR seen) {
    // The last argument is the value given to WSAAccept, here the address of the test's own
    // sockaddr_in.
    std::memcpy(reinterpret_cast<sockaddr_in*>(seen), callerId->buf, sizeof(sockaddr_in));
    return CF_REJECT;
}

// Accepts only when a whole IPv4 address came with the call, so a missing or short caller id makes
// the accept fail and the test with it.
int Welcome(LPWSABUF callerId, LPWSABUF, LPQOS, LPQOS, LPWSABUF, LPWSABUF, GROUP*, DWORD_PTR) {
    return callerId && callerId->len >= sizeof(sockaddr_in) ? CF_ACCEPT : CF_REJECT;
}

TEST_F(SocketCalls, AConditionalAcceptClosesWhomTheConditionRefuses) {
    SOCKET listener = BoundListener();
    HostPeer refused = HostPeer::ConnectTo(PortOf(listener));
    sockaddr_in seen{};
    // The caller is already queued, so the accept has somebody to judge at once. A refusal ends
    // the call with an error; it does not go on waiting for the next caller.
    EXPECT_EQ(WSAAccept(listener, nullptr, nullptr, Refuse, reinterpret_cast<DWORD_PTR>(&seen)),
              INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    EXPECT_EQ(seen.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(refused.Receive(1), "") << "the refused caller is disconnected";

    HostPeer welcome = HostPeer::ConnectTo(PortOf(listener));
    sockaddr_in from{};
    int length = sizeof from;
    SOCKET accepted = WSAAccept(listener, reinterpret_cast<sockaddr*>(&from), &length, Welcome, 0);
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_EQ(length, static_cast<int>(sizeof from));
    welcome.Send("hi");
    char buffer[2];
    EXPECT_EQ(recv(accepted, buffer, 2, 0), 2);
    closesocket(accepted);
    closesocket(listener);
}

TEST(SocketAddresses, DottedTextsAsThePlatformReadsThem) {
    // With fewer than four parts the last one fills all the bytes that remain: in 1.2.3 the 3
    // takes two bytes, giving 0x01020003, and in 0x7f.1 the 1 takes three, giving 0x7f000001. With
    // four parts each must fit one byte, so 256 is refused.
    struct Case {
        const char* text;
        ULONG address; // host order; INADDR_NONE when the text is no address
    } cases[] = {
        {"127.0.0.1", 0x7f000001},     {"10.1.2.3", 0x0a010203},
        {"1.2.3", 0x01020003},         {"0x7f.1", 0x7f000001},
        {"192.168.1.255", 0xc0a801ff}, {"256.1.1.1", INADDR_NONE},
        {"a.b.c.d", INADDR_NONE},      {"", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
    };
    for (const auto& c : cases) {
        ULONG a = inet_addr(c.text);
        EXPECT_EQ(a == INADDR_NONE ? INADDR_NONE : ntohl(a), c.address) << c.text;
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
    in_addr a{};
    a.s_addr = inet_addr("192.168.1.5");
    EXPECT_STREQ(inet_ntoa(a), "192.168.1.5");
    // The swapped value is what a little-endian host gives.
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(ntohl(htonl(0x01020304)), 0x01020304u);
}

TEST_F(SocketCalls, NamesResolveToIPv4Addresses) {
    hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    ASSERT_NE(host->h_addr, nullptr);
    in_addr first;
    // The address is in network order, so it is converted before its top byte is compared; any
    // 127.x.x.x address passes.
    std::memcpy(&first, host->h_addr, 4);
    EXPECT_EQ(ntohl(first.s_addr) >> 24, 127u);

    char name[64] = {};
    ASSERT_EQ(gethostname(name, 64), 0);
    EXPECT_GT(std::strlen(name), 0u);
    // One byte has room for the terminator only, so no name can fit.
    char tiny[1];
    EXPECT_EQ(gethostname(tiny, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

} // namespace
