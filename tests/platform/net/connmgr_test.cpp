// The Connection Manager: the host's network is always up.
#include <gtest/gtest.h>

#include "platform/net/connmgr.h"

namespace {

TEST(ConnectionManager, ALinkIsThereAtOnceUntilReleased) {
    GUID destination{};
    ASSERT_EQ(ConnMgrMapURL(u"http://example.com/feed.xml", &destination, nullptr), S_OK);
    EXPECT_EQ(destination, IID_DestNetInternet);

    CONNMGR_CONNECTIONINFO info{};
    info.cbSize = sizeof info;
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.guidDestNet = destination;
    HANDLE link = nullptr;
    ASSERT_EQ(ConnMgrEstablishConnection(&info, &link), S_OK);
    DWORD status = 0;
    ASSERT_EQ(ConnMgrConnectionStatus(link, &status), S_OK);
    EXPECT_EQ(status, CONNMGR_STATUS_CONNECTED);
    // Tests can make a link wait or fail.
    for (DWORD set :
         {CONNMGR_STATUS_WAITINGCONNECTION, CONNMGR_STATUS_DISCONNECTED, CONNMGR_STATUS_CONNECTED}) {
        platform::SetConnectionStatusForTesting(set);
        ASSERT_EQ(ConnMgrConnectionStatus(link, &status), S_OK);
        EXPECT_EQ(status, set);
    }
    EXPECT_EQ(ConnMgrSetConnectionPriority(link, CONNMGR_PRIORITY_USERIDLE), S_OK);
    EXPECT_EQ(ConnMgrReleaseConnection(link, 0), S_OK);
    EXPECT_EQ(ConnMgrConnectionStatus(link, &status), E_INVALIDARG) << "a released link is gone";
    EXPECT_EQ(ConnMgrReleaseConnection(link, 0), E_INVALIDARG);
}

} // namespace
