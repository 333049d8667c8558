#include "platform/net/afx_socket.h"

#include <gtest/gtest.h>

namespace {

TEST(AfxSocket, StartsWinsockOneOne) {
    WSADATA data{};
    ASSERT_TRUE(AfxSocketInit(&data));
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_TRUE(AfxSocketInit());
    WSACleanup();
    WSACleanup();
}

} // namespace
