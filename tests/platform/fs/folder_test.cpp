/*
 * Runs the device's file calls on device paths and checks each result from two sides: the return
 * value with GetLastError, and the host folder behind the device root. A test seeds host files,
 * then makes its calls in order, so later steps often depend on what earlier ones moved, refused
 * or left alone. Listing a whole host folder at the end also catches stray entries. The second
 * fixture adds a storage card on another host file system, where a move cannot be a plain rename.
 */
#include "platform/fs/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/fs/file.h"
#include "tests/platform/fs/fs_test_util.h"
#include "tests/support/temp_device.h"

using fstest::Handle;
using fstest::Open;
using fstest::ReadHostFile;
using fstest::WriteHostFile;

namespace {

// The test framework builds a new fixture object for each test, so no test sees another's files.
// The device is a member and so exists before SetUp runs, which the derived fixture relies on when
// it compares file systems.
class FolderTest : public ::testing::Test {
protected:
    // The argument must not start with a slash: joining an absolute path would drop the device
    // root and point at the real host tree.
    std::filesystem::path Host(const char* relative) const { return device.root() / relative; }

    // The names in a host folder, hidden ones included.
    static std::vector<std::string> HostNames(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to be comparable. The
        // order is by byte, upper case first, which is why "New" stands before "file" in an
        // expected list.
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDevice device;
};

using Names = std::vector<std::string>;

// The call under test is the first argument, so its last error is still current when the body
// reads it. On success the last error is only printed, not compared. The checks don't stop the
// test, so one wrong outcome can cause more further down.
void ExpectOutcome(BOOL ok, DWORD expectedError, const char* what) {
    if (expectedError == ERROR_SUCCESS) {
        EXPECT_TRUE(ok) << what << " failed with " << GetLastError();
    } else {
        EXPECT_FALSE(ok) << what;
        EXPECT_EQ(GetLastError(), expectedError) << what;
    }
}

TEST_F(FolderTest, FoldersAreCreatedOnceAndRemovedOnlyWhenEmpty) {
    WriteHostFile(Host("full/f"), "x");
    WriteHostFile(Host("file"), "x");
    std::filesystem::create_directories(Host("empty"));
    ExpectOutcome(CreateDirectory(u"\\New", nullptr), ERROR_SUCCESS, "create");
    // Differs from the existing folder only in case, so it must count as the same name; a host
    // that tells case apart would otherwise get a second folder.
    ExpectOutcome(CreateDirectory(u"\\new", nullptr), ERROR_ALREADY_EXISTS, "create again");
    ExpectOutcome(CreateDirectory(u"\\FILE", nullptr), ERROR_ALREADY_EXISTS, "create over a file");
    ExpectOutcome(CreateDirectory(u"\\missing\\x", nullptr), ERROR_PATH_NOT_FOUND,
                  "create in a missing folder");
    ExpectOutcome(RemoveDirectory(u"\\full"), ERROR_DIR_NOT_EMPTY, "remove a folder with a file");
    ExpectOutcome(RemoveDirectory(u"\\file"), ERROR_DIRECTORY, "remove a file");
    ExpectOutcome(RemoveDirectory(u"\\missing"), ERROR_FILE_NOT_FOUND, "remove a missing folder");
    ExpectOutcome(RemoveDirectory(u"\\"), ERROR_ACCESS_DENIED, "remove the root");
    // Both the other case and the trailing separator must still lead to the host folder "empty".
    ExpectOutcome(RemoveDirectory(u"\\EMPTY\\"), ERROR_SUCCESS, "remove an empty folder");
    // "New" keeps the spelling of its creation, "empty" is gone, and the refused calls neither
    // added nor removed an entry.
    EXPECT_EQ(HostNames(device.root()), (Names{"New", "file", "full"}));
}

TEST_F(FolderTest, DeleteFileRemovesFilesOnly) {
    WriteHostFile(Host("f"), "x");
    std::filesystem::create_directories(Host("dir"));
    ExpectOutcome(DeleteFile(u"\\missing"), ERROR_FILE_NOT_FOUND, "delete a missing file");
    ExpectOutcome(DeleteFile(u"\\dir"), ERROR_ACCESS_DENIED, "delete a folder");
    ExpectOutcome(DeleteFile(u"\\F"), ERROR_SUCCESS, "delete a file");
    EXPECT_EQ(HostNames(device.root()), (Names{"dir"}));
}

TEST_F(FolderTest, MoveFileRenamesAcrossFoldersButNeverOntoAnExistingTarget) {
    WriteHostFile(Host("A/x"), "moved");
    WriteHostFile(Host("B/z"), "kept");
    std::filesystem::create_directories(Host("B/sub"));
    // The source is found without regard to case, while the new name is stored as spelled: A/x
    // becomes B/y.
    ExpectOutcome(MoveFile(u"\\a\\X", u"\\b\\y"), ERROR_SUCCESS, "move to another folder");
    EXPECT_EQ(ReadHostFile(Host("B/y")), "moved");
    EXPECT_FALSE(std::filesystem::exists(Host("A/x")));
    // The target "Z" matches the existing "z", so the check for an existing target has to ignore
    // case too.
    ExpectOutcome(MoveFile(u"\\B\\y", u"\\B\\Z"), ERROR_ALREADY_EXISTS, "move onto a file");
    ExpectOutcome(MoveFile(u"\\B\\y", u"\\B\\sub"), ERROR_ALREADY_EXISTS, "move onto a folder");
    // Both refused moves must leave the source in place and the target's content alone.
    EXPECT_EQ(ReadHostFile(Host("B/y")), "moved");
    EXPECT_EQ(ReadHostFile(Host("B/z")), "kept");
    ExpectOutcome(MoveFile(u"\\B\\missing", u"\\B\\w"), ERROR_FILE_NOT_FOUND, "move a missing file");
    ExpectOutcome(MoveFile(u"\\B\\y", u"\\C\\y"), ERROR_PATH_NOT_FOUND, "move into a missing folder");
    // Here the target resolves to the source itself. That must not count as an existing target, or
    // the case of a name could never be changed.
    ExpectOutcome(MoveFile(u"\\b\\y", u"\\B\\Y"), ERROR_SUCCESS, "change the case of a name");
    ExpectOutcome(MoveFile(u"\\b", u"\\Renamed"), ERROR_SUCCESS, "rename a folder");
    EXPECT_EQ(HostNames(Host("Renamed")), (Names{"Y", "sub", "z"}));
}

TEST_F(FolderTest, MoveFileExReplacesAnExistingFileInOneStep) {
    WriteHostFile(Host("new"), "new");
    WriteHostFile(Host("old"), "old");
    std::filesystem::create_directories(Host("dir"));
    ExpectOutcome(MoveFileEx(u"\\new", u"\\old", 0), ERROR_ALREADY_EXISTS, "without the flag");
    ExpectOutcome(MoveFileEx(u"\\new", u"\\dir", MOVEFILE_REPLACE_EXISTING), ERROR_ACCESS_DENIED,
                  "over a folder");
    // The flags are refused before anything moves; the successful replace below still needs "new"
    // as its source.
    ExpectOutcome(MoveFileEx(u"\\new", u"\\old", 0x100), ERROR_INVALID_PARAMETER, "an unknown flag");
    {
        // The handle shares reading only, which blocks the replace. The inner scope closes it
        // before the next attempt, which would otherwise fail the same way.
        Handle open(Open(u"\\old", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        ExpectOutcome(MoveFileEx(u"\\new", u"\\old", MOVEFILE_REPLACE_EXISTING), ERROR_SHARING_VIOLATION,
                      "over an open file");
    }
    ExpectOutcome(MoveFileEx(u"\\new", u"\\OLD", MOVEFILE_REPLACE_EXISTING), ERROR_SUCCESS, "replace");
    EXPECT_EQ(ReadHostFile(Host("old")), "new");
    // The replaced file keeps its host name "old" although the call spelled it "OLD", and the
    // source is gone.
    EXPECT_EQ(HostNames(device.root()), (Names{"dir", "old"}));
}

TEST_F(FolderTest, CopyFileKeepsTheContentAndTheWriteTime) {
    WriteHostFile(Host("src"), "content");
    WriteHostFile(Host("dst"), "older");
    // The first entry is the access time, the second the write time. They differ, so a copy that
    // mixed them up would fail the check below.
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host("src").c_str(), times, 0), 0);
    ExpectOutcome(CopyFile(u"\\src", u"\\dst", TRUE), ERROR_FILE_EXISTS, "fail if it exists");
    EXPECT_EQ(ReadHostFile(Host("dst")), "older");
    ExpectOutcome(CopyFile(u"\\src", u"\\dst", FALSE), ERROR_SUCCESS, "overwrite");
    ExpectOutcome(CopyFile(u"\\src", u"\\copy", TRUE), ERROR_SUCCESS, "copy to a new name");
    ExpectOutcome(CopyFile(u"\\missing", u"\\x", FALSE), ERROR_FILE_NOT_FOUND, "copy a missing file");
    // Both spellings name one file. Opening it as a target first could empty the source before it
    // was read, so the copy must be refused.
    ExpectOutcome(CopyFile(u"\\src", u"\\SRC", FALSE), ERROR_SHARING_VIOLATION, "copy onto itself");
    {
        Handle writer(Open(u"\\src", GENERIC_WRITE, 0, OPEN_EXISTING));
        ExpectOutcome(CopyFile(u"\\src", u"\\x", FALSE), ERROR_SHARING_VIOLATION,
                      "copy a file held for writing");
    }
    // Covers both ways to succeed: "dst" was overwritten and "copy" was new, and each must carry
    // the source's write time instead of the time of copying.
    for (const char* name : {"dst", "copy"}) {
        EXPECT_EQ(ReadHostFile(Host(name)), "content");
        struct stat st;
        ASSERT_EQ(::stat(Host(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    }
    EXPECT_EQ(HostNames(device.root()), (Names{"copy", "dst", "src"})); // no twin left behind
}

TEST_F(FolderTest, AttributesTellFoldersFilesHiddenAndReadOnlyEntries) {
    WriteHostFile(Host("file"), "x");
    WriteHostFile(Host(".hidden"), "x");
    WriteHostFile(Host("locked"), "x");
    // Replaces the whole mode, leaving no write permission for anyone.
    std::filesystem::permissions(Host("locked"), std::filesystem::perms::owner_read);
    std::filesystem::create_directories(Host("dir"));
    bool superUser = ::geteuid() == 0; // may write anything
    // An error of 0 marks a call that should succeed; its last error is then not compared.
    struct Case {
        const char16_t* path;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {u"\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"\\DIR", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"\\File", FILE_ATTRIBUTE_ARCHIVE, 0},
        {u"\\.hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0},
        {u"\\locked", FILE_ATTRIBUTE_ARCHIVE | (superUser ? 0 : FILE_ATTRIBUTE_READONLY), 0},
        {u"\\missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {u"\\missing\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {u"\\file\\", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileAttributes(c.path), c.attributes);
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // For the super user the file doesn't count as read-only, so the refusal can't be expected
    // there.
    if (!superUser) {
        ExpectOutcome(DeleteFile(u"\\locked"), ERROR_ACCESS_DENIED, "delete a read-only file");
    }
}

TEST_F(FolderTest, FreeSpaceComesFromTheHostFileSystem) {
    ULARGE_INTEGER available{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceEx(u"\\", &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // The sizes of a live file system change between runs, so only their order is checked. What
    // the caller may use can be less than what is free.
    EXPECT_LE(available.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    ExpectOutcome(GetDiskFreeSpaceEx(u"\\missing", &available, nullptr, nullptr), ERROR_PATH_NOT_FOUND,
                  "a missing folder");
}

// A storage card on another host file system (tmpfs): moves there copy,
// check and delete.
class CrossDeviceTest : public FolderTest {
protected:
    // The conditions run left to right, so the temporary folder is made only once the two file
    // systems are known to differ, and a skipped test leaves nothing behind. The pattern is a
    // writable array because mkdtemp puts the final name into it.
    void SetUp() override {
        char pattern[] = "/dev/shm/brisvane-card-XXXXXX";
        struct stat shm, root;
        if (::stat("/dev/shm", &shm) != 0 || ::stat(device.root().c_str(), &root) != 0 ||
            shm.st_dev == root.st_dev || !::mkdtemp(pattern))
            GTEST_SKIP() << "no second host file system";
        m_card = std::filesystem::path(pattern) / "Card";
        std::filesystem::create_directories(m_card);
        m_env.emplace("BRISVANE_CARDS", m_card.string());
    }
    void TearDown() override {
        // TearDown also runs after a skip, when the path is still empty. The parent is removed
        // because it is the temporary folder made around "Card".
        if (!m_card.empty())
            std::filesystem::remove_all(m_card.parent_path());
    }

    std::filesystem::path m_card;
    // Optional because the value is known only in SetUp; the old environment comes back when the
    // fixture is destroyed.
    std::optional<fstest::ScopedEnv> m_env;
};

TEST_F(CrossDeviceTest, MoveFileCopiesChecksAndDeletes) {
    // 3 << 20 is 3,145,728 bytes, so a copy that stopped early would show up in the comparison.
    std::string big(3 << 20, 'b');
    WriteHostFile(Host("Data/big"), big);
    WriteHostFile(m_card / "taken", "card");
    WriteHostFile(Host("Data/taken"), "main");
    std::filesystem::create_directories(Host("Data/folder"));
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host("Data/big").c_str(), times, 0), 0);

    ExpectOutcome(MoveFile(u"\\Data\\big", u"\\Card\\Big"), ERROR_SUCCESS, "move to the card");
    EXPECT_EQ(ReadHostFile(m_card / "Big"), big);
    EXPECT_FALSE(std::filesystem::exists(Host("Data/big")));
    struct stat st;
    ASSERT_EQ(::stat((m_card / "Big").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);

    ExpectOutcome(MoveFile(u"\\Data\\taken", u"\\Card\\taken"), ERROR_ALREADY_EXISTS, "onto a file");
    ExpectOutcome(MoveFile(u"\\Data\\folder", u"\\Card\\folder"), ERROR_NOT_SAME_DEVICE, "a folder");
    // Replacing and copying are separate permissions. MoveFile above crossed over without being
    // given flags, but MoveFileEx needs the copy flag as well.
    ExpectOutcome(MoveFileEx(u"\\Data\\taken", u"\\Card\\taken", MOVEFILE_REPLACE_EXISTING),
                  ERROR_NOT_SAME_DEVICE, "without the copy allowed");
    ExpectOutcome(
        MoveFileEx(u"\\Data\\taken", u"\\Card\\taken", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED),
        ERROR_SUCCESS, "replace on the card");
    EXPECT_EQ(ReadHostFile(m_card / "taken"), "main");
    EXPECT_EQ(HostNames(m_card), (Names{"Big", "taken"})); // no twin left behind
    // Both moved files have left the main store, while the folder that could not cross is still
    // there.
    EXPECT_EQ(HostNames(Host("Data")), (Names{"folder"}));
}

} // namespace
