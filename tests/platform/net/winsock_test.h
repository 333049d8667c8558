// What the socket tests share: the sockets started for each test, and
// loopback addresses.
#pragma once

#include <gtest/gtest.h>

#include "platform/net/winsock.h"

namespace testnet {

class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};

inline sockaddr_in LoopbackAddress(u_short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace testnet
