// The download's state file: its layout, round trips, crash safety and
// damaged files.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include "tests/downloads/archive_layout.h"
#include "tests/downloads/download_fixture.h"

using namespace downloadtest;

namespace {

// Gives the lowest n bytes of v, lowest first, as numbers stand in the state file. LE(0xFFFE, 2)
// is FE FF; a value too large for n bytes loses its upper part without notice.
Bytes LE(QWORD v, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i, v >>= 8)
        out.push_back(static_cast<BYTE>(v));
    return out;
}

// AddSampleHttp fills a download with recognisable values and SampleLayout spells out the bytes
// that saving it must give, so a field changed in one has to be changed in the other. The tests
// save with SaveState, read or damage the .vd file, and load it again with Load. A save first
// writes a twin, .vd.sav, and then puts it in place of the .vd file; the crash tests stop between
// those steps. Whether a download still needs saving is seen by comparing m_nSaveCookie with
// m_nCookie.
class DownloadStateTest : public DownloadTest {
protected:
    // A plain HTTP download with a SHA-1, one BitTorrent-style source with two
    // received ranges, and 10 of its 100 bytes present.
    CDownload* AddSampleHttp() {
        CDownload* download = AddHttp(u"page.html", 100);
        download->m_bSHA1 = TRUE;
        for (int i = 0; i < 20; ++i)
            download->m_pSHA1[i] = static_cast<BYTE>(i + 1);
        download->m_sUserName = u"user";
        download->m_sPassword = u"secret";
        download->m_sEffectiveURL = u"http://mirror.test/page.html";
        download->m_bResume = FALSE;
        // Differs on purpose from the ten bytes written below: the file must hold this field as it
        // stands, and 40 cannot be mistaken for the amount of data present.
        download->m_nReceived = 40;
        download->m_nPostAction = CDownload::postOpml;
        download->m_bExpanded = TRUE;
        download->m_bBoosted = TRUE;
        download->m_bShared = FALSE;
        CDownloadSource* source = AddSource(download, u"http://peer.test:8080/page.html");
        source->m_bGUID = TRUE;
        for (int i = 0; i < 16; ++i)
            source->m_pGUID[i] = static_cast<BYTE>(0xA0 + i);
        source->m_nPort = 8080;
        source->m_pAddress = 0x0100007F;
        source->m_sName = u"page.html";
        source->m_nIndex = 7;
        source->m_bHashAuth = TRUE;
        source->m_sServer = u"BitTorrent";
        source->m_sNick = u"nick";
        source->m_nSpeed = 1234;
        source->m_bPushOnly = TRUE;
        source->m_bReadContent = TRUE;
        source->m_tLastSeen = {0x11223344, 0x01D00000};
        // The range at 50 is added before the one at 0, yet the layout expects 0 first; the file
        // follows the order of the linked list and not the order of these calls.
        AddFragment(&source->m_pPastFragment, 50, 5);
        AddFragment(&source->m_pPastFragment, 0, 10);
        EXPECT_TRUE(download->OpenFile());
        Bytes data(10, 1);
        // Ten bytes at offset 10 leave two gaps, 0 to 9 and 20 to 99, so the saved list of missing
        // ranges has more than one entry.
        EXPECT_TRUE(download->WriteReceivedData(10, data.data(), data.size()));
        download->CloseFile();
        return download;
    }

    // The marks name the places that the damage test overwrites later. The download must have a
    // source, because the id is read from the first one.
    static Layout SampleLayout(const CDownload* d) {
        Layout l;
        l.mark("magic").raw("VDL", 3).u32(10);
        l.mark("name").str(u"page.html").u64(100).u32(1).raw(d->m_pSHA1, 20).u32(1);
        l.mark("source count").count(1);
        l.str(u"http://peer.test:8080/page.html").u32(4).u32(1).raw(d->m_pSourceFirst->m_pGUID, 16);
        l.u16(8080).u8(127).u8(0).u8(0).u8(1).u16(0);
        l.str(u"page.html").u32(7).u32(1).u32(0).str(u"BitTorrent").str(u"nick").u32(1234);
        l.u32(1).u32(0).u32(1).u32(0x11223344).u32(0x01D00000);
        l.mark("range count").count(2).u64(0).u64(10).u64(50).u64(5);
        // The size of 100 is followed by the 90 bytes still missing. The two gaps come next as
        // offset and length, 0 and 10, then 20 and 80, and their lengths add up to those 90.
        l.mark("file present").count(1).mark("file size").u64(100).u64(90);
        l.mark("file ranges").u32(2).u64(0).u64(10).u64(20).u64(80);
        l.u32(2).u32(0); // metainfo: its version, not valid
        // The empty text after the user name stands in the password's place: the sample has a
        // password set, but it is not written out.
        l.str(u"user").str(u"").str(u"http://files.test/page.html").str(u"http://mirror.test/page.html");
        l.u32(0).mark("received").u64(40).mark("post action").u32(2);
        l.u32(1).u32(0).u32(1).u32(0).mark("serial").u32(d->GetSerialId());
        return l;
    }

    // Takes the local name without its ending. The result is null when the file is refused, and
    // otherwise belongs to the caller.
    static std::unique_ptr<CDownload> Load(const CString& localName) {
        return CDownload::LoadState(localName + u".vd");
    }
};

} // namespace

TEST_F(DownloadStateTest, TheFileHoldsEveryLayerInItsDocumentedLayout) {
    CDownload* download = AddSampleHttp();
    ASSERT_TRUE(download->SaveState());
    EXPECT_EQ(ReadAll(download->m_sLocalName + u".vd"), SampleLayout(download).bytes);
    EXPECT_FALSE(Exists(download->m_sLocalName + u".vd.sav"));
    // Equal counters mark the download as saved; any later change moves m_nCookie away again.
    EXPECT_EQ(download->m_nSaveCookie, download->m_nCookie);

    // Strings of every length class, and counts of both sizes.
    struct Length {
        size_t characters;
        Bytes header;
    };
    // After the mark FF FE FF, a length below 255 takes one byte. Up to 65533 it is FF and two
    // bytes, and above that FF FF FF and four bytes: 70000 is 0x11170, stored as 70 11 01 00.
    // 65534 needs the long form, since FF FE FF would read as the mark itself.
    const Length lengths[] = {
        {0, {0xFF, 0xFE, 0xFF, 0}},
        {254, {0xFF, 0xFE, 0xFF, 254}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0}},
        {70000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0}},
    };
    for (const Length& length : lengths) {
        SCOPED_TRACE(length.characters);
        download->m_sDisplayName = CString(u'n', static_cast<int>(length.characters));
        download->m_sLocalName = u"\\Temp\\lengths";
        ASSERT_TRUE(download->SaveState());
        Bytes file = ReadAll(u"\\Temp\\lengths.vd");
        ASSERT_GT(file.size(), 7 + length.header.size());
        // The name starts at byte 7, after three bytes of magic and four of version.
        EXPECT_EQ(Bytes(file.begin() + 7, file.begin() + 7 + length.header.size()), length.header);
        auto loaded = Load(u"\\Temp\\lengths");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->m_sDisplayName, download->m_sDisplayName);
    }
    // The largest count that fits in two bytes and the smallest that does not. FF FF announces a
    // four-byte count, so 0xFFFF itself has to be written in the long form.
    for (DWORD sources : {0xFFFEu, 0xFFFFu}) {
        SCOPED_TRACE(sources);
        CDownload* many = AddHttp(u"many", 10);
        while (many->GetSourceCount() < sources)
            AddSource(many, u"");
        ASSERT_TRUE(many->SaveState());
        Bytes file = ReadAll(many->m_sLocalName + u".vd");
        // The name takes 4 bytes of header and 4 characters of two bytes, so the count starts at 7
        // + 12 + 8 + 4 + 4 = 35. There is no SHA-1 here, so its flag is followed by no hash bytes.
        const size_t at = 7 + (4 + 2 * 4) + 8 + 4 + 4; // after the header, "many", size and flags
        Bytes expected = sources < 0xFFFF ? LE(sources, 2) : Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
        EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + expected.size()), expected);
        auto loaded = Load(many->m_sLocalName);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetSourceCount(), sources);
        many->Remove();
    }
}

TEST_F(DownloadStateTest, EveryKindOfDownloadComesBackAsItWasSaved) {
    struct Case {
        const char* name;
        int kind; // 0 http, 1 single-file torrent, 2 multi-file torrent
        bool paused;
    };
    const Case cases[] = {{"http", 0, false},
                          {"single-file torrent", 1, false},
                          {"multi-file torrent", 2, false},
                          {"paused torrent", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDownload* saved = c.kind == 0   ? AddSampleHttp()
                           : c.kind == 1 ? AddTorrent({40000})
                                         : AddTorrent({30000, 0, 12345});
        if (c.kind) {
            // The piece states are set by hand, so the two counters must be set to match: one
            // piece verified and one partial.
            saved->m_pPieceStates[0] = CDownload::pieceVerified;
            saved->m_pPieceStates[1] = CDownload::piecePartial;
            saved->m_nVerifiedCount = saved->m_nPartialCount = 1;
            CDownloadSource* peer = AddSource(saved, u"btc://10.0.0.1:6881//ABCD/");
            peer->m_nProtocol = CDownloadSource::kProtocolBT;
            // Two ranges are needed, because the check of their order below reads the second one
            // through next.
            AddFragment(&peer->m_pPastFragment, 100, 100);
            AddFragment(&peer->m_pPastFragment, 0, 50);
        }
        if (c.paused)
            saved->Pause();
        ASSERT_TRUE(saved->SaveState());
        const Bytes first = ReadAll(saved->m_sLocalName + u".vd");

        auto loaded = Load(saved->m_sLocalName);
        ASSERT_TRUE(loaded);
        // The file does not contain the local name; loading takes it from the path.
        EXPECT_EQ(loaded->m_sLocalName, saved->m_sLocalName);
        EXPECT_EQ(loaded->m_sDisplayName, saved->m_sDisplayName);
        EXPECT_EQ(loaded->m_nSize, saved->m_nSize);
        EXPECT_EQ(loaded->GetSerialId(), saved->GetSerialId());
        EXPECT_EQ(loaded->IsPaused(), c.paused);
        EXPECT_EQ(loaded->m_bTorrent, saved->m_bTorrent);
        EXPECT_EQ(loaded->m_bAccelerated, saved->m_bAccelerated);
        EXPECT_EQ(std::memcmp(loaded->m_pBTH, saved->m_pBTH, 20), 0);
        EXPECT_EQ(loaded->m_pPieceStates, saved->m_pPieceStates);
        EXPECT_EQ(loaded->m_nVerifiedCount, saved->m_nVerifiedCount);
        EXPECT_EQ(loaded->m_nPartialCount, saved->m_nPartialCount);
        EXPECT_EQ(loaded->m_pTorrent.m_pFiles.size(), saved->m_pTorrent.m_pFiles.size());
        EXPECT_EQ(loaded->GetSourceCount(), saved->GetSourceCount());
        EXPECT_EQ(loaded->m_pFile->GetEmptyTotal(), saved->m_pFile->GetEmptyTotal());
        EXPECT_EQ(loaded->m_nSaveCookie, loaded->m_nCookie); // not saved again until it changes
        if (c.kind == 0) {
            EXPECT_TRUE(loaded->m_sPassword.IsEmpty()); // never written in the clear
        }
        // Received ranges come back in reverse order.
        if (loaded->m_pSourceFirst && loaded->m_pSourceFirst->m_pPastFragment) {
            const CFragmentNode* before = saved->m_pSourceFirst->m_pPastFragment;
            const CFragmentNode* after = loaded->m_pSourceFirst->m_pPastFragment;
            EXPECT_EQ(after->offset, before->next->offset);
            EXPECT_EQ(after->next->offset, before->offset);
        }

        // Saved and loaded once more, the order is back and so is every byte.
        loaded->m_sLocalName = u"\\Temp\\again";
        ASSERT_TRUE(loaded->SaveState());
        auto again = Load(u"\\Temp\\again");
        ASSERT_TRUE(again);
        again->m_sLocalName = u"\\Temp\\third";
        ASSERT_TRUE(again->SaveState());
        // The first load turns the ranges around and the second turns them back, so the bytes are
        // compared after two rounds. After one round the ranges in again.vd stand the other way.
        EXPECT_EQ(ReadAll(u"\\Temp\\third.vd"), first);
        saved->Remove();
    }

    // A completed download writes nothing; an unknown size is stored as it stands.
    CDownload* done = AddHttp(u"done", 10);
    done->m_bComplete = TRUE;
    // The change counter is moved so that there is something to save. SaveState then reports
    // success and brings the counters level without making a file, and the download is not tried
    // again each time.
    done->MarkModified();
    EXPECT_TRUE(done->SaveState());
    EXPECT_EQ(done->m_nSaveCookie, done->m_nCookie);
    EXPECT_FALSE(Exists(done->m_sLocalName + u".vd"));
    CDownload* unknown = AddHttp(u"unknown", CDownload::SIZE_UNKNOWN);
    ASSERT_TRUE(unknown->SaveState());
    auto loaded = Load(unknown->m_sLocalName);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->IsSizeKnown());
    // Loading accepts the unknown size, but a data file cannot be opened until the size is known.
    EXPECT_FALSE(loaded->OpenFile());
}

namespace {

enum class Stop { WhileWriting, AfterTwin, AfterSave };

// In a child process: the download renamed (its file grows) and saved, the
// process ending at the chosen point. While writing, storage takes only `limit` bytes: the
// process is killed there, or the save sees the refusal and fails.
[[noreturn]] void SaveAndDie(CDownload* download, Stop stop, rlim_t limit, bool survive) {
    // Changes the state so that the save has work to do. The new name is 8 characters longer,
    // which makes the file 16 bytes longer than the old one, so a limit below the old size is sure
    // to be hit.
    download->Rename(u"renamed page.html");
    if (stop == Stop::WhileWriting) {
        // By default this signal kills the process at the write that crosses the limit. When it is
        // ignored, the write returns an error instead and SaveState has to deal with it.
        std::signal(SIGXFSZ, survive ? SIG_IGN : SIG_DFL);
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        // _Exit runs no destructors or exit handlers, so nothing tidies up the files, as in a real
        // crash. Every outcome has its own code, which tells the parent how far the child came; 2
        // means that the save failed as it should.
        std::_Exit(download->SaveState() ? 1 : 2);
    }
    if (stop == Stop::AfterTwin)
        std::_Exit(download->WriteStateTwin() ? 3 : 4);
    std::_Exit(download->SaveState() ? 5 : 6);
}

} // namespace

TEST_F(DownloadStateTest, AnEd2kSourceWithoutAPortTakesItsAddressFromItsLink) {
    CDownload* download = AddHttp(u"e.bin", 10);
    AddSource(download, u"ED2KFTP://16777343/abc");
    AddSource(download, u"ed2kftp://99999999999/abc"); // too large for an address
    ASSERT_TRUE(download->SaveState());
    auto loaded = Load(download->m_sLocalName);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->m_pSourceFirst->m_pAddress, 16777343u);
    EXPECT_EQ(loaded->m_pSourceFirst->m_pNext->m_pAddress, 0u);
}

TEST_F(DownloadStateTest, ASaveCutShortAtAnyPointLeavesALoadableDownload) {
    CDownload* download = AddSampleHttp();
    ASSERT_TRUE(download->SaveState());
    const CString local = download->m_sLocalName;
    const Bytes old = ReadAll(local + u".vd");
    const rlim_t size = old.size();

    // The cuts fall before the first byte, inside the magic, right after it, halfway, and one byte
    // short of the old size.
    for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(3), size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        // The save runs in a child process, so the new name and the storage limit end with it.
        // Here the download keeps its old name, and each round starts from the same state.
        EXPECT_EXIT(SaveAndDie(download, Stop::WhileWriting, limit, false),
                    ::testing::KilledBySignal(SIGXFSZ), "");
        EXPECT_EQ(ReadAll(local + u".vd"), old);
        auto loaded = Load(local);
        ASSERT_TRUE(loaded);
        // The killed child may leave part of a twin behind. The old name shows that the load still
        // takes the intact main file.
        EXPECT_EQ(loaded->m_sDisplayName, u"page.html");

        // Storage that refuses without killing: the save reports failure and
        // removes its twin.
        EXPECT_EXIT(SaveAndDie(download, Stop::WhileWriting, limit, true), ::testing::ExitedWithCode(2), "");
        EXPECT_EQ(ReadAll(local + u".vd"), old);
        EXPECT_FALSE(Exists(local + u".vd.sav"));
    }

    // The limit is not used at this stop. The twin is complete, but it has not yet replaced the
    // main file.
    EXPECT_EXIT(SaveAndDie(download, Stop::AfterTwin, 0, false), ::testing::ExitedWithCode(3), "");
    EXPECT_TRUE(Exists(local + u".vd.sav"));
    auto loaded = Load(local);
    ASSERT_TRUE(loaded);
    // With both files whole, the main one wins, so a save that did not reach its last step counts
    // as not made.
    EXPECT_EQ(loaded->m_sDisplayName, u"page.html");

    EXPECT_EXIT(SaveAndDie(download, Stop::AfterSave, 0, false), ::testing::ExitedWithCode(5), "");
    EXPECT_FALSE(Exists(local + u".vd.sav"));
    loaded = Load(local);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->m_sDisplayName, u"renamed page.html");

    // The first save of a download dying before the rename leaves only the
    // twin: the list's load adopts it.
    CDownload* fresh = AddHttp(u"fresh.bin", 10);
    // The local name is made here and not in the child, whose changes would be lost with it; the
    // parent needs the name to find the twin.
    fresh->MakeLocalName();
    const CString freshLocal = fresh->m_sLocalName;
    EXPECT_EXIT(SaveAndDie(fresh, Stop::AfterTwin, 0, false), ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(Exists(freshLocal + u".vd"));
    // The list is emptied to imitate a new start of the program. This deletes the downloads that
    // download and fresh point to, so neither may be used from here on.
    while (!Downloads.m_pList.IsEmpty())
        delete Downloads.m_pList.RemoveHead();
    Downloads.LoadAll();
    // The renamed sample and the fresh download: one from its .vd file, the other from its twin,
    // which then becomes the .vd file.
    EXPECT_EQ(Downloads.m_pList.GetCount(), 2);
    EXPECT_TRUE(Exists(freshLocal + u".vd"));
    EXPECT_FALSE(Exists(freshLocal + u".vd.sav"));
}

TEST_F(DownloadStateTest, AFailedSaveKeepsTheOldFileAndTriesAgain) {
    CDownload* download = AddSampleHttp();
    ASSERT_TRUE(download->SaveState());
    const Bytes old = ReadAll(download->m_sLocalName + u".vd");
    download->Rename(u"changed");
    // A directory in the twin's place makes creating the file fail, so the save stops before it
    // touches the main file.
    CreateDirectory(download->m_sLocalName + u".vd.sav", nullptr); // the twin cannot be made
    EXPECT_FALSE(download->SaveState());
    EXPECT_EQ(ReadAll(download->m_sLocalName + u".vd"), old);
    // After a failed save the counters must stay apart. That difference is what makes SaveChanged
    // pick the download up again once the obstacle is gone.
    EXPECT_NE(download->m_nSaveCookie, download->m_nCookie);
    RemoveDirectory(download->m_sLocalName + u".vd.sav");
    Downloads.SaveChanged(FALSE);
    EXPECT_EQ(download->m_nSaveCookie, download->m_nCookie);
    EXPECT_NE(ReadAll(download->m_sLocalName + u".vd"), old);
}

TEST_F(DownloadStateTest, AStateFileCutShortFallsBackToItsTwin) {
    CDownload* download = AddSampleHttp();
    ASSERT_TRUE(download->SaveState());
    const CString local = download->m_sLocalName;
    const Bytes good = ReadAll(local + u".vd");
    WriteAll(local + u".vd.sav", good);
    // Half of the main file is left beside a whole twin. The load must reject the first and read
    // the second.
    WriteAll(local + u".vd", Bytes(good.begin(), good.begin() + good.size() / 2));
    auto loaded = Load(local);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetSourceCount(), 1u); // not read twice
    // Loading also repairs the folder: the twin takes the place of the damaged file and no longer
    // exists under its own name.
    EXPECT_EQ(ReadAll(local + u".vd"), good);
    EXPECT_FALSE(Exists(local + u".vd.sav"));
}

TEST_F(DownloadStateTest, DamagedFilesAreRefusedWithoutHarmToTheList) {
    CDownload* download = AddSampleHttp();
    ASSERT_TRUE(download->SaveState());
    const Layout layout = SampleLayout(download);
    // The damage below is placed by the layout's marks, so they hit the right fields only if the
    // real file matches it byte for byte.
    ASSERT_EQ(ReadAll(download->m_sLocalName + u".vd"), layout.bytes);

    // Every prefix of the file is refused.
    for (size_t n = 0; n < layout.bytes.size(); ++n) {
        WriteAll(u"\\Temp\\cut.vd", Bytes(layout.bytes.begin(), layout.bytes.begin() + n));
        EXPECT_FALSE(Load(u"\\Temp\\cut")) << n;
    }

    // FF FF announces a four-byte count, here 0x10000000, far more entries than the file has bytes
    // for.
    const Bytes huge = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10};
    struct Damage {
        const char* name;
        const char* field;
        size_t length;
        Bytes replacement;
    };
    // Each row replaces the given number of bytes at a mark, and the replacement may be longer, as
    // when a two-byte count becomes six. The single values lie just outside what is allowed: 99
    // for a size of 100, 101 received of 100, post action 3, serial 0.
    const Damage damages[] = {
        {"another magic", "magic", 3, {'V', 'D', 'X'}},
        {"a name longer than the file",
         "name",
         4,
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40}},
        {"a source count beyond the file", "source count", 2, huge},
        {"a range count beyond the file", "range count", 2, huge},
        {"a data file present twice", "file present", 2, {2, 0}},
        {"a data file of another size", "file size", 8, LE(99, 8)},
        {"a data file range count beyond the file", "file ranges", 4, LE(0x7FFFFFFF, 4)},
        {"more received than the size", "received", 8, LE(101, 8)},
        {"an unknown post action", "post action", 4, LE(3, 4)},
        {"no serial id", "serial", 4, LE(0, 4)},
    };
    // A list of its own, so that the load at the end starts empty and the fixture's downloads are
    // not counted.
    CDownloads list;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        WriteAll(u"\\Temp\\bad.vd", layout.Splice(damage.field, damage.length, damage.replacement));
        EXPECT_FALSE(Load(u"\\Temp\\bad"));
    }

    // The list loads the good file and logs the damaged ones.
    WriteAll(u"\\Temp\\cut.vd", Bytes(layout.bytes.begin(), layout.bytes.begin() + 40));
    // The earlier loads of the same two files may have logged errors, so the log is emptied to
    // make sure that the lines found below come from LoadAll.
    ClearLog();
    list.LoadAll();
    // Three files are tried and one is good: the bad ones are skipped without ending the load or
    // leaving an entry in the list.
    ASSERT_EQ(list.m_pList.GetCount(), 1);
    EXPECT_EQ(list.m_pList.GetHead()->m_sLocalName, download->m_sLocalName);
    EXPECT_TRUE(Logged(u"Error loading \\Temp\\bad.vd"));
    EXPECT_TRUE(Logged(u"Error loading \\Temp\\cut.vd"));
    EXPECT_TRUE(Exists(u"\\Temp\\bad.vd")); // left alone
    // RemoveHead takes the pointer out of the list without freeing the download, so it is deleted
    // here.
    delete list.m_pList.RemoveHead();
}
