/*
 * Exercises CFile against real files on a temporary device, checking each result both through the
 * class and from the host side. Open reports failure through its return value and an exception
 * object, while the constructor, Seek and Write throw, so the tests cover both styles. The
 * full-disk check lowers a process-wide limit and therefore runs in a child process.
 */
#include "platform/fs/cfile.h"

#include <sys/resource.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/platform/fs/fs_test_util.h"
#include "tests/support/temp_device.h"

using fstest::ReadHostFile;
using fstest::WriteHostFile;

namespace {

class CFileTest : public ::testing::Test {
protected:
    testsupport::TempDevice device;
};

TEST_F(CFileTest, OpenFlagsChooseHowTheFileIsOpened) {
    // A null after means that no file may exist when the case is done. modeCreate empties an
    // existing file unless modeNoTruncate is added, which keeps "old".
    struct Case {
        UINT flags;
        bool exists;
        bool opens;
        int cause;
        const char* after;
    } cases[] = {
        {CFile::modeRead, false, false, CFileException::fileNotFound, nullptr},
        {CFile::modeRead, true, true, CFileException::none, "old"},
        {CFile::modeWrite, true, true, CFileException::none, "old"},
        {CFile::modeCreate | CFile::modeWrite, false, true, CFileException::none, ""},
        {CFile::modeCreate | CFile::modeWrite, true, true, CFileException::none, ""},
        {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, true, true, CFileException::none,
         "old"},
        {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, false, true, CFileException::none,
         ""},
    };
    auto host = device.root() / "f";
    for (const Case& c : cases) {
        std::filesystem::remove(host);
        if (c.exists)
            WriteHostFile(host, "old");
        CFile file;
        CFileException error;
        EXPECT_EQ(file.Open(u"\\f", c.flags | CFile::typeBinary, &error), c.opens ? TRUE : FALSE);
        EXPECT_EQ(error.m_cause, c.cause);
        if (!c.opens) {
            EXPECT_EQ(error.m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
            EXPECT_EQ(error.m_strFileName, u"\\f");
        }
        // Also called when Open failed, so Abort must cope with a file that never opened. It comes
        // before the host checks so that the file is no longer held.
        file.Abort();
        EXPECT_EQ(std::filesystem::exists(host), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(ReadHostFile(host), c.after);
        }
    }
}

TEST_F(CFileTest, TheThrowingFormsReportTheCause) {
    try {
        CFile missing(u"\\missing\\f", CFile::modeRead);
        FAIL() << "opened a missing file";
    } catch (const CFileException& e) {
        // A missing folder is badPath; a missing file in an existing folder is fileNotFound, as in
        // the table above.
        EXPECT_EQ(e.m_cause, CFileException::badPath);
    }
    CFile exclusive(u"\\f", CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive);
    CFile second;
    CFileException error;
    // The second open denies nothing itself; the exclusive share mode of the first is enough to
    // refuse it.
    EXPECT_FALSE(second.Open(u"\\f", CFile::modeRead | CFile::shareDenyNone, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    try {
        exclusive.Seek(-1, CFile::begin);
        FAIL() << "seeked before the start";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
}

TEST_F(CFileTest, ReadsWritesSeeksAndLengths) {
    CFile file(u"\\Data.bin", CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite);
    EXPECT_EQ(file.GetFilePath(), u"\\Data.bin");
    EXPECT_EQ(file.GetFileName(), u"Data.bin");
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetPosition(), 10u);
    file.SeekToBegin();
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Seek(-2, CFile::end), 8u);
    // The position is 8 of 10, so a request for 16 bytes yields the two that are left.
    EXPECT_EQ(file.Read(buffer, 16), 2u); // only at the end does a read come up short
    // 5 GiB does not fit in 32 bits, and it lies beyond the end: seeking there is allowed, and the
    // one-byte write then makes the length 5 GiB + 1.
    EXPECT_EQ(file.Seek(5ull << 30, CFile::begin), 5ull << 30);
    file.Write("!", 1);
    EXPECT_EQ(file.GetLength(), (5ull << 30) + 1);
    file.SetLength(6);
    EXPECT_EQ(file.GetLength(), 6u);
    // SetLength also moves the position, which stood past the new end, to 6.
    EXPECT_EQ(file.GetPosition(), 6u);
    EXPECT_EQ(file.SeekToEnd(), 6u);
    file.Flush();
    file.Close();
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    EXPECT_EQ(ReadHostFile(device.root() / "Data.bin"), "012345");
}

// In a child process: a file-size limit stands in for a full disk.
bool WriteThrowsOnAFullDisk() {
    CFile file(u"\\full", CFile::modeCreate | CFile::modeWrite);
    // Set after the file is created, so only the write meets it: at most 100 of the 1000 bytes
    // fit. The hard limit is lowered too, so an ordinary process could not raise it again.
    struct rlimit limit = {100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string data(1000, 'x');
    try {
        file.Write(data.data(), 1000);
    } catch (const CFileException& e) {
        return e.m_cause == CFileException::diskFull && e.m_strFileName == u"\\full";
    }
    return false;
}

TEST(CFileDiskFull, AShortWriteThrows) {
    testsupport::TempDevice device;
    // The child's exit code carries the result, 0 for true. _Exit runs no destructors or exit
    // handlers there, so the device is left for the parent to tear down.
    EXPECT_EXIT(std::_Exit(WriteThrowsOnAFullDisk() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
