// Announces to a real tracker (opentracker) on loopback: the torrent's peers
// come back as sources, a torrent the tracker does not serve gets its reason,
// and a stopped peer is no longer listed.
#include <sys/stat.h>

#include <string>

#include "bittorrent/SHA1.h"
#include "net/SimpleHttpRequest.h"
#include "tests/bittorrent/tracker_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_url.h"
#include "tests/support/temp_folder.h"

using namespace trackertest;

namespace {

// opentracker serving only the torrents on its list (the Debian build takes
// no others), on a free loopback port.
class OpenTracker {
public:
    explicit OpenTracker(const std::string& infoHashHex) {
        // The tracker reads its list after it has left the super-user's rights.
        chmod(m_dir.path().c_str(), 0755);
        testsupport::WriteHostFile(m_dir.path() / "whitelist", infoHashHex + "\n");
        const std::string port = std::to_string(m_port);
        m_process = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{"opentracker", "-i", "127.0.0.1", "-p", port, "-P", port, "-w",
                                     "whitelist", "-d", m_dir.path().string()});
        if (!testsupport::WaitForLoopbackPort(m_port))
            throw std::runtime_error("opentracker did not start");
    }
    CString AnnounceURL() const { return CString(testsupport::LoopbackUrl(m_port, "/announce")); }

private:
    testsupport::TempFolder m_dir{"brisvane-opentracker"};
    unsigned short m_port = testsupport::FreeLoopbackPort();
    std::unique_ptr<testsupport::ChildProcess> m_process;
};

std::string HexOf(const BYTE* hash) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 20; ++i)
        hex += {digits[hash[i] >> 4], digits[hash[i] & 0x0F]};
    return hex;
}

class OpenTrackerTest : public TrackerTest {
protected:
    OpenTrackerTest()
        : download(AddAnnouncing(u"")), tracker(HexOf(download->m_pTorrent.m_pInfoHash)),
          listening(OwnPort(7101)) {
        download->m_pTorrent.m_sTrackerURL = tracker.AnnounceURL();
    }
    static SOCKADDR_IN OwnPort(WORD port) {
        SOCKADDR_IN own = {};
        own.sin_family = AF_INET;
        own.sin_port = htons(port);
        return own;
    }
    // Another peer of the torrent announces itself, as a client would.
    void AnnounceOtherPeer(const char* peerId, int port, const char* event) const {
        CSimpleHttpRequest request;
        CString url;
        url.Format(u"%s?info_hash=%s&peer_id=%S&port=%i&uploaded=0&downloaded=0&left=100&compact=1&event=%S",
                   tracker.AnnounceURL().GetString(),
                   CBTTrackerRequest::EscapeHashForUrl(download->m_pTorrent.m_pInfoHash).GetString(), peerId,
                   port, event);
        ASSERT_TRUE(request.SetURL(url));
        // The tracker reads its list of torrents a moment after it opens its
        // port; until then it refuses the torrent.
        for (int attempt = 0; attempt < 100; ++attempt) {
            ASSERT_TRUE(request.Execute());
            const CBuffer* body = request.GetResponseBuffer();
            const std::string answer =
                body ? std::string(reinterpret_cast<const char*>(body->m_pBuffer), body->m_nLength) : "";
            if (answer.find("failure reason") == std::string::npos)
                return;
            Sleep(50);
        }
        FAIL() << "the tracker never took the torrent";
    }

    CDownload* download;
    OpenTracker tracker;
    OwnAddress listening;
};

TEST_F(OpenTrackerTest, TheTrackerListsTheTorrentsPeersWhichBecomeSources) {
    AnnounceOtherPeer("-XX0001-aaaaaaaaaaaa", 7201, "started");
    AnnounceOtherPeer("-XX0001-bbbbbbbbbbbb", 7202, "started");
    ClearLog();
    AnnounceStarted(download);
    ASSERT_TRUE(WaitForRequests());

    // The tracker lists every peer of the torrent, ourselves among them.
    std::string sources = SourcesOf(download);
    for (const char* peer : {"127.0.0.1:7201 ", "127.0.0.1:7202 ", "127.0.0.1:7101 "}) {
        const size_t at = sources.find(peer);
        ASSERT_NE(at, std::string::npos) << sources;
        sources.erase(at, std::string(peer).size());
    }
    EXPECT_EQ(sources, "");
    EXPECT_TRUE(download->m_bTrackerAnswered);
    EXPECT_FALSE(download->m_bTrackerError);
    // opentracker asks for about half an hour, which is within the bounds.
    EXPECT_LE(MsToNextAnnounce(download), 3600000u);
    EXPECT_GE(MsToNextAnnounce(download), 120000u - 5000u);
    EXPECT_TRUE(Logged(u"Received BitTorrent tracker response for \"movie\", 3 new sources."));

    // A peer that stopped is left out of the next answer.
    AnnounceOtherPeer("-XX0001-aaaaaaaaaaaa", 7201, "stopped");
    download->ClearSources();
    Announce([&] { CBTTrackerRequest::AnnounceUpdate(download, CBTTrackerRequest::kNoNumWant); });
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(SourcesOf(download).find("7201"), std::string::npos) << SourcesOf(download);
    EXPECT_NE(SourcesOf(download).find("127.0.0.1:7202 "), std::string::npos) << SourcesOf(download);
}

TEST_F(OpenTrackerTest, ATorrentTheTrackerDoesNotServeGetsItsReason) {
    download->m_pTorrent.m_pInfoHash[0] ^= 0xFF;
    ClearLog();
    AnnounceStarted(download);
    ASSERT_TRUE(WaitForRequests());
    EXPECT_TRUE(download->m_bTrackerError);
    EXPECT_NE(download->m_sTrackerStatus.Find(u"not authorized"), -1)
        << platform::ToUtf8(download->m_sTrackerStatus);
    ExpectNextAnnounceIn(download, 3600000);
    EXPECT_TRUE(
        Logged(u"Error from BitTorrent tracker for \"movie\" : \"Requested download is not authorized"));
    EXPECT_EQ(SourcesOf(download), "");
}

} // namespace
