/*
 * Checks how a device path becomes a host path: separators, case, refused names, missing folders,
 * storage cards and the program's own folder. Most tests build a host tree first, then compare
 * ToHostPath with the expected host path, or use the file calls to show that they follow the same
 * rules. On failure the reason is in the last error, so it is read right after the call.
 */
#include "platform/fs/path.h"

#include <gtest/gtest.h>

#include "platform/fs/folder.h"
#include "platform/fs/module.h"
#include "tests/platform/fs/fs_test_util.h"
#include "tests/support/temp_device.h"

using fstest::Handle;
using fstest::Open;
using platform::fs::ToHostPath;

namespace {

class PathTest : public ::testing::Test {
protected:
    // Joining an empty name would add a trailing slash, and that path would not compare equal to
    // the root.
    std::filesystem::path Host(const char* relative) const {
        return *relative ? device.root() / relative : device.root();
    }

    testsupport::TempDevice device;
};

TEST_F(PathTest, ComponentsResolveWithoutCaseAndEitherSeparator) {
    fstest::WriteHostFile(device.root() / "A" / "b", "x");
    struct Case {
        const char16_t* path;
        const char* host;
    } cases[] = {
        {u"\\A\\b", "A/b"}, {u"\\a\\B", "A/b"}, {u"/a/B", "A/b"}, {u"\\a/b", "A/b"},
        {u"a\\B", "A/b"},   {u"\\A\\", "A"},    {u"\\", ""},      {u"\\a\\New", "A/New"},
    };
    // The rows also show that a path without a leading separator starts at the root, that a
    // trailing separator is dropped, and that a missing last name is kept as spelled: "\a\New"
    // gives "A/New".
    for (const Case& c : cases) {
        auto host = ToHostPath(c.path);
        // Must stop the test on failure, because the next line dereferences the result.
        ASSERT_TRUE(host) << c.host;
        EXPECT_EQ(*host, Host(c.host)) << c.host;
    }
}

TEST_F(PathTest, AnExactNameWinsOverOneThatDiffersInCase) {
    std::filesystem::create_directories(device.root() / "Data");
    std::filesystem::create_directories(device.root() / "data");
    EXPECT_EQ(*ToHostPath(u"\\data\\x"), Host("data/x"));
    EXPECT_EQ(*ToHostPath(u"\\Data\\x"), Host("Data/x"));
    // Neither folder matches exactly, so byte order decides: 'D' is 0x44 and 'd' is 0x64, which
    // picks "Data".
    EXPECT_EQ(*ToHostPath(u"\\DATA\\x"), Host("Data/x")); // the lowest in byte order
}

TEST_F(PathTest, RefusesNamesThatCouldLeaveTheRootOrThatTheDeviceReserves) {
    std::filesystem::create_directories(device.root() / "a");
    // Dot names are refused even where they would stay inside the root, as in "\a\.\b". In "\x01z"
    // the z ends the hex escape; a hex digit there would become part of it.
    const char16_t* refused[] = {u"..",          u"\\..\\escape", u"\\a\\..\\..\\escape",
                                 u"\\.",         u"\\a\\.\\b",    u"\\a\\\\b",
                                 u"\\\\a",       u"\\a\x01z",     u"\\a\tb",
                                 u"\\a\nb",      u"\\a*",         u"\\a?b",
                                 u"\\a\\b:c",    u"\\a|b",        u"\\a<b",
                                 u"\\a>b",       u"\\a\"b",       u"\\a\x7f",
                                 u"/a/../escape"};
    for (const char16_t* path : refused) {
        // Cleared so that the error left by the previous path can't satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(ToHostPath(path));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
        // Opening with CREATE_ALWAYS would create a file if the path got through, so this shows
        // the refusal holds for file calls too.
        Handle file(Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
        EXPECT_FALSE(file.valid());
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    }
    EXPECT_FALSE(std::filesystem::exists(device.root().parent_path() / "escape"));
    EXPECT_FALSE(ToHostPath(u""));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(PathTest, NewNamesKeepTheirCaseAndLaterSpellingsFindThem) {
    ASSERT_TRUE(CreateDirectory(u"\\MixedCase", nullptr));
    Handle file(Open(u"\\mixedcase\\NewFile.TXT", GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(file.valid());
    EXPECT_TRUE(std::filesystem::exists(Host("MixedCase/NewFile.TXT")));
    EXPECT_FALSE(CreateDirectory(u"\\MIXEDCASE", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // One entry in the root means that no spelling made a second folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.root()), {}), 1);
}

TEST_F(PathTest, AMissingFolderOnTheWayIsPathNotFound) {
    fstest::WriteHostFile(device.root() / "file", "x");
    // A missing folder and a file used as a folder give the same error. Only the last name of a
    // path may be missing.
    for (const char16_t* path : {u"\\nope\\x", u"\\file\\x"}) {
        EXPECT_FALSE(ToHostPath(path));
        EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    }
}

TEST_F(PathTest, StorageCardsAreRootsOfTheirOwn) {
    std::filesystem::path cards = device.root().parent_path() / "cards";
    std::filesystem::create_directories(cards / "one" / "Storage Card");
    std::filesystem::create_directories(cards / "two" / "Storage Card");
    // The entries are separated by colons. The missing one is passed over and uses up no number,
    // so the second existing card, whose name is already taken, becomes "Storage Card2". Its
    // trailing slash makes no difference.
    fstest::ScopedEnv env("BRISVANE_CARDS", (cards / "one" / "Storage Card").string() + ":" +
                                                (cards / "missing").string() + ":" +
                                                (cards / "two" / "Storage Card/").string());
    EXPECT_EQ(*ToHostPath(u"\\storage card\\Brisvane"), cards / "one" / "Storage Card" / "Brisvane");
    EXPECT_EQ(*ToHostPath(u"\\Storage Card2"), cards / "two" / "Storage Card");
    EXPECT_EQ(GetFileAttributes(u"\\Storage Card\\"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
    EXPECT_FALSE(RemoveDirectory(u"\\Storage Card"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(PathTest, TheModuleLivesInItsProgramFolder) {
    TCHAR buffer[MAX_PATH];
    CString expected(u"\\Program Files\\Brisvane\\Brisvane.exe");
    EXPECT_EQ(GetModuleFileName(nullptr, buffer, MAX_PATH), static_cast<DWORD>(expected.GetLength()));
    EXPECT_EQ(CString(buffer), expected);
    EXPECT_EQ(GetFileAttributes(u"\\Program Files\\Brisvane"), FILE_ATTRIBUTE_DIRECTORY);

    // Room for eight characters and the terminator, exactly "\Program". A cut name returns the
    // buffer size, 9, where a complete one returns its length without the terminator.
    TCHAR small[9];
    EXPECT_EQ(GetModuleFileName(nullptr, small, 9), 9u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(CString(small), u"\\Program");
}

} // namespace
