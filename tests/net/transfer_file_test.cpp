/*
 * Checks the shared transfer files, mainly when a write reaches the disk. A write that starts more
 * than 20 MiB past the end of the file is only queued, yet reported as done, and a read, a ninth
 * queued write, CommitDeferred, a downgrade of the last writer or the last release carries the
 * queue out. The tests see this by comparing the file size on the host with the size the writes
 * would give. Opening one path again returns the same object, so the rights of readers and writers
 * are counted on it.
 */
#include "net/TransferFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <vector>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "tests/support/temp_device.h"

namespace {

constexpr QWORD MiB = 1024 * 1024;

class TransferFileTest : public ::testing::Test {
protected:
    testsupport::TempDevice device;
    // The body of this destructor runs before the device member is destroyed, so files a failed
    // test left open are closed while their device still exists.
    ~TransferFileTest() override { TransferFiles.Close(); }

    // The path has to map to a host path, since the result is dereferenced without a check.
    static std::filesystem::path Host(const CString& path) { return *platform::fs::ToHostPath(path); }
    static QWORD HostSize(const CString& path) { return std::filesystem::file_size(Host(path)); }
    // Returns nothing because the ASSERT macros leave the function with a plain return. Such a
    // failure ends only this helper, and the calling test goes on.
    static void MakeFile(const CString& path, QWORD size) {
        HANDLE h = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::vector<BYTE> bytes(size, 0x5A);
        DWORD done = 0;
        ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(size), &done, nullptr));
        CloseHandle(h);
    }
};

// Byte i is seed plus 7 times i, modulo 256, so seed 1 gives 1, 8, 15 and so on. Neighbouring
// bytes differ, and blocks with different seeds can be told apart.
std::vector<BYTE> Pattern(size_t n, BYTE seed) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(seed + i * 7);
    return v;
}

} // namespace

TEST_F(TransferFileTest, FarWritesWaitUntilTheFileIsReadThenLandInOrder) {
    CTransferFile* file = TransferFiles.Open(u"\\data.bin", TRUE, TRUE);
    ASSERT_NE(file, nullptr);
    auto block = Pattern(16384, 1);
    QWORD written = 0;
    // The file is empty, so 25 MiB lies beyond the 20 MiB limit. The full length is reported as
    // written although nothing is on the disk yet.
    ASSERT_TRUE(file->Write(25 * MiB, block.data(), block.size(), &written));
    EXPECT_EQ(written, block.size());
    EXPECT_EQ(HostSize(u"\\data.bin"), 0u) << "the far write is postponed";

    // A second postponed write to the same place lands after the first.
    auto newer = Pattern(100, 9);
    ASSERT_TRUE(file->Write(25 * MiB, newer.data(), newer.size(), &written));

    BYTE first = 0;
    QWORD read = 0;
    // Reading anywhere, even one byte at the start, first carries out the queued writes. The file
    // then ends at 25 MiB plus 16384, as the 100 newer bytes lie inside the first block.
    EXPECT_TRUE(file->Read(0, &first, 1, &read));
    EXPECT_EQ(HostSize(u"\\data.bin"), 25 * MiB + 16384);
    std::vector<BYTE> back(16384);
    ASSERT_TRUE(file->Read(25 * MiB, back.data(), back.size(), &read));
    // The expected content is the first block with its first 100 bytes replaced. Carried out in
    // the opposite order, the older block would have covered the newer bytes.
    std::copy(newer.begin(), newer.end(), block.begin());
    EXPECT_EQ(back, block);
    file->Release(FALSE);
}

TEST_F(TransferFileTest, WhereWritesArePostponed) {
    struct Case {
        const char* name;
        QWORD existing;
        QWORD offset;
        bool postponed;
    };
    // The distance is counted from the end of the file, not from its start. With 10 MiB present,
    // offset 25 MiB is only 15 MiB past the end and is written at once. Exactly 20 MiB still
    // counts as near, and one byte more is postponed.
    const Case cases[] = {
        {"at exactly 20 MiB into an empty file", 0, 20 * MiB, false},
        {"just past 20 MiB into an empty file", 0, 20 * MiB + 1, true},
        {"far out but within 20 MiB of the end", 10 * MiB, 25 * MiB, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        CString path;
        path.Format(u"\\f%d.bin", i++);
        if (c.existing)
            MakeFile(path, c.existing);
        // Creation is asked for only where no file was made, because opening with creation fails
        // on an existing file.
        CTransferFile* file = TransferFiles.Open(path, TRUE, c.existing == 0);
        ASSERT_NE(file, nullptr);
        BYTE b = 1;
        QWORD written = 0;
        ASSERT_TRUE(file->Write(c.offset, &b, 1, &written)) << c.name;
        EXPECT_EQ(written, 1u);
        // An unchanged host size means the write is still queued.
        EXPECT_EQ(HostSize(path) == c.existing, c.postponed) << c.name;
        file->Release(FALSE);
        EXPECT_EQ(HostSize(path), c.offset + 1) << c.name << ": the last release commits";
    }
}

TEST_F(TransferFileTest, TheNinthPostponedWriteCommitsTheFirstEight) {
    CTransferFile* file = TransferFiles.Open(u"\\nine.bin", TRUE, TRUE);
    ASSERT_NE(file, nullptr);
    BYTE b = 7;
    QWORD written = 0;
    // Eight writes of one byte each fill the queue without touching the disk. Once carried out
    // they end at 100 MiB plus 8.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(file->Write(100 * MiB + i, &b, 1, &written));
    EXPECT_EQ(HostSize(u"\\nine.bin"), 0u);
    // The ninth write pushes out the eight before it and is then queued itself, since 200 MiB is
    // still far past the new end. The size therefore stops at 100 MiB plus 8 until CommitDeferred.
    ASSERT_TRUE(file->Write(200 * MiB, &b, 1, &written));
    EXPECT_EQ(HostSize(u"\\nine.bin"), 100 * MiB + 8);
    TransferFiles.CommitDeferred();
    EXPECT_EQ(HostSize(u"\\nine.bin"), 200 * MiB + 1);
    file->Release(FALSE);
}

TEST_F(TransferFileTest, OnePathIsOneSharedFile) {
    CTransferFile* writer = TransferFiles.Open(u"\\shared.bin", TRUE, TRUE);
    CTransferFile* reader = TransferFiles.Open(u"\\shared.bin", FALSE, FALSE);
    ASSERT_NE(writer, nullptr);
    // Both names stand for one object, yet each Open needs its own Release: the file stays open
    // after the first of them.
    EXPECT_EQ(reader, writer);
    auto data = Pattern(64, 3);
    QWORD n = 0;
    ASSERT_TRUE(writer->Write(0, data.data(), data.size(), &n));
    std::vector<BYTE> back(64);
    ASSERT_TRUE(reader->Read(0, back.data(), back.size(), &n));
    EXPECT_EQ(back, data);
    reader->Release(FALSE);
    EXPECT_TRUE(writer->IsOpen());
    writer->Release(FALSE);
}

TEST_F(TransferFileTest, ADowngradeKeepsOtherWritersWriting) {
    CTransferFile* a = TransferFiles.Open(u"\\two.bin", TRUE, TRUE);
    CTransferFile* b = TransferFiles.Open(u"\\two.bin", TRUE, FALSE);
    ASSERT_EQ(a, b);
    a->Release(TRUE);
    BYTE x = 1;
    QWORD n = 0;
    EXPECT_TRUE(b->Write(0, &x, 1, &n)) << "the other writer still writes";
    b->Release(TRUE);
}

TEST_F(TransferFileTest, ADowngradeOfTheLastWriterCommitsAndLeavesAReader) {
    CTransferFile* writer = TransferFiles.Open(u"\\down.bin", TRUE, TRUE);
    CTransferFile* reader = TransferFiles.Open(u"\\down.bin", FALSE, FALSE);
    BYTE x = 1;
    QWORD n = 0;
    // The offset is far past the end of the empty file, so the byte is still queued when the
    // downgrade comes, and the downgrade has to write it before the right to write is gone.
    ASSERT_TRUE(writer->Write(50 * MiB, &x, 1, &n));
    writer->Release(TRUE);
    EXPECT_EQ(HostSize(u"\\down.bin"), 50 * MiB + 1);
    // Writing is refused on the shared object once its last writer has stepped down, while reading
    // goes on and finds the committed byte.
    EXPECT_FALSE(reader->Write(0, &x, 1, &n));
    EXPECT_TRUE(reader->Read(50 * MiB, &x, 1, &n));
    reader->Release(FALSE);
}

TEST_F(TransferFileTest, FailuresToOpen) {
    EXPECT_EQ(TransferFiles.Open(u"\\missing.bin", FALSE, FALSE), nullptr);

    // Creation never empties an existing file.
    MakeFile(u"\\existing.bin", 10);
    EXPECT_EQ(TransferFiles.Open(u"\\existing.bin", TRUE, TRUE), nullptr);
    EXPECT_EQ(HostSize(u"\\existing.bin"), 10u);

    // Raising a read-only file to write that cannot be written keeps the reader.
    CTransferFile* reader = TransferFiles.Open(u"\\existing.bin", FALSE, FALSE);
    ASSERT_NE(reader, nullptr);
    // The mode is changed while the file is already open for reading, so only the attempt to
    // reopen it for writing can be affected.
    std::filesystem::permissions(Host(u"\\existing.bin"), std::filesystem::perms::owner_read);
    if (geteuid() != 0) { // root writes whatever the mode says
        EXPECT_EQ(TransferFiles.Open(u"\\existing.bin", TRUE, FALSE), nullptr);
        BYTE b = 0;
        QWORD n = 0;
        // The failed attempt must not have closed or replaced the handle the reader works with.
        EXPECT_TRUE(reader->Read(0, &b, 1, &n));
        EXPECT_EQ(b, 0x5A);
    }
    reader->Release(FALSE);
}

// Runs in a child process: a file size limit makes the host refuse writes past
// 1 MiB, as a full storage card would.
bool WriteFailuresAreReported() {
    // Passing the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the code under test can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{MiB, MiB};
    setrlimit(RLIMIT_FSIZE, &limit);
    CTransferFile* file = TransferFiles.Open(u"\\full.bin", TRUE, TRUE);
    auto block = Pattern(4096, 1);
    QWORD n = 0;
    // Only 100 of the 4096 bytes fit below the limit.
    if (file->Write(MiB - 100, block.data(), block.size(), &n))
        return false; // a short write is a failure
    // The file holds at most 1 MiB, so 30 MiB is more than 20 MiB past its end and the write is
    // queued. The limit strikes only when it is carried out.
    if (!file->Write(30 * MiB, block.data(), block.size(), &n))
        return false; // postponed, so reported done
    TransferFiles.CommitDeferred();
    // The caller was already told that this write succeeded, so its loss can only be learned here,
    // by offset and length.
    auto lost = file->TakeFailedWrites();
    return lost.size() == 1 && lost[0].offset == 30 * MiB && lost[0].length == 4096;
}

TEST_F(TransferFileTest, ShortWritesAndLostPostponedWritesReachTheCaller) {
    // The size limit and the ignored signal last only as long as the child process. _Exit passes
    // the result on as the exit code without running destructors or exit handlers in the child.
    EXPECT_EXIT(std::_Exit(WriteFailuresAreReported() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
