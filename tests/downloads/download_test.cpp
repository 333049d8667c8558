// The download object: its layers, the user's commands, names, the data file,
// the header probe's answers and completion.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "bittorrent/SHA1.h"
#include "net/Transfers.h"
#include "platform/core/time.h"
#include "platform/display/test_driver.h"
#include "platform/gui/keys.h"
#include "tests/downloads/download_fixture.h"

using namespace downloadtest;

namespace {

// Exercises a single download object through its life: creation, pausing and resuming, naming and
// opening its data file, the header probe's answers, the move to the finished folder and removal.
// Most tests set fields by hand to reach a state directly, call one command and then read flags,
// files and log. Three conventions recur: m_nCookie grows when something worth saving changes, a
// null m_pFile means the data file has been given up for the move, and work that meets the
// download's background task is done under the transfers lock.
class DownloadObjectTest : public DownloadTest {};

} // namespace

TEST_F(DownloadObjectTest, ANewDownloadStartsEmptyInEveryLayer) {
    // Both settings are fixed before the download is made, so that the checks of the expanded and
    // shared flags do not rest on defaults.
    SetOption(Options.Downloads.bExp, 0);
    SetOption(Options.Uploads.bPart, 1);
    CDownload* download = AddDownload(u"");
    EXPECT_EQ(download->m_nCookie, 1u);
    EXPECT_FALSE(download->IsSizeKnown());
    // An unknown size is a marker value and not 0; IsSizeKnown() tells the two apart.
    EXPECT_EQ(download->m_nSize, 0xFFFFFFFFu);
    EXPECT_NE(download->GetSerialId(), 0u);
    EXPECT_FALSE(download->m_bExpanded);
    EXPECT_TRUE(download->IsShared());
    // The data file object exists from the start, though no file is open yet. Were it null, the
    // download would count as moving.
    ASSERT_NE(download->m_pFile, nullptr);
    EXPECT_FALSE(download->m_pFile->IsValid());
    EXPECT_FALSE(download->IsMoving());
    EXPECT_FALSE(download->IsTrying() || download->IsPaused() || download->IsCompleted() ||
                 download->IsTaskRunning() || download->IsBoosted() || download->IsDownloading());
    EXPECT_EQ(download->GetSourceCount(), 0u);
    EXPECT_EQ(download->GetTransferCount(), 0u);
    EXPECT_EQ(download->m_sKey.GetLength(), 5);
    EXPECT_TRUE(download->m_bResume);
    // The value is -1 while no piece is being verified, since 0 is the index of a real piece.
    EXPECT_EQ(download->m_nVerifyPiece, -1);
    // The fallback for a download with neither a name nor a SHA-1; with a hash the text would be
    // "sha1:" and the hash.
    EXPECT_EQ(download->GetDisplayName(), u"Unknown File");

    // A second download draws another serial id; destroying one with sources
    // and received ranges frees everything (the sanitizer build checks).
    CDownload* other = AddDownload();
    EXPECT_NE(other->GetSerialId(), download->GetSerialId());
    CDownloadSource* source = AddSource(other, u"http://a.test/x");
    // Gives the source a range of its own, so that Remove() has nested lists to free as well.
    AddFragment(&source->m_pPastFragment, 0, 10);
    AddSource(other, u"http://b.test/x");
    EXPECT_EQ(other->GetSourceCount(), 2u);
    other->Remove();
    EXPECT_EQ(Downloads.m_pList.GetCount(), 1);
}

TEST_F(DownloadObjectTest, PauseStopsTryingAndDropsTheSourcesUnlessFinished) {
    struct Case {
        const char* name;
        bool torrent, completed, seeding;
        bool stops; // leaves trying, loses its sources and logs
    };
    // Finished means completed and not seeding. A seed is also marked completed, but it still
    // works, so pausing stops it like an unfinished download.
    const Case cases[] = {
        {"torrent", true, false, false, true},
        {"http", false, false, false, true},
        {"completed", false, true, false, false},
        {"seeding torrent", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases can share a display name, so a pause line left by an earlier case could pass for
        // this one's.
        ClearLog();
        CDownload* download = c.torrent ? AddTorrent() : AddHttp();
        download->m_bComplete = c.completed;
        download->m_bSeeding = c.seeding;
        download->StartTrying();
        AddSource(download, u"http://a.test/x");
        download->m_bPauseRequested = TRUE;
        download->Pause();
        EXPECT_TRUE(download->IsPaused());
        // Pause() settles a pending request even for a finished download, where it changes little
        // else.
        EXPECT_FALSE(download->m_bPauseRequested);
        EXPECT_EQ(download->IsTrying(), !c.stops);
        EXPECT_EQ(download->GetSourceCount(), c.stops ? 0u : 1u);
        EXPECT_EQ(Logged(u"Pausing download of " + download->GetDisplayName().str() + u"."), c.stops);
        download->Remove();
    }
}

TEST_F(DownloadObjectTest, ResumeClearsTheErrorsAndTakesAFreeSlot) {
    SetOption(Options.Torrent.DLIMIT, 2);
    SetOption(Options.Downloads.MaxFiles, 2);
    // One trying torrent takes a slot of both limits.
    AddTorrent()->StartTrying();

    CDownload* torrent = AddTorrent();
    AddSource(torrent, u"http://a.test/x")->m_tAttempt = GetTickCount() + 60000;
    torrent->Pause();
    // The pause dropped the first source, so the attempt time checked after the resume is that of
    // this second one.
    AddSource(torrent, u"http://a.test/y")->m_tAttempt = GetTickCount() + 60000;
    torrent->m_bFileError = torrent->m_bTrackerError = TRUE;
    torrent->m_nTrackerFailures = 3;
    // Resuming has to restart the clock of received data, or the download could at once look
    // stalled for as long as it had been paused.
    torrent->m_tReceived = 0;
    const DWORD cookie = torrent->m_nCookie;
    torrent->Resume();
    EXPECT_TRUE(Logged(u"Resuming download of movie."));
    EXPECT_FALSE(torrent->IsPaused() || torrent->m_bFileError || torrent->m_bTrackerError);
    EXPECT_EQ(torrent->m_nTrackerFailures, 0u);
    // The attempt time was a minute ahead; 0 lets the source be tried right away.
    EXPECT_EQ(torrent->m_pSourceFirst->m_tAttempt, 0u);
    EXPECT_NE(torrent->m_tReceived, 0u);
    EXPECT_TRUE(torrent->IsTrying());
    EXPECT_GT(torrent->m_nCookie, cookie);

    // Both slots are now taken: an HTTP download resumes without trying, and a
    // server that gave up on it is probed afresh.
    CDownload* http = AddHttp();
    http->Pause();
    // The state after a server gave up: failures counted, the next probe 1800000 ms (30 minutes)
    // away and the probe marked as started. Resume() must clear all three, or no new probe would
    // begin.
    http->m_nRetry = 4;
    http->m_tNextHeader = GetTickCount() + 1800000;
    http->m_bHeaderStarted = TRUE;
    http->Resume();
    EXPECT_FALSE(http->IsPaused());
    EXPECT_FALSE(http->IsTrying());
    EXPECT_EQ(http->m_nRetry, 0u);
    EXPECT_EQ(http->m_tNextHeader, 0u);
    EXPECT_FALSE(http->m_bHeaderStarted);

    // Not paused: a resume just starts trying, whatever the limits.
    http->Resume();
    EXPECT_TRUE(http->IsTrying());

    // A completed download that does not seed ignores both.
    http->m_bComplete = TRUE;
    // StopTrying() leaves the flag set here, whereas the seed in the next test does stop.
    http->StopTrying();
    EXPECT_TRUE(http->IsTrying());
    http->Pause();
    http->Resume();
    EXPECT_TRUE(http->IsPaused());
}

TEST_F(DownloadObjectTest, ASeedStopsTrying) {
    CDownload* seed = AddTorrent();
    seed->m_bComplete = seed->m_bSeeding = TRUE;
    // Stopping a seed must also end its announcing and wipe its peer id, so both are given values
    // that the stop has to clear.
    seed->m_bAnnouncing = TRUE;
    seed->m_pPeerID[0] = 1;
    seed->StartTrying();
    seed->StopTrying();
    EXPECT_FALSE(seed->IsTrying());
    EXPECT_FALSE(seed->m_bAnnouncing);
    EXPECT_EQ(seed->m_pPeerID[0], 0);
}

TEST_F(DownloadObjectTest, RenameBoostShareAndVerify) {
    CDownload* download = AddHttp(u"a.bin");
    DWORD cookie = download->m_nCookie;
    // A rename to the same name, or to null, is refused and leaves the cookie alone, so it causes
    // no needless save.
    EXPECT_FALSE(download->Rename(u"a.bin"));
    EXPECT_FALSE(download->Rename(nullptr));
    EXPECT_EQ(download->m_nCookie, cookie);
    // Names are compared with case, so a change of case alone is a real rename.
    EXPECT_TRUE(download->Rename(u"A.bin"));
    EXPECT_EQ(download->m_sDisplayName, u"A.bin");
    EXPECT_GT(download->m_nCookie, cookie);

    download->Boost();
    EXPECT_TRUE(download->IsBoosted());
    EXPECT_TRUE(Logged(u"Boosting download for A.bin."));
    download->SetShared(FALSE);
    EXPECT_FALSE(download->IsShared());

    // A verify state needs the finished file: no data file object, the path of
    // the local name in any case, and no state yet.
    download->m_sLocalName = u"\\Done\\A.bin";
    // Refused because the data file object still exists, even though the path is right.
    EXPECT_FALSE(download->MarkVerified(u"\\Done\\A.bin", TRUE));
    delete download->m_pFile;
    download->m_pFile = nullptr;
    // No data file object and not completed: that combination is what IsMoving() reports.
    EXPECT_TRUE(download->IsMoving());
    EXPECT_FALSE(download->MarkVerified(u"\\Done\\B.bin", TRUE));
    EXPECT_TRUE(download->MarkVerified(u"\\done\\a.BIN", FALSE));
    EXPECT_EQ(download->m_nVerifyState, CDownload::verifyFailed);
    // The failed result above stands; a later one, even a pass, cannot replace it.
    EXPECT_FALSE(download->MarkVerified(u"\\Done\\A.bin", TRUE));
}

TEST_F(DownloadObjectTest, DataFileFiguresFollowItsRanges) {
    CDownload* download = AddHttp(u"r.bin", 100);
    // Before the file is open the text is empty; once it is open the prefix "bytes " appears, with
    // no ranges behind it yet.
    EXPECT_EQ(download->GetDownloadedRanges(), u"");
    EXPECT_EQ(download->GetVolumeRemaining(), 100u);
    EXPECT_EQ(download->GetVolumeComplete(), 0u);
    // With nothing received there is no speed to reckon with, so the time is the all-ones marker.
    EXPECT_EQ(download->GetTimeRemaining(), 0xFFFFFFFFu);
    ASSERT_TRUE(download->OpenFile());
    EXPECT_EQ(download->GetDownloadedRanges(), u"bytes ");

    Bytes data(100, 7);
    const DWORD cookie = download->m_nCookie;
    download->m_tReceived = 0;
    // Arguments are offset and length, while the text gives both ends inclusive: 10 bytes at 0
    // read as 0-9 and 80 bytes at 20 as 20-99. That is 90 of 100 bytes, hence a progress of 0.9.
    EXPECT_TRUE(download->WriteReceivedData(0, data.data(), 10));
    EXPECT_TRUE(download->WriteReceivedData(20, data.data(), 80));
    EXPECT_GT(download->m_nCookie, cookie);
    EXPECT_NE(download->m_tReceived, 0u);
    EXPECT_FALSE(download->WriteReceivedData(30, data.data(), 10)); // already present
    EXPECT_EQ(download->GetDownloadedRanges(), u"bytes 0-9,20-99");
    EXPECT_EQ(download->GetVolumeComplete(), 90u);
    EXPECT_EQ(download->GetVolumeRemaining(), 10u);
    EXPECT_DOUBLE_EQ(download->GetProgress(), 0.9);
    EXPECT_FALSE(download->IsFileComplete());
    // PrepareFile() succeeds as long as bytes are missing. After the gap 10-19 is filled it
    // returns false, as there is nothing left to prepare for.
    EXPECT_TRUE(download->PrepareFile());

    EXPECT_TRUE(download->WriteReceivedData(10, data.data(), 10));
    EXPECT_EQ(download->GetDownloadedRanges(), u"bytes 0-99");
    EXPECT_TRUE(download->IsFileComplete());
    EXPECT_FALSE(download->PrepareFile());

    // Without a data file object the download counts as complete.
    download->CloseFile();
    delete download->m_pFile;
    download->m_pFile = nullptr;
    EXPECT_EQ(download->GetVolumeComplete(), 100u);
    EXPECT_EQ(download->GetVolumeRemaining(), 0u);
    EXPECT_EQ(download->GetEmptyFragments(), nullptr);
    EXPECT_FALSE(download->WriteReceivedData(0, data.data(), 1));

    CDownload* unknown = AddHttp(u"u.bin", CDownload::SIZE_UNKNOWN);
    // Without a known size there is no total to divide by, so progress and remaining volume are 0
    // and not figures reckoned from the marker.
    EXPECT_EQ(unknown->GetProgress(), 0);
    EXPECT_EQ(unknown->GetVolumeRemaining(), 0u);
    unknown->m_sDisplayName.Empty();
    unknown->m_bSHA1 = TRUE;
    std::memset(unknown->m_pSHA1, 0xAB, 20);
    EXPECT_EQ(unknown->GetDisplayName(), u"sha1:" + HashToBase32(unknown->m_pSHA1));
}

TEST_F(DownloadObjectTest, LocalNamesNeverCollide) {
    BYTE hash[20];
    std::memset(hash, 0x11, sizeof(hash));
    const CString base32 = HashToBase32(hash);

    CDownload* sha1 = AddDownload(u"a:b.txt");
    sha1->m_bSHA1 = TRUE;
    std::memcpy(sha1->m_pSHA1, hash, 20);
    sha1->MakeLocalName();
    // The hash comes first and keeps the name unique; the colon, not allowed in file names,
    // becomes an underscore.
    EXPECT_EQ(sha1->m_sLocalName, u"\\Temp\\" + base32 + u" a_b.txt");

    CDownload* torrent = AddDownload(u"");
    torrent->m_bTorrent = TRUE;
    std::memcpy(torrent->m_pBTH, hash, 20);
    torrent->MakeLocalName();
    // With no display name the hash stands alone, without a trailing space.
    EXPECT_EQ(torrent->m_sLocalName, u"\\Temp\\" + base32);

    // A name is only made while there is none.
    torrent->m_sDisplayName = u"other";
    torrent->MakeLocalName();
    EXPECT_EQ(torrent->m_sLocalName, u"\\Temp\\" + base32);

    // Two plain links to files of the same name.
    CDownload* first = AddHttp(u"index.html");
    CDownload* second = AddHttp(u"index.html");
    first->MakeLocalName();
    second->MakeLocalName();
    EXPECT_NE(first->m_sLocalName, second->m_sLocalName);
    CString expected;
    // Without a hash the serial id takes its place as eight hexadecimal digits. It differs between
    // the two downloads, so equal display names still give different files.
    expected.Format(u"\\Temp\\%08X index.html", first->GetSerialId());
    EXPECT_EQ(first->m_sLocalName, expected);
    ASSERT_TRUE(first->OpenFile());
    ASSERT_TRUE(second->OpenFile());
    // State files are named after the local name with .vd added, so names that collided would also
    // overwrite each other's state.
    ASSERT_TRUE(first->SaveState());
    ASSERT_TRUE(second->SaveState());
    EXPECT_TRUE(Exists(first->m_sLocalName + u".vd"));
    EXPECT_TRUE(Exists(second->m_sLocalName + u".vd"));

    // The folder is made when it is missing.
    Options.Downloads.Temp = u"\\Fresh";
    CDownload* fresh = AddHttp(u"x");
    fresh->MakeLocalName();
    EXPECT_TRUE(Exists(u"\\Fresh"));
}

TEST_F(DownloadObjectTest, OpenFileCreatesOrOpensTheDataFile) {
    struct Refusal {
        const char* name;
        CString display;
        QWORD size;
        bool dropFile;
    };
    // In these cases there is not enough to open a file with. The call must fail without side
    // effects: no file error, no new cookie and no local name.
    const Refusal refusals[] = {{"no name", u"", 10, false},
                                {"unknown size", u"x", CDownload::SIZE_UNKNOWN, false},
                                {"moving", u"x", 10, true}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        CDownload* download = AddHttp(u"x", r.size);
        download->m_sDisplayName = r.display;
        if (r.dropFile) {
            delete download->m_pFile;
            download->m_pFile = nullptr;
        }
        const DWORD cookie = download->m_nCookie;
        EXPECT_FALSE(download->OpenFile());
        EXPECT_EQ(download->m_nCookie, cookie);
        EXPECT_FALSE(download->m_bFileError);
        EXPECT_TRUE(download->m_sLocalName.IsEmpty());
    }

    // A new file takes the fresh name; the state file saved under the old name
    // follows it, and a stale entry for it leaves the Delete list.
    CDownload* download = AddHttp(u"new.bin", 64);
    download->m_sLocalName = u"\\Temp\\old name";
    WriteAll(u"\\Temp\\old name.vd", {1, 2, 3});
    CString fresh;
    fresh.Format(u"\\Temp\\%08X new.bin", download->GetSerialId());
    // Puts the name that the download is about to take on the Delete list. If OpenFile() left the
    // entry there, the purge below would delete the new data file.
    CDownloads::AddPendingDelete(fresh);
    ASSERT_TRUE(download->OpenFile());
    EXPECT_EQ(download->m_sLocalName, fresh);
    EXPECT_TRUE(Exists(fresh));
    EXPECT_TRUE(Exists(fresh + u".vd"));
    EXPECT_FALSE(Exists(u"\\Temp\\old name.vd"));
    EXPECT_TRUE(Logged(u"Creating file \"" + fresh.str() + u"\" for download."));
    EXPECT_TRUE(download->OpenFile()); // already open
    // Closed first, so that an open handle cannot be what saves the file from the purge.
    download->CloseFile();
    CDownloads::PurgePendingDeletes();
    EXPECT_TRUE(Exists(fresh));

    // A valid data file whose file is gone is an error of the download.
    ::DeleteFile(fresh);
    EXPECT_FALSE(download->OpenFile());
    EXPECT_TRUE(download->m_bFileError);
    EXPECT_TRUE(
        Logged(u"Attemp to open local file \"" + fresh.str() + u"\" for download fails. Download aborted."));

    // No room for the size.
    CDownload* huge = AddHttp(u"huge.bin", 1ull << 60);
    EXPECT_FALSE(huge->OpenFile());
    EXPECT_TRUE(huge->m_bFileError);
    EXPECT_TRUE(Logged(u"Out of storage space for \"huge.bin\", size "));
}

TEST_F(DownloadObjectTest, ATakenNameMovesOnToAVariantAndFiveFailuresGiveUp) {
    CDownload* download = AddHttp(u"taken.bin", 10);
    // Run once to learn which name the download will choose, then undone. The name is built from
    // the serial id, so OpenFile() arrives at the same one and finds it taken.
    download->MakeLocalName();
    const CString name = download->m_sLocalName;
    download->m_sLocalName.Empty();
    WriteAll(name, {9}); // someone else's file is never emptied
    ASSERT_TRUE(download->OpenFile());
    // Compares just the taken name and ".x"; what follows in the variant is left open.
    EXPECT_EQ(download->m_sLocalName.Left(name.GetLength() + 2), name + u".x");
    EXPECT_EQ(ReadAll(name), Bytes{9});
    EXPECT_TRUE(Logged(u"Unable to create local file \"" + name.str() + u"\" for download, aborting."));

    // With the folder gone every attempt fails; the old name stays.
    CDownload* lost = AddHttp(u"lost.bin", 10);
    lost->m_sLocalName = u"\\Gone\\lost.bin";
    // The parent \Gone is missing as well, so the folder cannot simply be made on demand as \Fresh
    // was.
    Options.Downloads.Temp = u"\\Gone\\Deeper";
    EXPECT_FALSE(lost->OpenFile());
    EXPECT_TRUE(lost->m_bFileError);
    // The names tried along the way are dropped, so the download still points to where its data
    // was last known to be.
    EXPECT_EQ(lost->m_sLocalName, u"\\Gone\\lost.bin");
}

TEST_F(DownloadObjectTest, DeleteFileRemovesTheDataAndItsMetadata) {
    CDownload* download = AddHttp(u"d.bin", 10);
    ASSERT_TRUE(download->OpenFile());
    const CString local = download->m_sLocalName;
    CreateDirectory(u"\\Temp\\Metadata", nullptr);
    // Mid() keeps the backslash it starts at, so \Temp\name turns into \Temp\Metadata\name.xml.
    const CString metadata = u"\\Temp\\Metadata" + local.Mid(local.ReverseFind(u'\\')) + u".xml";
    WriteAll(metadata, {1});
    // The flag is FALSE, yet the file goes: while the data file object exists, the data belongs to
    // an unfinished download.
    download->DeleteFile(FALSE);
    EXPECT_FALSE(Exists(local));
    EXPECT_FALSE(Exists(metadata));

    // With Shift held, received data is kept aside instead. The keyboard is
    // the display's, so that part runs in a child process of its own.
    CDownload* kept = AddHttp(u"k.bin", 10);
    ASSERT_TRUE(kept->OpenFile());
    Bytes data(4, 1);
    ASSERT_TRUE(kept->WriteReceivedData(0, data.data(), data.size()));
    // The child works on a copy of memory but on the same files. The object kept is therefore
    // unchanged here and still knows its local name, while the renaming on disk can be seen.
    // Leaving by _Exit keeps the child from running the parent's cleanup.
    EXPECT_EXIT(
        {
            platform::display::TestDriver driver;
            driver.KeyDown(VK_SHIFT);
            kept->DeleteFile(FALSE);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(Exists(kept->m_sLocalName));
    EXPECT_TRUE(Exists(kept->m_sLocalName + u".aborted"));

    // Without a data file object and without the flag nothing is deleted.
    CDownload* finished = AddHttp(u"f.bin", 10);
    finished->m_sLocalName = u"\\Done\\f.bin";
    WriteAll(finished->m_sLocalName, {1});
    delete finished->m_pFile;
    finished->m_pFile = nullptr;
    const DWORD cookie = finished->m_nCookie;
    finished->DeleteFile(FALSE);
    EXPECT_TRUE(Exists(u"\\Done\\f.bin"));
    // The cookie rises even though no file was deleted.
    EXPECT_GT(finished->m_nCookie, cookie);
    finished->DeleteFile(TRUE);
    EXPECT_FALSE(Exists(u"\\Done\\f.bin"));
}

TEST_F(DownloadObjectTest, HeaderFailuresBackOffThenPause) {
    // More than the 16 failures in the table, so that the waits can be followed to their ceiling
    // without a pause.
    SetOption(Options.Downloads.MaxRetries, 20);
    CDownload* download = AddHttp(u"h.bin", CDownload::SIZE_UNKNOWN);
    download->StartTrying();
    // The waits in seconds for the nth failure: n x 10 up to the third, n x 60 up to the sixth,
    // then n x 120. So the 4th waits 240, the 7th 840 and the 15th 1800. The 16th would give 1920
    // but is held at 1800.
    const DWORD expected[] = {10,   20,   30,   240,  300,  360,  840,  960,
                              1080, 1200, 1320, 1440, 1560, 1680, 1800, 1800};
    for (DWORD seconds : expected) {
        // Both flags are set again in each round so that the failure has to clear them; otherwise
        // the next probe would not start.
        download->m_bReady = download->m_bHeaderStarted = TRUE;
        const DWORD before = GetTickCount();
        download->HandleHeaderResult(FALSE, 0, FALSE, u"HTTP request fail", CString());
        // An unsigned difference, which stays right when the tick counter wraps. The one-second
        // margin below allows for time passing between the two readings.
        const DWORD wait = download->m_tNextHeader - before;
        EXPECT_GE(wait, seconds * 1000);
        EXPECT_LT(wait, seconds * 1000 + 1000);
        EXPECT_FALSE(download->m_bReady || download->m_bHeaderStarted);
    }
    EXPECT_FALSE(download->IsPaused());
    EXPECT_TRUE(Logged(
        u"Error retrieving header file from server, status: HTTP request fail, http://files.test/h.bin."));

    // A success resets the count and takes what the server said.
    download->m_bDownloading = TRUE;
    download->HandleHeaderResult(TRUE, 5000, FALSE, CString(), u"http://mirror.test/h.bin");
    EXPECT_EQ(download->m_nRetry, 0u);
    EXPECT_EQ(download->m_nSize, 5000u);
    EXPECT_FALSE(download->m_bResume);
    // The address that the server led to is kept beside the original, which stays the download's
    // identity in the list.
    EXPECT_EQ(download->m_sEffectiveURL, u"http://mirror.test/h.bin");
    EXPECT_EQ(download->m_sURL, u"http://files.test/h.bin");
    EXPECT_TRUE(download->m_bReady);
    EXPECT_FALSE(download->m_bDownloading);
    // The server's names choose nothing about what is done with the file.
    download->HandleHeaderResult(TRUE, 0, TRUE, CString(), u"http://mirror.test/h.torrent");
    EXPECT_EQ(download->m_nPostAction, CDownload::postNone);
    EXPECT_EQ(download->m_nSize, 5000u);

    // With the default limit the fourth failure in a row pauses for 30 minutes.
    SetOption(Options.Downloads.MaxRetries, 3);
    // The success above reset the count, so these are failures one to three, which the limit of 3
    // still allows.
    for (int i = 0; i < 3; ++i)
        download->HandleHeaderResult(FALSE, 0, FALSE, u"503", CString());
    EXPECT_FALSE(download->IsPaused());
    const DWORD before = GetTickCount();
    download->HandleHeaderResult(FALSE, 0, FALSE, u"503", CString());
    EXPECT_TRUE(download->IsPaused());
    // An ordinary failure clears this flag. Here it stays set, so no new probe begins until
    // Resume() clears it.
    EXPECT_TRUE(download->m_bHeaderStarted);
    EXPECT_GE(download->m_tNextHeader - before, 1800000u);
    EXPECT_TRUE(Logged(u"Server down, retries terminated. Status: 503, http://files.test/h.bin."));
}

TEST_F(DownloadObjectTest, AMoveCompletesTheDownload) {
    // Waits, without holding the transfers lock, for the download's task to end.
    auto waitForTask = [](CDownload* download) {
        // A time limit, so that a task that never ends shows up as failed checks and not as a run
        // that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            if (!download->IsTaskRunning() || std::chrono::steady_clock::now() > deadline)
                break;
            // Released before sleeping, since the task needs the same lock to deliver its result.
            lock.Unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    // A torrent every piece of which was verified, moved to its folder.
    CDownload* torrent = AddTorrent();
    torrent->m_sLocalName = u"\\Temp\\movie";
    WriteAll(u"\\Temp\\movie", Bytes(40000, 7));
    WriteAll(u"\\Temp\\movie.vd", {1});
    AddSource(torrent, u"http://a.test/x");
    // The states and their count are separate fields and have to be set together; the count alone
    // would not describe the pieces.
    std::fill(torrent->m_pPieceStates.begin(), torrent->m_pPieceStates.end(), CDownload::pieceVerified);
    torrent->m_nVerifiedCount = torrent->m_nPieceCount;
    {
        // Holding the lock over the start and both checks keeps the task from reporting its end in
        // between.
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        torrent->FinishTorrent();
        EXPECT_TRUE(torrent->IsMoving());
        EXPECT_TRUE(torrent->IsTaskRunning());
    }
    EXPECT_TRUE(Logged(u"Completed download of movie."));
    waitForTask(torrent);
    EXPECT_TRUE(torrent->IsCompleted());
    EXPECT_EQ(torrent->m_sLocalName, u"\\Done\\movie");
    EXPECT_EQ(ReadAll(u"\\Done\\movie"), Bytes(40000, 7));
    // The state file goes after a successful move, because a completed download has nothing left
    // to resume.
    EXPECT_FALSE(Exists(u"\\Temp\\movie.vd"));
    EXPECT_EQ(torrent->GetSourceCount(), 0u);
    // A torrent's pieces were checked against its hashes, so it ends as passed. The HTTP download
    // at the end has nothing to be checked against and stays at none.
    EXPECT_EQ(torrent->m_nVerifyState, CDownload::verifyPassed);
    EXPECT_TRUE(Logged(u"Downloaded file moved from movie to \\Done\\movie."));

    // A torrent that could not be moved (here its file is gone) keeps its
    // place with a file error.
    CDownload* stuck = AddTorrent();
    // No file is written under this name, so the move has nothing to take. The log still says
    // movie, which is the display name.
    stuck->m_sLocalName = u"\\Temp\\movie2";
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        stuck->FinishTorrent();
    }
    waitForTask(stuck);
    EXPECT_FALSE(stuck->IsCompleted());
    EXPECT_TRUE(stuck->m_bFileError);
    EXPECT_TRUE(Logged(u"Can't move downloaded file from movie to"));

    // An HTTP download starts its move as it finishes, and completes where it
    // is when the move fails (here its file is gone).
    CDownload* http = AddHttp(u"page.html", 10);
    http->m_sLocalName = u"\\Temp\\page.html";
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        // A failed move is no error for this kind: the download completes with its old local name,
        // whereas the torrent above stays incomplete with a file error.
        http->FinishAccelerated();
        EXPECT_TRUE(http->IsTaskRunning());
    }
    waitForTask(http);
    EXPECT_TRUE(http->IsCompleted());
    EXPECT_EQ(http->m_sLocalName, u"\\Temp\\page.html");
    EXPECT_EQ(http->m_nVerifyState, CDownload::verifyNone);
}

TEST_F(DownloadObjectTest, VerificationCountsEveryPiece) {
    CDownload* plain = AddHttp();
    EXPECT_TRUE(plain->IsFullyVerified()); // nothing to verify
    // Having nothing to verify makes a download fully verified but not verify-complete, which
    // needs pieces that were really checked.
    EXPECT_FALSE(plain->IsVerifyComplete());

    // 40000 bytes in pieces of 16384 make two full pieces and one of 7232, so three in all.
    CDownload* torrent = AddTorrent({40000}, 16384);
    ASSERT_EQ(torrent->m_nPieceCount, 3u);
    EXPECT_FALSE(torrent->IsFullyVerified());
    std::fill(torrent->m_pPieceStates.begin(), torrent->m_pPieceStates.end(), CDownload::pieceVerified);
    torrent->m_nVerifiedCount = 3;
    EXPECT_TRUE(torrent->IsFullyVerified() && torrent->IsVerifyComplete());
    const DWORD cookie = torrent->m_nCookie;
    // Clears the states and the count together, and raises the cookie so that the loss of the
    // results is saved too.
    torrent->ResetVerification();
    EXPECT_EQ(torrent->m_pPieceStates, Bytes(3, CDownload::pieceUnknown));
    EXPECT_EQ(torrent->m_nVerifiedCount, 0u);
    EXPECT_GT(torrent->m_nCookie, cookie);
}

TEST_F(DownloadObjectTest, AServerWithoutResumeStartsTheFileAgain) {
    CDownload* download = AddHttp(u"once.bin", 100);
    ASSERT_TRUE(download->PrepareTransfer());
    const CString local = download->m_sLocalName;
    Bytes data(30, 5);
    QWORD written = 0;
    // Writes to the transfer file directly, past the code that counts received bytes, so the count
    // is set by hand on the next line.
    ASSERT_TRUE(download->m_pTransferFile->Write(0, data.data(), data.size(), &written));
    download->m_nReceived = 30;
    // Closing brings the bytes to disk before the file is read back.
    download->CloseTransferFile();
    EXPECT_EQ(ReadAll(local).size(), 30u);

    // A server that can resume: the data stays.
    ASSERT_TRUE(download->PrepareTransfer());
    EXPECT_EQ(download->m_nReceived, 30u);
    download->CloseTransferFile();

    // Without resume a transfer can only begin at byte 0. The 30 bytes are thrown away and the
    // count returns to 0, or new data would be added behind old.
    download->m_bResume = FALSE;
    ASSERT_TRUE(download->PrepareTransfer());
    EXPECT_EQ(download->m_nReceived, 0u);
    EXPECT_TRUE(ReadAll(download->m_sLocalName).empty());
    EXPECT_TRUE(
        Logged(u"Resume not supported. Single thread download for " + local.str() + u", do not disconnect."));
}

TEST_F(DownloadObjectTest, RemoveDeletesWhatAnUnfinishedDownloadLeft) {
    CDownload* torrent = AddTorrent();
    ASSERT_TRUE(torrent->OpenFile());
    ASSERT_TRUE(torrent->SaveState());
    // Copied now, since the download must not be touched once it has been removed.
    const CString torrentFile = torrent->m_sLocalName;
    CDownload* http = AddHttp(u"r.bin", 10);
    ASSERT_TRUE(http->OpenDataFile());
    ASSERT_TRUE(http->SaveState());
    const CString httpFile = http->m_sLocalName;
    CDownload* done = AddHttp(u"done.bin", 10);
    done->m_bComplete = TRUE;
    done->m_sLocalName = u"\\Done\\done.bin";
    WriteAll(done->m_sLocalName, {1});

    torrent->Remove();
    http->Remove();
    // Drops the lines of the two removals above, so that the check at the end looks at the
    // completed download's removal alone.
    ClearLog();
    done->Remove();
    EXPECT_TRUE(Downloads.m_pList.IsEmpty());
    for (const CString& path : {torrentFile, torrentFile + u".vd", httpFile, httpFile + u".vd"})
        EXPECT_FALSE(Exists(path));
    // A completed file belongs to the user: removing its entry leaves the file in place and writes
    // no removal line.
    EXPECT_TRUE(Exists(u"\\Done\\done.bin"));
    EXPECT_FALSE(Logged(u"Remove done.bin from Download List."));
}

namespace {

// In a child process: storage refuses writes past 4 KiB, so data postponed
// far into the file is lost when it is committed. The next block written
// brings the loss to light.
bool LostDataPausesTheDownload(CDownload* download) {
    // Crossing the file size limit raises this signal, which would end the process. Ignored, it
    // lets the write fail with an error that the code can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both lowered, which an ordinary process cannot undo. That is one
    // more reason to run this in a child.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    Bytes block(1024, 1);
    // 40 MiB into the file, far past the limit of 4096 bytes. The write still reports success,
    // because the data is merely held back until the commit.
    const QWORD far = 40ull << 20;
    if (!download->OpenFile() || !download->WriteReceivedData(far, block.data(), block.size()))
        return false;
    TransferFiles.CommitDeferred();
    // This block ends at byte 1024, within the limit, so it is accepted itself. The call is what
    // carries the earlier loss into m_bFileError.
    if (!download->WriteReceivedData(0, block.data(), block.size()) || !download->m_bFileError)
        return false;
    download->RunStep();
    // The lost range counts as missing again, so it would be fetched anew instead of being taken
    // for present.
    return download->IsPaused() && download->m_pFile->IsRangeEmpty(far, block.size());
}

} // namespace

TEST_F(DownloadObjectTest, DataFoundLostSetsTheFileError) {
    // The size leaves 4096 bytes after the 40 MiB mark, room for the 1024-byte block written
    // there.
    CDownload* download = AddTorrent({(40 << 20) + 4096});
    download->StartTrying();
    // The child's memory is lost when it ends, so the outcome travels back as the exit code: 0 for
    // success.
    EXPECT_EXIT(std::_Exit(LostDataPausesTheDownload(download) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
