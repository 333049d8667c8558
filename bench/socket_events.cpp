// The cost of one wait for a socket event with 1, 100 and 5,000 idle sockets
// selected onto the same event and one active: each round the active socket's
// peer sends a byte, the wait returns, the event is read and the byte
// received. On a WSAEVENT (the wait covers the sockets itself) and on an event
// of the platform (a background thread signals it).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/sync.h"
#include "platform/net/winsock.h"
#include "tests/support/host_peer.h"

namespace {

struct Sockets {
    std::vector<SOCKET> device;
    std::vector<testnet::HostPeer> peers;

    Sockets(int count, HANDLE event) {
        WSADATA data;
        WSAStartup(WINSOCK_VERSION, &data);
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof at;
        bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
        listen(listener, 256);
        for (int i = 0; i < count; ++i) {
            peers.push_back(testnet::HostPeer::ConnectTo(ntohs(at.sin_port)));
            SOCKET s = accept(listener, nullptr, nullptr);
            WSAEventSelect(s, event, FD_READ | FD_CLOSE);
            device.push_back(s);
        }
        closesocket(listener);
    }
    ~Sockets() { WSACleanup(); }
};

void Rounds(benchmark::State& state, HANDLE event) {
    Sockets sockets(static_cast<int>(state.range(0)), event);
    SOCKET active = sockets.device[sockets.device.size() / 2];
    testnet::HostPeer& peer = sockets.peers[sockets.device.size() / 2];
    char byte;
    for (auto _ : state) {
        peer.Send("x");
        if (WaitForSingleObject(event, 10000) != WAIT_OBJECT_0) {
            state.SkipWithError("the event was not signalled");
            break;
        }
        WSANETWORKEVENTS ne;
        WSAEnumNetworkEvents(active, event, &ne);
        recv(active, &byte, 1, 0);
    }
}

void BM_WsaEventWait(benchmark::State& state) {
    HANDLE event = WSACreateEvent();
    Rounds(state, event);
    WSACloseEvent(event);
}

void BM_PlatformEventWait(benchmark::State& state) {
    CEvent event;
    Rounds(state, event);
}

BENCHMARK(BM_WsaEventWait)->Arg(1)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlatformEventWait)->Arg(1)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
