// The torrent layer's announce schedule against a tracker that records what it
// is asked: "started" when the download first runs, an update once the
// tracker's interval has passed, "stopped" on pause and when the network goes
// off, and the form of the peer id the announces carry.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/BrisvaneApp.h"
#include "downloads/Downloads.h"
#include "tests/bittorrent/tracker_fixture.h"
#include "tests/net/net_test.h"
#include "tests/support/host_peer.h"
#include "tests/support/loopback_url.h"

using namespace trackertest;
using testnet::Eventually;

namespace {

// A tracker on the host's own sockets: it keeps the request target of every
// announce and answers each with an interval of 600 s and no peers.
class RecordingTracker {
public:
    RecordingTracker() : m_thread([this] { Serve(); }) {}
    ~RecordingTracker() {
        m_stop = true;
        testnet::HostPeer::ConnectTo(m_listener.port());
        m_thread.join();
    }
    RecordingTracker(const RecordingTracker&) = delete;
    RecordingTracker& operator=(const RecordingTracker&) = delete;

    CString Url() const { return CString(testsupport::LoopbackUrl(m_listener.port(), "/announce")); }
    std::vector<std::string> Targets() const {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }
    // Waits until that many announces came; false after a generous deadline.
    bool WaitFor(size_t count) const {
        return Eventually([&] { return Targets().size() >= count; }, 60);
    }

private:
    void Serve() {
        for (;;) {
            testnet::HostPeer peer = m_listener.Accept();
            if (m_stop)
                return;
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                const std::string part = peer.Receive(4096);
                if (part.empty())
                    break;
                request += part;
            }
            const size_t start = request.find(' ') + 1;
            {
                std::lock_guard lock(m_mutex);
                m_targets.push_back(request.substr(start, request.find(' ', start) - start));
            }
            const std::string body = "d8:intervali600e5:peers0:e";
            peer.Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                      body);
            peer.Close();
        }
    }

    testnet::HostListener m_listener;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_targets;
    std::thread m_thread;
};

bool Has(const std::string& target, const std::string& part) {
    return target.find(part) != std::string::npos;
}

class TorrentAnnounceTest : public TrackerTest {
protected:
    TorrentAnnounceTest() {
        ClearLog();
        SetOption(Options.Connection.dwIP, testnet::HostListener::FreePort());
        EXPECT_TRUE(Network.Connect());
        SetOption(Options.Torrent.DLCLIMIT, 20);
    }

    // A trying torrent download announcing to the tracker, without a peer id.
    CDownload* AddTrying() {
        CDownload* download = AddTorrent();
        download->m_pTorrent.m_sTrackerURL = tracker.Url();
        download->StartTrying();
        return download;
    }
    static BOOL Run(CDownload* download, DWORD now) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return download->RunTorrent(now);
    }
    static bool Answered(CDownload* download) {
        return Eventually(
            [&] {
                CSingleLock lock(&Transfers.m_pSection, TRUE);
                return download->m_bTrackerAnswered == TRUE;
            },
            60);
    }

    // The network's start sets its own address; the other tests' is put back.
    OwnAddress own{Network.GetOwnAddress()};
    RecordingTracker tracker;
};

TEST_F(TorrentAnnounceTest, StartedThenAnUpdateAfterTheIntervalThenStoppedOnPause) {
    CDownload* download = AddTrying();
    const DWORD start = GetTickCount();
    EXPECT_TRUE(Run(download, start));
    EXPECT_TRUE(Logged(u"Initiate announce for movie"));
    ASSERT_TRUE(tracker.WaitFor(1));
    const std::string started = tracker.Targets()[0];
    EXPECT_TRUE(Has(started, "event=started")) << started;
    // No sources yet: it asks for "Torrent.DLCLIMIT" + 10 peers.
    EXPECT_TRUE(Has(started, "numwant=30")) << started;
    ASSERT_TRUE(Answered(download));
    ASSERT_TRUE(WaitForRequests());

    // Until the tracker's interval has passed nothing more is sent.
    const DWORD due = download->m_tNextAnnounce;
    ExpectNextAnnounceIn(download, 600000);
    EXPECT_TRUE(Run(download, due - 1));
    EXPECT_TRUE(Run(download, start + 1));
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(tracker.Targets().size(), 1u);

    EXPECT_TRUE(Run(download, due));
    EXPECT_TRUE(Logged(u"Performing tracker update for movie"));
    ASSERT_TRUE(tracker.WaitFor(2));
    const std::string update = tracker.Targets()[1];
    EXPECT_FALSE(Has(update, "event=")) << update;
    EXPECT_FALSE(Has(update, "numwant=")) << update;
    ASSERT_TRUE(WaitForRequests());
    // The update's answer sets the next one at its interval again.
    ExpectNextAnnounceIn(download, 600000);

    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        download->Pause();
    }
    EXPECT_TRUE(Logged(u"Sending final announce for movie"));
    ASSERT_TRUE(tracker.WaitFor(3));
    EXPECT_TRUE(Has(tracker.Targets()[2], "event=stopped")) << tracker.Targets()[2];
    EXPECT_FALSE(download->m_bAnnouncing);
    ASSERT_TRUE(WaitForRequests());
    // Once stopped, nothing more goes out, and the next start makes a new
    // peer id.
    EXPECT_TRUE(Run(download, due + 2 * Options.Torrent.DTP));
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(tracker.Targets().size(), 3u);
    EXPECT_EQ(std::count(std::begin(download->m_pPeerID), std::end(download->m_pPeerID), 0), 20);
}

TEST_F(TorrentAnnounceTest, TheNetworkGoingOffSendsStoppedAndALateAnswerBringsNoUpdates) {
    CDownload* download = AddTrying();
    const DWORD start = GetTickCount();
    EXPECT_TRUE(Run(download, start));
    ASSERT_TRUE(tracker.WaitFor(1));
    ASSERT_TRUE(Answered(download));
    ASSERT_TRUE(WaitForRequests());

    Network.Disconnect();
    EXPECT_TRUE(Run(download, start + 1));
    ASSERT_TRUE(tracker.WaitFor(2));
    EXPECT_TRUE(Has(tracker.Targets()[1], "event=stopped")) << tracker.Targets()[1];
    ASSERT_TRUE(WaitForRequests());

    // The answer to a "started" still under way when the network went off
    // arrives after the "stopped": no update follows it, however long.
    download->m_bTrackerAnswered = TRUE;
    download->m_tNextAnnounce = start;
    EXPECT_TRUE(Run(download, start + 2 * Options.Torrent.DTP));
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(tracker.Targets().size(), 2u);

    // Back on, the download starts afresh.
    ASSERT_TRUE(Network.Connect());
    EXPECT_TRUE(Run(download, start + 3 * Options.Torrent.DTP));
    ASSERT_TRUE(tracker.WaitFor(3));
    EXPECT_TRUE(Has(tracker.Targets()[2], "event=started")) << tracker.Targets()[2];
}

TEST_F(TorrentAnnounceTest, TheWantedPeersFollowTheSourcesTheDownloadHas) {
    SetOption(Options.Downloads.SW, 0);
    const struct {
        int sources;
        const char* started; // empty: no number of wanted peers
        const char* update;
    } cases[] = {
        {0, "numwant=30", ""},
        {29, "numwant=30", ""},
        // "Torrent.DLCLIMIT" + 10 sources need no more peers; more than 1.5
        // times "Torrent.DLCLIMIT" are many, and an update asks for a few.
        {30, "", ""},
        {31, "", "numwant=5"},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sources);
        CDownload* download = AddTrying();
        for (int i = 0; i < c.sources; ++i) {
            const BYTE id[20] = {static_cast<BYTE>(i + 1)};
            IN_ADDR address = {};
            address.s_addr = inet_addr(("10.0.0." + std::to_string(i + 1)).c_str());
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            download->AddPeerSource(id, &address, 6881);
        }
        const DWORD now = GetTickCount();
        EXPECT_TRUE(Run(download, now));
        ASSERT_TRUE(tracker.WaitFor(++sent));
        ASSERT_TRUE(Answered(download));
        ASSERT_TRUE(WaitForRequests());
        EXPECT_TRUE(Run(download, download->m_tNextAnnounce));
        ASSERT_TRUE(tracker.WaitFor(++sent));
        ASSERT_TRUE(WaitForRequests());
        const std::vector<std::string> targets = tracker.Targets();
        const std::string& started = targets[sent - 2];
        const std::string& update = targets[sent - 1];
        EXPECT_TRUE(Has(started, "event=started")) << started;
        EXPECT_EQ(Has(started, "numwant="), *c.started != 0) << started;
        EXPECT_TRUE(Has(started, c.started)) << started;
        EXPECT_EQ(Has(update, "numwant="), *c.update != 0) << update;
        EXPECT_TRUE(Has(update, c.update)) << update;
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        download->m_bAnnouncing = FALSE; // no "stopped" from this case
        Downloads.Remove(download);
    }
}

TEST_F(TorrentAnnounceTest, MoreSourcesAreAskedForAtOnceButNotTwiceWithinFifteenSeconds) {
    CDownload* download = AddTrying();
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        // Nothing to ask before an announce runs.
        download->RequestMoreSources();
        EXPECT_EQ(CBTTrackerRequest::GetRequestCount(), 0);
    }
    EXPECT_TRUE(Run(download, GetTickCount()));
    ASSERT_TRUE(tracker.WaitFor(1));
    ASSERT_TRUE(Answered(download));
    ASSERT_TRUE(WaitForRequests());
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        EXPECT_TRUE(download->RequestMoreSources());
        // A second request so soon sends nothing.
        download->RequestMoreSources();
        EXPECT_EQ(CBTTrackerRequest::GetRequestCount(), 1);
    }
    ASSERT_TRUE(tracker.WaitFor(2));
    const std::string update = tracker.Targets()[1];
    EXPECT_FALSE(Has(update, "event=")) << update;
    EXPECT_TRUE(Has(update, "numwant=40")) << update;
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(tracker.Targets().size(), 2u);
}

TEST_F(TorrentAnnounceTest, ADownloadThatGoesWhileAnnouncingSaysStopped) {
    CDownload* download = AddTrying();
    EXPECT_TRUE(Run(download, GetTickCount()));
    ASSERT_TRUE(tracker.WaitFor(1));
    ASSERT_TRUE(WaitForRequests());
    Downloads.Remove(download);
    ASSERT_TRUE(tracker.WaitFor(2));
    EXPECT_TRUE(Has(tracker.Targets()[1], "event=stopped")) << tracker.Targets()[1];
}

TEST_F(TorrentAnnounceTest, APeerIdIsMadeOnceInTheFormTheSettingAsks) {
    WORD saved[4];
    std::copy_n(std::begin(theApp.m_nVersion), 4, saved);
    const WORD version[4] = {2, 2, 0, 7};
    std::copy_n(version, 4, theApp.m_nVersion);
    for (DWORD named : {1u, 0u}) {
        SetOption(Options.Torrent.SPI, named);
        CDownload* download = AddDownload();
        EXPECT_TRUE(download->MakePeerId());
        const std::string id(reinterpret_cast<const char*>(download->m_pPeerID), 20);
        if (named)
            EXPECT_EQ(id.substr(0, 8), "-vB2207-");
        else
            EXPECT_NE(id.substr(0, 8), "-vB2207-");
        // A second call keeps the id.
        EXPECT_FALSE(download->MakePeerId());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(download->m_pPeerID), 20), id);
        // The random part differs from download to download made later.
        CDownload* other = AddDownload();
        platform::SetTickCountForTesting(GetTickCount() + 1);
        other->MakePeerId();
        EXPECT_NE(std::string(reinterpret_cast<const char*>(other->m_pPeerID) + 8, 12), id.substr(8));
    }
    EXPECT_TRUE(Logged(u"Creating Peer ID"));
    std::copy_n(saved, 4, theApp.m_nVersion);
}

} // namespace
