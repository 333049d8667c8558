// The download's step on each pass of the download list.
#include "platform/core/time.h"
#include "tests/downloads/download_fixture.h"

using namespace downloadtest;

namespace {

// Ticks are milliseconds, so an hour is 60 * 60 * 1000 = 3600000 of them.
constexpr DWORD kHour = 3600000;

class DownloadStepTest : public DownloadTest {
protected:
    // Far from 0 and from the wrap, so that hours can be counted back.
    static constexpr DWORD kNow = 0x40000000;
    // Pins the tick count before the test body runs, so an age written as kNow minus some hours
    // stays exact however long the test takes.
    DownloadStepTest() { platform::SetTickCountForTesting(kNow); }
};

} // namespace

// Nothing waits here: each case writes its ages straight into the tick fields and runs one step. A
// download stops when it has tried long enough, has been without data past its limit and finds no
// slot free; the last two cases each take one of these conditions away.
TEST_F(DownloadStepTest, AStalledDownloadGivesUpItsSlotWhenAllAreTaken) {
    struct Case {
        const char* name;
        bool torrent;
        DWORD sources;
        DWORD hoursTrying, hoursWithoutData; // and a minute more without data
        DWORD limit;                         // trying downloads allowed; this one is the only one
        bool stops;
    };
    // The rows come in pairs on both sides of a limit. With 120 sources the limit is 7 hours: 7 h
    // 1 min without data stops the torrent, 6 h 1 min does not.
    const Case cases[] = {
        {"torrent, 120 sources: 4 + 3 hours", true, 120, 8, 7, 1, true},
        {"torrent, 120 sources, within 7 h", true, 120, 8, 6, 1, false},
        {"torrent, 451 sources: at most 9 more hours", true, 451, 14, 13, 1, true},
        {"torrent, 451 sources within 13 h", true, 451, 14, 12, 1, false},
        {"http: 4 + 1 hours", false, 0, 6, 5, 1, true},
        {"http within 5 h", false, 0, 6, 4, 1, false},
        {"a free slot keeps it", false, 0, 6, 6, 2, false},
        {"trying for less than 3 h", false, 0, 2, 100, 1, false},
    };
    // This is the 4 in the case names; the hours added to it depend on the kind of download and
    // its sources.
    SetOption(Options.Downloads.SGU, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both limits get the same value, so one row serves torrents and HTTP downloads alike.
        SetOption(Options.Torrent.DLIMIT, c.limit);
        SetOption(Options.Downloads.MaxFiles, c.limit);
        CDownload* download = c.torrent ? AddTorrent() : AddHttp();
        for (DWORD i = 0; i < c.sources; ++i)
            AddSource(download, u"http://s.test/x");
        download->StartTrying();
        // The ages are written after StartTrying, so the step works with these values.
        download->m_tBegan = kNow - c.hoursTrying * kHour;
        // The extra 60000 ms puts the age just past a whole hour: 7 hours become 25260000 ms
        // against a limit of 25200000.
        download->m_tReceived = kNow - c.hoursWithoutData * kHour - 60000;
        // The last save is long ago, so an untouched save cookie on a torrent means that the step
        // ended early, not that no save was due.
        download->m_tSaved = kNow - 10 * kHour;
        download->RunStep();
        EXPECT_EQ(download->IsTrying(), !c.stops);
        // A download that gives up ends its step at once: nothing is saved.
        if (c.stops) {
            EXPECT_EQ(download->m_nSaveCookie, 0u);
        }
        // The next case counts on being the one trying download, so this one has to leave the
        // list.
        download->Remove();
    }
}

// One step each hands out the slots in the order of the loop below, with room for one torrent and
// two downloads in all.
TEST_F(DownloadStepTest, AnIdleDownloadStartsTryingWhenASlotIsFree) {
    SetOption(Options.Torrent.DLIMIT, 1);
    SetOption(Options.Downloads.MaxFiles, 2);
    CDownload* first = AddTorrent();
    CDownload* second = AddTorrent();
    CDownload* http = AddHttp();
    CDownload* done = AddHttp(u"done");
    done->m_bComplete = TRUE;
    CDownload* seed = AddTorrent();
    seed->m_bComplete = seed->m_bSeeding = TRUE;
    // The order matters. The seed goes first, so if it took a slot, the first torrent would find
    // none. The first torrent then fills the torrent limit, the second is refused, and the HTTP
    // download takes the last of the two places.
    for (CDownload* download : {seed, first, second, http, done})
        download->RunStep();
    EXPECT_TRUE(first->IsTrying());
    EXPECT_FALSE(second->IsTrying()); // one torrent at a time
    EXPECT_TRUE(http->IsTrying());    // the second download of all kinds
    EXPECT_FALSE(done->IsTrying());
    EXPECT_TRUE(seed->IsTrying()); // seeds take no slot

    // A paused download and one with a file error do not start.
    first->Pause();
    // Pausing the first torrent has freed its slot, so it is the file error and not the limit that
    // holds the second one back.
    second->m_bFileError = TRUE;
    second->RunStep();
    EXPECT_TRUE(second->IsPaused());
    EXPECT_FALSE(second->IsTrying());
    first->RunStep();
    EXPECT_FALSE(first->IsTrying());
}

TEST_F(DownloadStepTest, ATorrentOpensItsFileAndFinishesWhenEveryPieceIsVerified) {
    CDownload* torrent = AddTorrent({20000}, 16384);
    torrent->StartTrying();
    torrent->RunStep();
    ASSERT_TRUE(torrent->m_pFile->IsOpen());
    EXPECT_TRUE(Exists(torrent->m_sLocalName));
    EXPECT_FALSE(torrent->IsDownloading()); // no connection carries data

    Bytes data(20000, 3);
    ASSERT_TRUE(torrent->WriteReceivedData(0, data.data(), data.size()));
    torrent->RunStep();
    EXPECT_FALSE(torrent->IsMoving()); // complete, not verified
    // The torrent's made-up hashes fail the first piece, which is missing again.
    EXPECT_EQ(torrent->m_pPieceStates[0], CDownload::pieceFailed);
    EXPECT_FALSE(torrent->IsFileComplete());
    ASSERT_TRUE(torrent->WriteReceivedData(0, data.data(), data.size()));

    std::fill(torrent->m_pPieceStates.begin(), torrent->m_pPieceStates.end(), CDownload::pieceVerified);
    torrent->m_nVerifiedCount = torrent->m_nPieceCount;
    torrent->RunStep();
    EXPECT_TRUE(torrent->IsMoving());
    EXPECT_TRUE(Logged(u"Completed download of movie."));

    // A data file that cannot be opened stops the torrent with a file error,
    // and the next step pauses it.
    CDownload* broken = AddTorrent();
    broken->m_sDisplayName = u"broken";
    Options.Downloads.Temp = u"\\Missing\\Folder";
    broken->StartTrying();
    broken->RunStep();
    EXPECT_TRUE(broken->m_bFileError);
    broken->RunStep();
    EXPECT_TRUE(broken->IsPaused());
    EXPECT_TRUE(Logged(u"Pausing download of broken."));
}

TEST_F(DownloadStepTest, TorrentsSaveOnTheirPeriod) {
    struct Case {
        const char* name;
        bool torrent, paused, fileError;
        DWORD sources;
        DWORD sinceSave;
        bool saves;
    };
    // A save is due as soon as the full period has passed: 60000 ms is enough, 50000 is not. With
    // 21 sources the wait is 5 * 60000 = 300000 ms, so 200000 is still too early.
    const Case cases[] = {
        {"torrent after a period", true, false, false, 0, 60000, true},
        {"torrent within its period", true, false, false, 0, 50000, false},
        {"paused torrent", true, true, false, 0, 60000, true},
        {"torrent with a file error", true, false, true, 0, 60000, false},
        {"many sources: five periods", true, false, false, 21, 200000, false},
        {"many sources after five periods", true, false, false, 21, 300000, true},
        {"http download", false, false, false, 0, 600000, false},
    };
    SetOption(Options.Downloads.SavePeriodGU, 60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDownload* download = c.torrent ? AddTorrent() : AddHttp();
        for (DWORD i = 0; i < c.sources; ++i)
            AddSource(download, u"http://s.test/x");
        // The flags are set directly because Pause would also drop the sources that the case has
        // just added.
        download->m_bPaused = c.paused;
        download->m_bFileError = c.fileError;
        // The name is made before the step so that the path of the state file, the local name plus
        // .vd, is known to the check.
        download->MakeLocalName();
        download->m_tSaved = kNow - c.sinceSave;
        download->RunStep();
        EXPECT_EQ(Exists(download->m_sLocalName + u".vd"), c.saves);
        // A save notes the cookie it was made at. Equal cookies mean that the saved state is
        // current, unequal ones that changes are still unsaved.
        EXPECT_EQ(download->m_nSaveCookie == download->m_nCookie, c.saves);
        download->Remove();
    }
}
