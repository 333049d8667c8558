// The transfer list and the Transfers thread: round-robin passes over real
// loopback connections, the thread ending when nothing is left and when asked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/Transfers.h"
#include "tests/net/net_test.h"
#include "tests/support/host_peer.h"

namespace {

using testnet::Eventually;
using testsupport::Logged;

// A transfer that records, under the transfers lock, each pass that serves it.
class CPassTransfer : public CTransfer {
public:
    // The string is borrowed from the fixture, which destroys its transfers in TearDown while the
    // string still exists.
    CPassTransfer(char name, std::string* served) : m_name(name), m_served(served) {}
    std::function<void()> m_onFirstServe;

protected:
    // The handler is moved out and the member cleared before the call, since a moved-from
    // std::function need not be empty. It therefore runs in the first serving only.
    BOOL OnRun() override {
        m_served->push_back(m_name);
        if (auto handler = std::move(m_onFirstServe)) {
            m_onFirstServe = nullptr;
            handler();
        }
        return TRUE;
    }

private:
    char m_name;
    std::string* m_served;
};

class TransfersTest : public testnet::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        // The option is global, so its value is kept here and put back in TearDown.
        m_interval = Options.General.Transinterval;
        Options.General.Transinterval = 1;
    }
    // The thread has to stop first: a pass still running could otherwise serve a transfer that
    // clear() is destroying.
    void TearDown() override {
        Transfers.StopThread();
        m_transfers.clear();
        Options.General.Transinterval = m_interval;
        NetTest::TearDown();
    }

    // Connecting also puts the transfer on the list and starts the thread if none runs. The
    // unique_ptr keeps the returned reference valid when the vector grows, even when D is added
    // from within a pass.
    CPassTransfer& Connected(char name) {
        auto& transfer = *m_transfers.emplace_back(std::make_unique<CPassTransfer>(name, &m_served));
        IN_ADDR loopback;
        loopback.s_addr = inet_addr("127.0.0.1");
        EXPECT_TRUE(transfer.Connect(&loopback, m_listener.port()));
        return transfer;
    }
    // The thread appends to the string under this lock, so it is copied under the same lock.
    std::string Served() {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return m_served;
    }

    testnet::HostListener m_listener;
    std::vector<std::unique_ptr<CPassTransfer>> m_transfers;
    std::string m_served;
    DWORD m_interval = 0;
};

TEST_F(TransfersTest, EachPassServesEveryTransferOnceInListOrder) {
    // With the lock held, no pass can serve a transfer until all three are listed and both
    // handlers are set.
    CSingleLock hold(&Transfers.m_pSection, TRUE);
    CPassTransfer& c = Connected('C');
    Connected('B');
    CPassTransfer& a = Connected('A');
    Transfers.Add(&a); // a second add changes nothing
    EXPECT_EQ(Transfers.GetCount(), 3);
    // A adds D in its first serving; C closes itself in its first serving.
    a.m_onFirstServe = [this] { Connected('D'); };
    c.m_onFirstServe = [&c] { c.Close(); };
    hold.Unlock();

    ASSERT_TRUE(Eventually([this] { return Served().size() >= 7; }));
    // In the first pass A adds D, which is served right after it, then come B and C, and C closes:
    // ADBC. The second pass is ADB, which leaves three transfers. Only seven letters are compared
    // because the thread keeps serving.
    EXPECT_EQ(Served().substr(0, 7), "ADBCADB");
    EXPECT_EQ(Transfers.GetCount(), 3);
}

TEST_F(TransfersTest, TheThreadStartsForWorkAndEndsWhenNothingIsLeft) {
    // With an empty list StartThread refuses, and no thread is left running.
    EXPECT_FALSE(Transfers.StartThread());
    EXPECT_FALSE(Transfers.IsRunning());

    CPassTransfer& a = Connected('A');
    EXPECT_TRUE(Transfers.IsRunning());
    ASSERT_TRUE(Eventually([this] { return !Served().empty(); }));
    {
        // Passes run under this lock, so Close cannot fall into the middle of a serving.
        CSingleLock hold(&Transfers.m_pSection, TRUE);
        a.Close();
    }
    ASSERT_TRUE(Eventually([] { return !Transfers.IsRunning(); }));
    EXPECT_FALSE(Transfers.StartThread());

    // A new connection starts the thread again after it has ended by itself.
    Connected('B');
    EXPECT_TRUE(Transfers.IsRunning());
    ASSERT_TRUE(Eventually([this] { return Served().find('B') != std::string::npos; }));
}

TEST_F(TransfersTest, AStopEndsThePassesWhileTransfersRemain) {
    Connected('A');
    ASSERT_TRUE(Eventually([this] { return !Served().empty(); }));
    Transfers.StopThread();
    // Checked without waiting: StopThread returns only when the thread is no longer running.
    EXPECT_FALSE(Transfers.IsRunning());
    const std::string served = Served();
    // A pass still going on would add letters during this pause. The transfer itself stays on the
    // list, since stopping the thread does not remove it.
    Sleep(50);
    EXPECT_EQ(Served(), served);
    EXPECT_EQ(Transfers.GetCount(), 1);
    EXPECT_FALSE(Logged(u"WARNING: Terminating Transfers thread."));
}

} // namespace
