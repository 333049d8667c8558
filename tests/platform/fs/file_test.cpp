/*
 * Tests the handle-based file calls for their results, their last error and what they leave on the
 * host's disk. Most tests open a path through Open, keep the handle in a Handle whose scope
 * decides when the file is released, and compare the outcome with the host file. That scope
 * matters, since an open handle blocks conflicting opens, deletes and moves. GetLastError is read
 * straight after the call it belongs to, before another call can replace it.
 */
#include "platform/fs/file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/core/filetime.h"
#include "platform/fs/folder.h"
#include "tests/platform/fs/fs_test_util.h"
#include "tests/support/temp_device.h"

using fstest::Handle;
using fstest::Open;
using fstest::ReadHostFile;
using fstest::WriteHostFile;

namespace {

class FileTest : public ::testing::Test {
protected:
    testsupport::TempDevice device;
};

// Makes a single read of at most max bytes, starting at the file pointer and moving it on. An
// empty result with no test failure means that the pointer was at the end.
std::string ReadAll(HANDLE h, DWORD max = 4096) {
    std::string data(max, '\0');
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(h, data.data(), max, &read, nullptr));
    data.resize(read);
    return data;
}

TEST_F(FileTest, DispositionsCreateOpenAndTruncateAsTheDeviceDoes) {
    // CREATE_ALWAYS and OPEN_ALWAYS both succeed on an existing file and still leave
    // ERROR_ALREADY_EXISTS, but only the first empties it. A caller therefore cannot take a
    // non-zero last error as a failed open.
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;       // the last error after the call
        const char* after; // the file's content afterwards, or null when there is none
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    auto host = device.root() / "f.dat";
    for (const Case& c : cases) {
        std::filesystem::remove(host);
        if (c.exists)
            WriteHostFile(host, "old");
        // A leftover value that no case expects, so the ERROR_SUCCESS rows prove that a successful
        // open resets the last error.
        SetLastError(12345);
        // Lives for one round only, so the file is released before the next round removes it and
        // starts over.
        Handle file(Open(u"\\f.dat", GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
        EXPECT_EQ(file.valid(), c.opens) << c.disposition << " " << c.exists;
        EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.exists;
        EXPECT_EQ(std::filesystem::exists(host), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(ReadHostFile(host), c.after) << c.disposition << " " << c.exists;
        }
    }
}

TEST_F(FileTest, OpeningFailsForFoldersMissingFoldersAndBadArguments) {
    std::filesystem::create_directories(device.root() / "dir");
    // Bad arguments are found before the file is looked up: \f does not exist, yet truncating
    // without write access gives ERROR_INVALID_PARAMETER. Dispositions 0 and 6 are the values just
    // outside the valid 1 to 5.
    struct Case {
        const char16_t* path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {u"\\dir", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"\\", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"\\missing\\f", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"\\f\\", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
        {u"\\f", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {u"\\f", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {u"\\f", GENERIC_READ, 6, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        Handle file(Open(c.path, c.access, 0, c.disposition));
        EXPECT_FALSE(file.valid());
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Two rows ask for creation and one names \f with a trailing separator; a refused open must
    // not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(device.root() / "f"));
}

TEST_F(FileTest, ReadsAndWritesReportTheirCountsAndFollowThePointer) {
    Handle file(Open(u"\\f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    EXPECT_EQ(SetFilePointer(file.get(), 6, nullptr, FILE_BEGIN), 6u);
    EXPECT_EQ(ReadAll(file.get()), "world");
    EXPECT_EQ(ReadAll(file.get()), ""); // at the end: success with nothing read
    // Five back from the end at 11 is 6, then two back is 4. Reading three bytes there gives "o w"
    // and leaves the pointer at 7.
    EXPECT_EQ(SetFilePointer(file.get(), -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(file.get(), -2, nullptr, FILE_CURRENT), 4u);
    EXPECT_EQ(ReadAll(file.get(), 3), "o w");
    // 7 - 8 would be -1, before the start, so the call fails and the pointer keeps its place.
    EXPECT_EQ(SetFilePointer(file.get(), -8, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), 7u); // unmoved
    EXPECT_EQ(SetFilePointer(file.get(), 5, nullptr, FILE_BEGIN), 5u);
    // Cuts the file at the pointer, which was just set to 5, not at a length passed in.
    ASSERT_TRUE(SetEndOfFile(file.get()));
    EXPECT_EQ(GetFileSize(file.get(), nullptr), 5u);
    EXPECT_TRUE(FlushFileBuffers(file.get()));

    FILETIME created, written_at;
    ASSERT_TRUE(GetFileTime(file.get(), &created, nullptr, &written_at));
    EXPECT_LE(platform::FileTimeToQuad(created), platform::FileTimeToQuad(written_at));
    EXPECT_GT(written_at.dwHighDateTime, 0x01D00000u); // after 2015
}

TEST_F(FileTest, AHandleOnlyDoesWhatItsAccessAllows) {
    WriteHostFile(device.root() / "f", "data");
    Handle reader(Open(u"\\f", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    Handle writer(Open(u"\\f", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    // Starts at 1 so that the 0 expected below shows the failed write cleared it.
    DWORD count = 1;
    char byte = 'x';
    EXPECT_FALSE(WriteFile(reader.get(), &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(SetEndOfFile(reader.get()));
    EXPECT_FALSE(FlushFileBuffers(reader.get()));
    EXPECT_FALSE(ReadFile(writer.get(), &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileTest, PositionsAreSixtyFourBitAndWritesPastTheEndLeaveAHole) {
    Handle file(Open(u"\\sparse", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    // Goes in as the upper 32 bits of the distance and comes back as the upper 32 bits of the new
    // position: 1 is 4 GiB, and 0x40000000 adds 1 GiB.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file.get(), 0x40000000, &high, FILE_BEGIN), 0x40000000u); // 5 GiB
    EXPECT_EQ(high, 1);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "z", 1, &written, nullptr));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(file.get(), &sizeHigh), 0x40000001u);
    EXPECT_EQ(sizeHigh, 1u);
    struct stat st;
    ASSERT_EQ(::stat((device.root() / "sparse").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes, so a file of 5 GiB + 1 must occupy less than 1 MiB on
    // disk.
    EXPECT_LT(st.st_blocks * 512, 1 << 20); // the gap takes no space

    EXPECT_EQ(SetFilePointer(file.get(), 4096, nullptr, FILE_BEGIN), 4096u);
    // The hole reads as zeros. These 8 bytes move the pointer from 4096 to 4104, which is checked
    // again after the failed seek below.
    EXPECT_EQ(ReadAll(file.get(), 8), std::string(8, '\0'));

    // Without the high part the result must fit in 32 bits.
    EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    // The end is at 0x140000001, too large for a result without a high part.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), 4104u);

    // A position whose low part is all ones is a success with NO_ERROR.
    high = 0;
    // Leaves an old error in place, so that NO_ERROR afterwards must have been set by the seek.
    SetLastError(ERROR_ACCESS_DENIED);
    // With a high part of 0, the -1 is taken as the unsigned low half, giving position 4 GiB - 1.
    // The result equals INVALID_SET_FILE_POINTER, so only the last error tells success from
    // failure.
    EXPECT_EQ(SetFilePointer(file.get(), -1, &high, FILE_BEGIN), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_EQ(high, 0);
}

TEST_F(FileTest, OpensThatConflictWithAnOpenHandleAreSharingViolations) {
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    // The check runs both ways: each handle's access must be allowed by the other's share mode. A
    // writer sharing SR refuses a reader that shares only SR, because the reader does not allow
    // the writer. A handle opened with no access still blocks others through a share mode of 0,
    // but no share mode of theirs can object to it.
    struct Case {
        DWORD access1, share1, access2, share2;
        bool conflict;
    } cases[] = {
        {R, SR, R, SR, false},
        {R, SR, W, SR | SW, true},
        {W, SR, R, SR, true},
        {W, SR, R, SR | SW, false},
        {R | W, SR | SW, R | W, SR | SW, false},
        {R, 0, R, SR | SW, true},
        {0, 0, R, SR | SW, true},
        {0, SR | SW, R | W, 0, false},
    };
    WriteHostFile(device.root() / "f", "data");
    for (const Case& c : cases) {
        Handle first(Open(u"\\f", c.access1, c.share1, OPEN_EXISTING));
        ASSERT_TRUE(first.valid());
        // Spelled with a capital, so a conflict also shows that both spellings are taken as the
        // same open file.
        Handle second(Open(u"\\F", c.access2, c.share2, OPEN_EXISTING));
        EXPECT_EQ(!second.valid(), c.conflict)
            << c.access1 << "/" << c.share1 << " " << c.access2 << "/" << c.share2;
        if (c.conflict) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        }
    }
    {
        Handle open(Open(u"\\f", R, SR, OPEN_EXISTING));
        // CREATE_ALWAYS would empty the file, so the sharing check has to come before the
        // truncation.
        Handle truncate(Open(u"\\f", W, SR | SW, CREATE_ALWAYS));
        EXPECT_FALSE(truncate.valid());
        EXPECT_EQ(ReadHostFile(device.root() / "f"), "data"); // refused before anything changed
    }
    // Asks for full access and shares nothing, so one handle still open from above would make it
    // fail.
    Handle again(Open(u"\\f", R | W, 0, OPEN_EXISTING)); // every earlier handle is closed
    EXPECT_TRUE(again.valid());
}

TEST_F(FileTest, OpenFilesAndFoldersHoldingThemCannotBeDeletedOrMoved) {
    WriteHostFile(device.root() / "dir" / "f", "data");
    {
        Handle open(Open(u"\\dir\\f", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
        ASSERT_TRUE(open.valid());
        EXPECT_FALSE(DeleteFile(u"\\dir\\f"));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(MoveFile(u"\\dir\\f", u"\\dir\\g"));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        // The folder itself has no handle; the open file inside it is what holds it in place.
        EXPECT_FALSE(MoveFile(u"\\dir", u"\\moved"));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_TRUE(std::filesystem::exists(device.root() / "dir" / "f"));
    }
    // The same move works once the handle is gone, so the handle was the only obstacle. The delete
    // then finds the file under its new folder.
    EXPECT_TRUE(MoveFile(u"\\dir", u"\\moved"));
    EXPECT_TRUE(DeleteFile(u"\\moved\\f"));
}

// A host limit on file sizes stands in for a full disk: the write stops short
// and says so. Run in a child process, which the limit must not outlive.
bool WritesStopShortOnAFullDisk() {
    Handle file(Open(u"\\full", GENERIC_WRITE, 0, CREATE_NEW));
    // The file is already open, so the limit affects only the writes. A write that starts at the
    // limit raises SIGXFSZ, whose default action ends the process, so the child can report success
    // only if that signal does not kill it.
    struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string data(10000, 'x');
    DWORD written = 1;
    // 4096 of the 10000 bytes fit. The call counts as failed, yet written must still give the part
    // that reached the file; it starts at 1 so that an untouched value would show.
    bool shortWrite = !WriteFile(file.get(), data.data(), 10000, &written, nullptr) && written == 4096 &&
                      GetLastError() == ERROR_DISK_FULL;
    // The pointer now stands at the limit, so not even 10 bytes fit and the count is 0.
    bool noWrite = !WriteFile(file.get(), data.data(), 10, &written, nullptr) && written == 0 &&
                   GetLastError() == ERROR_DISK_FULL;
    return shortWrite && noWrite;
}

TEST(FileDiskFull, AShortWriteIsReportedWithItsCount) {
    testsupport::TempDevice device;
    // The limit belongs to the process and cannot simply be lifted again, so the child takes it
    // along when it exits. The expression turns true into exit code 0.
    EXPECT_EXIT(std::_Exit(WritesStopShortOnAFullDisk() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
