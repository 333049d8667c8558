// Announces to a web server that plays the tracker with scripted answers: what
// the download shows afterwards (its sources, the tracker status, the next
// announce) and what the log says, for good, failed, malformed and compressed
// answers, for answers that find the download gone or the lock held, and for
// shut-down while a tracker does not answer.
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/bittorrent/tracker_fixture.h"
#include "tests/support/loopback_url.h"
#include "tests/support/nginx.h"
#include "tests/support/scripted_http.h"
#include "tests/support/temp_folder.h"

using namespace trackertest;

namespace {

// Compact peers travel as one bencoded string of six-byte entries, not as a list of dictionaries.
std::string BCompact(const std::string& peers) { return BStr(peers); }
// One compact entry: four address bytes, then the port with its high byte first, the network
// order. Port 6881 is 0x1AE1, so the last two bytes are 0x1A and 0xE1.
std::string Peer(int a, int b, int c, int d, int port) {
    return {static_cast<char>(a), static_cast<char>(b),         static_cast<char>(c),
            static_cast<char>(d), static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)};
}
// The peers must come in already bencoded, so that a caller can pass a compact string or a list.
// The keys stand in sorted order, as bencoding requires of a dictionary.
std::string Answer(long long interval, const std::string& peers) {
    return "d" + BStr("interval") + BInt(interval) + BStr("peers") + peers + "e";
}

// Compresses the text in a single call. The window bits of 31 are 15 for the largest window plus
// 16, which makes zlib write a gzip header and trailer instead of its own.
std::string Gzipped(const std::string& text) {
    z_stream stream = {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The bound is asked for after the stream is set up, since it depends on those settings. The
    // buffer has to take the whole result, because deflate is called just once, with Z_FINISH.
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the unused zero bytes off the end, which would otherwise follow the gzip trailer in the
    // served body.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// nginx serving the answers the tests write, whatever the query; those under
// /gz/ are sent as gzip-encoded.
struct Tracker {
    // Declared before nginx and so destroyed after it: the folder outlives the server that reads
    // from it.
    testsupport::TempFolder dir{"brisvane-tracker"};
    std::unique_ptr<testsupport::Nginx> nginx;

    Tracker() {
        testsupport::WriteHostFile(dir.path() / "www" / "index.html", "");
        // The /gz/ location only adds the header and compresses nothing. A file there must already
        // hold gzip data, and a plain one makes an answer that cannot be decoded.
        nginx = std::make_unique<testsupport::Nginx>(
            dir.path() / "www",
            "    location /gz/ { default_type text/plain; add_header Content-Encoding gzip; }\n"
            // Answers only an announce that takes gzip and names the program.
            "    location = /headers {\n"
            "      if ($http_accept_encoding != gzip) { return 406; }\n"
            "      if ($http_user_agent !~ ^Sorrelin) { return 403; }\n"
            "      return 200 \"d8:intervali600e5:peersld2:ip7:1.2.3.44:porti6881eeee\";\n"
            "    }\n");
    }
    // The URL at which the answer is served.
    CString Serve(const std::string& name, const std::string& answer) const {
        // The file is written while nginx runs, so a test can add an answer at any time. A name
        // used again replaces the earlier answer.
        testsupport::WriteHostFile(dir.path() / "www" / name, answer);
        return CString(testsupport::LoopbackUrl(nginx->port(), "/" + name));
    }
};

// The server starts at the first call and is shared by all tests of the process, so each answer
// needs a name of its own. It goes away when the process ends.
const Tracker& TheTracker() {
    static Tracker tracker;
    return tracker;
}

class TrackerAnnounceTest : public TrackerTest {
protected:
    // Runs after the base class has set up, so a later check of the log cannot be met by a line
    // from before the test body.
    TrackerAnnounceTest() { ClearLog(); }
    static CString Serve(const std::string& name, const std::string& answer) {
        return TheTracker().Serve(name, answer);
    }
    static bool LoggedUtf8(const std::string& text) { return Logged(platform::Utf8ToUtf16(text)); }
};

TEST_F(TrackerAnnounceTest, AnAnswerAddsItsPeersAndSchedulesTheNextAnnounceOrReportsTheFailure) {
    // Exactly 20 characters, the length of a peer id. The entry further down whose id is "short"
    // still becomes a source, but without the "+id" mark.
    const std::string id = "-XX0001-abcdefghijkl";
    const std::string listed =
        "l" +
        ("d" + BStr("ip") + BStr("1.2.3.4") + BStr("peer id") + BStr(id) + BStr("port") + BInt(6881) + "e") +
        ("d" + BStr("ip") + BStr("localhost") + BStr("port") + BInt(7000) + "e") +
        ("d" + BStr("ip") + BStr("5.6.7.8") + BStr("peer id") + BStr("short") + BStr("port") + BInt(7001) +
         "e") +
        "e";
    const std::string response = "Received BitTorrent tracker response for \"movie\", ";
    // The intervals show both limits: 30 s becomes 120000 ms, 7200 s becomes 3600000 ms, and 1800
    // s is taken as it is. In "compact-odd" seven bytes are no multiple of six, so even the
    // complete first peer is not added. In "huge" the string alone has kMaxBody characters, so the
    // dictionary around it takes the body over that size.
    const struct {
        const char* name;
        std::string answer;
        std::string sources;
        DWORD nextAnnounceMs;
        std::string status; // empty: the tracker answered
        // Empty means that the log is not checked for this case.
        std::string logged;
    } cases[] = {
        {"compact", Answer(30, BCompact(Peer(1, 2, 3, 4, 6881) + Peer(5, 6, 7, 8, 7000))),
         "1.2.3.4:6881 5.6.7.8:7000 ", 120000, "", response + "2 new sources."},
        {"compact-odd", Answer(7200, BCompact(Peer(1, 2, 3, 4, 6881) + "x")), "", 3600000, "",
         response + "0 new sources."},
        {"listed", Answer(1800, listed), "1.2.3.4:6881+id 127.0.0.1:7000 5.6.7.8:7001 ", 1800000, "",
         "Tracker: 127.0.0.1:7000"},
        {"failure", "d" + BStr("failure reason") + BStr("not registered") + "e", "", 3600000,
         "not registered", "Error from BitTorrent tracker for \"movie\" : \"not registered\"."},
        {"string", BStr("go away"), "", 3600000, "go away",
         "Error from BitTorrent tracker for \"movie\" : \"go away\"."},
        {"no-interval", "d" + BStr("peers") + BStr("") + "e", "", 3600000,
         "Error parsing Torrent tracker response.", ""},
        {"garbage", "<html>hello</html>", "", 10000, "Tracker did not respond- Retrying announce (1 of 3)",
         "Error parsing Torrent tracker response."},
        {"huge", Answer(1800, BStr(std::string(CBTTrackerReply::kMaxBody, 'x'))), "", 10000,
         "Tracker did not respond- Retrying announce (1 of 3)", "Error parsing Torrent tracker response."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        // A new download for each case keeps the failure count from carrying over: "garbage" and
        // "huge" both expect "1 of 3".
        CDownload* download = AddAnnouncing(Serve(c.name, c.answer));
        AnnounceStarted(download);
        ASSERT_TRUE(WaitForRequests());
        EXPECT_EQ(SourcesOf(download), c.sources);
        ExpectNextAnnounceIn(download, c.nextAnnounceMs);
        EXPECT_EQ(platform::ToUtf8(download->m_sTrackerStatus), c.status);
        EXPECT_EQ(download->m_bTrackerError, !c.status.empty());
        // A refusal by the tracker does not count as answered, although a reply came and was
        // understood.
        EXPECT_EQ(download->m_bTrackerAnswered, c.status.empty());
        EXPECT_TRUE(c.logged.empty() || LoggedUtf8(c.logged)) << platform::ToUtf8(testsupport::LogText());
        Downloads.Remove(download);
    }
}

TEST_F(TrackerAnnounceTest, AnnouncesTakeGzipAndNameTheProgram) {
    CDownload* download =
        AddAnnouncing(CString(testsupport::LoopbackUrl(TheTracker().nginx->port(), "/headers")));
    AnnounceStarted(download);
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(SourcesOf(download), "1.2.3.4:6881 ");
    EXPECT_FALSE(download->m_bTrackerError) << platform::ToUtf8(download->m_sTrackerStatus);
}

TEST_F(TrackerAnnounceTest, UnansweredAnnouncesBackOffThenWaitHalfAnHour) {
    // No answer is ever written under this name, so nginx replies with 404.
    CDownload* download =
        AddAnnouncing(CString(testsupport::LoopbackUrl(TheTracker().nginx->port(), "/missing")));
    // The same download goes through all steps, as the wait depends on the failures before it: 10,
    // 20 and 30 s, then 1800 s once the three retries are used up.
    const struct {
        DWORD wait;
        const char* status;
    } steps[] = {{10000, "Tracker did not respond- Retrying announce (1 of 3)"},
                 {20000, "Tracker did not respond- Retrying announce (2 of 3)"},
                 {30000, "Tracker did not respond- Retrying announce (3 of 3)"},
                 {1800000, "Unable to communicate with tracker"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.status);
        // The test announces again right away instead of waiting for the scheduled time; only the
        // schedule is checked.
        AnnounceStarted(download);
        ASSERT_TRUE(WaitForRequests());
        ExpectNextAnnounceIn(download, step.wait);
        EXPECT_EQ(platform::ToUtf8(download->m_sTrackerStatus), step.status);
        EXPECT_TRUE(download->m_bTrackerError);
    }
    // An answer ends the tracker error.
    download->m_pTorrent.m_sTrackerURL = Serve("good", Answer(600, BCompact(Peer(1, 2, 3, 4, 6881))));
    AnnounceStarted(download);
    ASSERT_TRUE(WaitForRequests());
    EXPECT_FALSE(download->m_bTrackerError);
    EXPECT_TRUE(download->m_sTrackerStatus.IsEmpty());
    // The count lives in the download from one announce to the next, so it is checked apart from
    // the status text.
    EXPECT_EQ(download->m_nTrackerFailures, 0u);
}

TEST_F(TrackerAnnounceTest, AGzipAnswerIsDecodedAndOneThatDoesNotDecodeChangesNothing) {
    CDownload* gzipped =
        AddAnnouncing(Serve("gz/good", Gzipped(Answer(900, BCompact(Peer(9, 8, 7, 6, 5000))))));
    AnnounceStarted(gzipped);
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(SourcesOf(gzipped), "9.8.7.6:5000 ");
    ExpectNextAnnounceIn(gzipped, 900000);

    // Plain text sent as gzip-encoded, so decoding fails before there is anything to parse.
    CDownload* broken = AddAnnouncing(Serve("gz/broken", Answer(900, BCompact(Peer(9, 8, 7, 6, 5000)))));
    // A marker value that shows whether the schedule is touched. Unlike the "garbage" answer
    // above, which sets a retry in 10 s, this failure must leave it alone.
    broken->m_tNextAnnounce = 12345;
    // The good announce has logged too; its lines must not count for the broken one.
    ClearLog();
    AnnounceStarted(broken);
    ASSERT_TRUE(WaitForRequests());
    EXPECT_TRUE(Logged(u"Error parsing Torrent tracker response."));
    EXPECT_EQ(SourcesOf(broken), "");
    EXPECT_EQ(broken->m_tNextAnnounce, 12345u);
    EXPECT_FALSE(broken->m_bTrackerError);
    EXPECT_FALSE(broken->m_bTrackerAnswered);
}

TEST_F(TrackerAnnounceTest, AMovingDownloadTakesTheIntervalButNoPeersUnlessItSeeds) {
    const CString url = Serve("moving", Answer(600, BCompact(Peer(1, 2, 3, 4, 6881))));
    CDownload* moving = AddAnnouncing(url);
    // A download without its file object stands for one being moved. The pointer is cleared as
    // well, so that nothing uses or frees the deleted object later.
    delete moving->m_pFile;
    moving->m_pFile = nullptr;
    AnnounceStarted(moving);
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(SourcesOf(moving), "");
    EXPECT_TRUE(moving->m_bTrackerAnswered);
    ExpectNextAnnounceIn(moving, 600000);
    EXPECT_TRUE(Logged(u"Received BitTorrent tracker response for \"movie\", 0 new sources."));

    // The file is still missing and the answer is the same, so seeding alone makes the difference.
    moving->m_bSeeding = TRUE;
    AnnounceStarted(moving);
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(SourcesOf(moving), "1.2.3.4:6881 ");
}

TEST_F(TrackerAnnounceTest, AnAnswerThatFindsTheDownloadGoneOrNotAnnouncingChangesNothing) {
    const CString url = Serve("late", Answer(600, BCompact(Peer(1, 2, 3, 4, 6881))));
    CDownload* removed = AddAnnouncing(url);
    CDownload* quiet = AddAnnouncing(url);
    quiet->m_bAnnouncing = FALSE;
    {
        // The answers wait for the lock the test holds; by then the first
        // download has left the list.
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        // Both requests start under the lock, so neither answer can be applied before the list is
        // changed.
        CBTTrackerRequest::AnnounceStarted(removed, 50);
        CBTTrackerRequest::AnnounceStarted(quiet, 50);
        // Taken off the list directly, because the object is still inspected below. The test owns
        // it from here on.
        Downloads.m_pList.RemoveAt(Downloads.m_pList.Find(removed));
    }
    // Waits only after the lock is released. Held longer, it would make the answers be dropped for
    // want of the lock, and the checks below would pass for the wrong reason.
    ASSERT_TRUE(WaitForRequests());
    // Frees the removed download at the end of the test, also when a check in between fails.
    const std::unique_ptr<CDownload> gone(removed);
    for (const CDownload* download : {removed, quiet}) {
        EXPECT_EQ(SourcesOf(download), "");
        EXPECT_FALSE(download->m_bTrackerAnswered);
        EXPECT_FALSE(download->m_bTrackerError);
    }
    EXPECT_FALSE(Logged(u"Received BitTorrent tracker response"));
}

TEST_F(TrackerAnnounceTest, AnAnswerThatCannotHaveTheLockInAQuarterSecondIsDropped) {
    CDownload* download = AddAnnouncing(Serve("busy", Answer(600, BCompact(Peer(1, 2, 3, 4, 6881)))));
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        CBTTrackerRequest::AnnounceStarted(download, 50);
        // The request ends by itself while the lock is still held.
        ASSERT_TRUE(WaitForRequests());
    }
    EXPECT_EQ(SourcesOf(download), "");
    EXPECT_FALSE(download->m_bTrackerAnswered);
    // A dropped answer is not taken for a tracker failure either.
    EXPECT_FALSE(download->m_bTrackerError);
}

TEST_F(TrackerAnnounceTest, TheStoppedAnnounceIsSentButItsAnswerIsNotRead) {
    // The served answer is a good one with a peer, so the lack of sources below shows that it was
    // not used.
    const CString url = Serve("stopped", Answer(600, BCompact(Peer(1, 2, 3, 4, 6881))));
    CDownload* download = AddAnnouncing(url);
    Announce([&] { CBTTrackerRequest::AnnounceStopped(download); });
    ASSERT_TRUE(WaitForRequests());
    EXPECT_TRUE(Logged(u"Start Tracker Request: " + url.str() + u"?info_hash="));
    const std::string log = testsupport::LogTextUtf8();
    // The parameters are matched as one run, which also fixes their order.
    EXPECT_NE(log.find("&compact=1&event=stopped&key="), std::string::npos) << log;
    EXPECT_EQ(log.find("numwant"), std::string::npos);
    EXPECT_EQ(SourcesOf(download), "");
    EXPECT_FALSE(download->m_bTrackerAnswered);
}

TEST_F(TrackerAnnounceTest, ATorrentWithoutTrackerUrlIsNotAnnounced) {
    CDownload* download = AddAnnouncing(u"");
    AnnounceStarted(download);
    Announce([&] { CBTTrackerRequest::AnnounceCompleted(download); });
    // Checked without waiting, since no request may have been started at all.
    EXPECT_EQ(CBTTrackerRequest::GetRequestCount(), 0);
    EXPECT_FALSE(Logged(u"Start Tracker Request"));
}

TEST_F(TrackerAnnounceTest, ShutDownCancelsAnAnnounceTheTrackerDoesNotAnswer) {
    // Nginx replies at once, so a server that holds back its answer is needed to keep a request
    // under way.
    testsupport::ScriptedHttpServer script;
    CDownload* download = AddAnnouncing(CString(testsupport::LoopbackUrl(script.port(), "/stall-headers")));
    AnnounceStarted(download);
    // Makes sure that there is a request to cancel; without one the checks after the shut-down
    // would prove nothing.
    ASSERT_EQ(CBTTrackerRequest::GetRequestCount(), 1);
    CBTTrackerRequest::ShutdownRequests();
    // The count must be zero as soon as the call returns, before any waiting.
    EXPECT_EQ(CBTTrackerRequest::GetRequestCount(), 0);
    ASSERT_TRUE(WaitForRequests());
    // A cancelled announce reports nothing.
    EXPECT_FALSE(download->m_bTrackerError);
    // A cancelled request must not use up one of the three retries.
    EXPECT_EQ(download->m_nTrackerFailures, 0u);
    // Announces run again afterwards.
    download->m_pTorrent.m_sTrackerURL = Serve("after", Answer(600, BCompact(Peer(1, 2, 3, 4, 6881))));
    // The same download is used again, which shows that the shut-down blocks neither it nor new
    // requests.
    AnnounceStarted(download);
    ASSERT_TRUE(WaitForRequests());
    EXPECT_EQ(SourcesOf(download), "1.2.3.4:6881 ");
}

} // namespace
