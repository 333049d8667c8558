// The download's file jobs on their own thread: pre-allocation, the move into
// the download folder (by another name when it is taken, onto a storage card,
// by copy when the move fails), the split of a multi-file torrent, the abort,
// and the report to the download.
#include <cstdlib>
#include <filesystem>

#include "downloads/DownloadTask.h"
#include "net/Transfers.h"
#include "platform/fs/file.h"
#include "tests/downloads/download_fixture.h"

namespace downloadtest {
namespace {

// Runs real tasks on their own threads. The tests share the transfers' lock with them and look at
// a download's task state while holding it.
class DownloadTaskTest : public DownloadTest {
protected:
    // Waits until the download's task has reported.
    void WaitForTask(CDownload* download) {
        // There is no time limit: the loop ends when the task has reported, so a task that never
        // reports hangs the test.
        for (;;) {
            {
                // The inner block gives the lock back before the sleep. Sleeping with it held
                // would keep out a task that needs it to report.
                CSingleLock lock(&Transfers.m_pSection, TRUE);
                if (!download->IsTaskRunning())
                    return;
            }
            Sleep(5);
        }
    }
    // Starts a job and returns after its report. No pointer to the task is kept; its end is seen
    // through the download alone.
    void RunTask(CDownload* download, int kind) {
        {
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            new CDownloadTask(download, kind);
            // Checked while the lock is still held. Once it is released the task may already have
            // finished, and the check would depend on timing.
            EXPECT_TRUE(download->IsTaskRunning());
        }
        WaitForTask(download);
    }
    // The pattern repeats after 251 bytes, which no power-of-two block size lines up with, so a
    // block copied to the wrong offset shows up. With seed 7 it starts 7, 38, 69, and byte 8 is
    // (248 + 7) % 251 = 4.
    static Bytes Pattern(size_t size, int seed) {
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<BYTE>((i * 31 + seed) % 251);
        return bytes;
    }
    // A finished HTTP download whose data file holds size bytes.
    CDownload* FinishedHttp(const CString& name, size_t size) {
        // Sets just the size, the name and the data file; the completed flag is left for the move
        // to set. The data path is the same for every call, so a second such download would
        // overwrite the file of the first.
        CDownload* download = AddHttp(name, size);
        download->m_sLocalName = u"\\Temp\\data";
        WriteAll(download->m_sLocalName, Pattern(size, 7));
        return download;
    }
};

// The size is past 32 bits on purpose: 5000000000 is a high part of 1 and a low part of 705032704,
// so a job that dropped the high part would fail here.
TEST_F(DownloadTaskTest, AllocationSizesAnEmptyFileAndLeavesAFilledOneAlone) {
    CDownload* download = AddHttp(u"big.iso", 5'000'000'000ull);
    download->m_sLocalName = u"\\Temp\\big.iso";
    WriteAll(download->m_sLocalName, {});
    RunTask(download, CDownloadTask::dtAllocate);
    HANDLE file =
        CreateFile(download->m_sLocalName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    // The cast comes before the shift so that the shift is done in 64 bits.
    EXPECT_EQ(QWORD(high) << 32 | low, 5'000'000'000ull);
    EXPECT_FALSE(download->IsCompleted()); // an allocation is not a move

    // Three bytes are far short of the download's size, yet the file is no longer empty, so the
    // second job must neither grow nor clear it.
    WriteAll(download->m_sLocalName, {1, 2, 3});
    RunTask(download, CDownloadTask::dtAllocate);
    EXPECT_EQ(ReadAll(download->m_sLocalName), (Bytes{1, 2, 3}));
}

TEST_F(DownloadTaskTest, AMoveTakesTheFirstFreeNameAndTellsTheDownload) {
    struct Case {
        CString name;
        std::vector<CString> taken;
        CString arrives;
    };
    // The number goes before the extension: with name.iso and name (1).iso taken, the file becomes
    // name (2).iso. A leading dot does not start an extension, so .hidden gets its number at the
    // end. Characters not allowed in a file name become underscores.
    const Case cases[] = {
        {u"name.iso", {}, u"\\Done\\name.iso"},
        {u"name.iso", {u"name.iso", u"name (1).iso"}, u"\\Done\\name (2).iso"},
        {u".hidden", {u".hidden"}, u"\\Done\\.hidden (1)"},
        {u"a:b?.txt", {}, u"\\Done\\a_b_.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arrives.str().begin(), c.arrives.str().end()));
        for (const CString& name : c.taken)
            WriteAll(u"\\Done\\" + name, {9});
        CDownload* download = FinishedHttp(c.name, 3000);
        // The path is copied because the move changes m_sLocalName.
        const CString data = download->m_sLocalName;
        RunTask(download, CDownloadTask::dtMove);
        EXPECT_TRUE(download->IsCompleted());
        EXPECT_EQ(download->m_sLocalName, c.arrives);
        EXPECT_EQ(ReadAll(c.arrives), Pattern(3000, 7));
        EXPECT_FALSE(Exists(data));
        for (const CString& name : c.taken)
            EXPECT_EQ(ReadAll(u"\\Done\\" + name), Bytes{9});
        // The finished file stays behind when its download is removed, so it is deleted by hand
        // below. The first two cases both use name.iso and would otherwise disturb each other.
        Downloads.Remove(download);
        for (const CString& name : c.taken)
            DeleteFile(u"\\Done\\" + name);
        DeleteFile(c.arrives);
    }
}

TEST_F(DownloadTaskTest, AMoveOntoAStorageCardCrossesFileSystems) {
    // /dev/shm is normally a memory file system, apart from the one that holds the data file, so a
    // plain rename cannot do the move. The process id keeps test runs at the same time out of each
    // other's directory.
    const std::filesystem::path card =
        std::filesystem::path("/dev/shm") / ("brisvane-card-" + std::to_string(getpid()));
    std::filesystem::create_directories(card);
    setenv("BRISVANE_CARDS", card.c_str(), 1);
    // The card appears under the root by the name of its directory. Just that directory was made
    // above, so the Done folder has to come into being on the way.
    const CString folder = u"\\" + CString(card.filename().u16string().c_str()) + u"\\Done";
    Options.Downloads.Download = folder;

    // The 17 odd bytes make the copy end in a partly filled block.
    CDownload* download = FinishedHttp(u"film.mkv", 3 * 1024 * 1024 + 17);
    const CString data = download->m_sLocalName;
    RunTask(download, CDownloadTask::dtMove);
    EXPECT_EQ(download->m_sLocalName, folder + u"\\film.mkv");
    EXPECT_EQ(ReadAll(folder + u"\\film.mkv"), Pattern(3 * 1024 * 1024 + 17, 7));
    EXPECT_FALSE(Exists(data));
    // The variable belongs to the whole process, so it is cleared before the directory goes and
    // later tests see no card.
    unsetenv("BRISVANE_CARDS");
    std::filesystem::remove_all(card);
}

TEST_F(DownloadTaskTest, AFailedMoveOrShortCopyKeepsTheSourceAndReportsFailure) {
    // Every name taken: the move fails, the copy finds its target taken too.
    CDownload* download = FinishedHttp(u"full.bin", 1000);
    const CString data = download->m_sLocalName;
    WriteAll(u"\\Done\\full.bin", {1});
    // Together with full.bin this takes ten names, the plain one and the numbers 1 to 9, which is
    // as far as the search for a free name goes.
    for (int i = 1; i <= 9; ++i) {
        CString taken;
        taken.Format(u"\\Done\\full (%i).bin", i);
        WriteAll(taken, {1});
    }
    RunTask(download, CDownloadTask::dtMove);
    EXPECT_TRUE(download->IsCompleted()); // an HTTP download completes in place
    EXPECT_EQ(download->m_sLocalName, data);
    EXPECT_EQ(ReadAll(data), Pattern(1000, 7));

    // A data file shorter than the download: the copy stops and leaves nothing.
    HANDLE source = CreateFile(data, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(source, INVALID_HANDLE_VALUE);
    // A second download carries the task whose copy routine is called directly below; the
    // allocation it is started with plays no part in the result.
    CDownload* other = AddHttp(u"other.bin", 10);
    CDownloadTask* task = nullptr;
    {
        // The lock holds back the task's report while the pointer to it is in use.
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        task = new CDownloadTask(other, CDownloadTask::dtAllocate);
        // The source has 1000 bytes and 1001 are asked for, so the copy runs out one byte early.
        EXPECT_FALSE(task->CopyFileRange(source, u"\\Done\\short.bin", 1001));
    }
    CloseHandle(source);
    EXPECT_FALSE(Exists(u"\\Done\\short.bin"));
    // The task must have reported before the fixture takes its download down.
    WaitForTask(other);
}

TEST_F(DownloadTaskTest, ASplitWritesEveryFileByteForByteInsideTheFolder) {
    // The files lie end to end in the data file, at offsets 0, 5000, 5000 and 2102155 of 2102232
    // bytes. The empty second file must not shift the ones after it.
    CDownload* download = AddTorrent({5000, 0, 2 * 1024 * 1024 + 3, 77});
    download->m_sLocalName = u"\\Temp\\movie data";
    const Bytes all = Pattern(static_cast<size_t>(download->m_nSize), 3);
    WriteAll(download->m_sLocalName, all);
    // A path from a stored torrent that tries to climb out of the folder.
    CBTInfo& torrent = download->m_pTorrent;
    // Each .. part is turned into an underscore, so the file lands in movie\_\_ below the download
    // folder.
    torrent.m_pFiles[3].m_sPath = u"movie\\..\\..\\escape.txt";

    RunTask(download, CDownloadTask::dtMove);
    EXPECT_TRUE(download->IsCompleted());
    EXPECT_TRUE(Exists(download->m_sLocalName)); // the data file stays
    size_t offset = 0;
    // The fourth file is left out because its path on disk differs from the stored one; its 77
    // bytes are checked after the loop.
    for (size_t i = 0; i < 3; ++i) {
        const CString path = u"\\Done\\" + torrent.m_pFiles[i].m_sPath;
        const size_t size = static_cast<size_t>(torrent.m_pFiles[i].m_nSize);
        EXPECT_EQ(ReadAll(path), Bytes(all.begin() + offset, all.begin() + offset + size)) << i;
        offset += size;
    }
    EXPECT_FALSE(Exists(u"\\escape.txt"));
    EXPECT_EQ(ReadAll(u"\\Done\\movie\\_\\_\\escape.txt"), Bytes(all.end() - 77, all.end()));
}

TEST_F(DownloadTaskTest, AnAbortEndsTheTaskAndDropsThePartialCopy) {
    // The first file is large so that its copy is still under way when the loop below notices it.
    CDownload* download = AddTorrent({40 * 1024 * 1024, 1000});
    download->m_sLocalName = u"\\Temp\\movie data";
    WriteAll(download->m_sLocalName, Pattern(static_cast<size_t>(download->m_nSize), 1));
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    CDownloadTask* task = new CDownloadTask(download, CDownloadTask::dtMove);
    // Wait until the first file is being written, then abort.
    while (!Exists(u"\\Done\\movie\\part0")) {
        lock.Unlock();
        Sleep(1);
        lock.Lock();
    }
    task->Abort();
    // Checked right after Abort with no wait between, so Abort must not return before the task has
    // let go of the download.
    EXPECT_FALSE(download->IsTaskRunning());
    EXPECT_FALSE(download->IsCompleted());
    EXPECT_FALSE(Exists(u"\\Done\\movie\\part0"));
    EXPECT_FALSE(Exists(u"\\Done\\movie\\part1"));
    EXPECT_TRUE(Exists(download->m_sLocalName));
}

TEST_F(DownloadTaskTest, RemovingADownloadWaitsForItsTask) {
    CDownload* download = AddTorrent({20 * 1024 * 1024, 1000});
    download->m_sLocalName = u"\\Temp\\movie data";
    WriteAll(download->m_sLocalName, Pattern(static_cast<size_t>(download->m_nSize), 1));
    // The lock is taken before the task starts and is still held on the call to Remove. If Remove
    // waited without giving it up, a task needing the lock could never end.
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    new CDownloadTask(download, CDownloadTask::dtMove);
    Downloads.Remove(download); // aborts and waits, giving up the lock
    EXPECT_TRUE(Downloads.m_pList.IsEmpty());
}

} // namespace
} // namespace downloadtest
