/*
 * Tests name matching, then the directory and storage card searches built on find handles. FindAll
 * runs a whole search and closes its handle, Found reduces that to names, and tests that need the
 * error of a failed search call the API directly. Files are created on the host side and looked up
 * by device paths, so the spelling of a path may differ from that on disk.
 */
#include "platform/fs/find.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/filetime.h"
#include "platform/core/handle.h"
#include "platform/core/utf8.h"
#include "platform/fs/file.h"
#include "platform/fs/names.h"
#include "tests/platform/fs/fs_test_util.h"
#include "tests/support/temp_device.h"

using fstest::WriteHostFile;

namespace {

TEST(Wildcards, FollowTheDeviceRulesWithoutCase) {
    // The pattern must cover the whole name, so *.txt rejects a.txt.bak. A final .* also accepts a
    // name with no dot: *.* matches README and a.* matches a, but a.* does not match ab. The
    // accented row shows that ignoring case goes beyond ASCII.
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    } cases[] = {
        {u"a.txt", u"*.*", true},
        {u"README", u"*.*", true},
        {u"README", u"*", true},
        {u"a.TXT", u"*.txt", true},
        {u"a.txt.bak", u"*.txt", false},
        {u"x.vd", u"*.vd", true},
        {u"x.vd.sav", u"*.vd", false},
        {u"x.vdl", u"*.vd", false},
        {u"New Folder1", u"new folder*", true},
        {u"abc", u"a?c", true},
        {u"ac", u"a?c", false},
        {u"abbbc", u"a*b*c", true},
        {u"abc", u"*b", false},
        {u"a", u"a.*", true},
        {u"a.b", u"a.*", true},
        {u"ab", u"a.*", false},
        {u"Skin.xml", u"skin*.*", true},
        {u"\u00c9t\u00e9", u"\u00e9T\u00c9", true},
        {u"exact", u"EXACT", true},
        {u"exactly", u"exact", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::fs::MatchWildcard(c.name, c.pattern), c.match)
            << platform::Utf16ToUtf8(c.name) << " ~ " << platform::Utf16ToUtf8(c.pattern);
}

class FindTest : public ::testing::Test {
protected:
    // Every name a find returns, in order, with its find data.
    std::vector<std::pair<std::string, WIN32_FIND_DATA>> FindAll(const char16_t* pattern) {
        std::vector<std::pair<std::string, WIN32_FIND_DATA>> found;
        WIN32_FIND_DATA data;
        HANDLE find = FindFirstFile(pattern, &data);
        // A failed search comes back as an empty list, so a test that cares about the reason has
        // to call FindFirstFile itself.
        if (find == INVALID_HANDLE_VALUE)
            return found;
        // FindFirstFile has already filled in the first entry, so it is recorded before asking for
        // the next.
        do
            found.emplace_back(platform::Utf16ToUtf8(data.cFileName), data);
        while (FindNextFile(find, &data));
        // Read before FindClose, which could replace the last error. This value means that the
        // search ran out of entries rather than failing midway.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        return found;
    }
    std::vector<std::string> Found(const char16_t* pattern) {
        std::vector<std::string> names;
        for (auto& [name, data] : FindAll(pattern))
            names.push_back(name);
        return names;
    }

    testsupport::TempDevice device;
};

using Names = std::vector<std::string>;

TEST_F(FindTest, ListsTheMatchingEntriesSortedWithoutDotEntries) {
    for (const char* name : {"b.torrent", "A.TORRENT", "c.txt", "noext", ".hidden", "x.torrent.part"})
        WriteHostFile(device.root() / "Dir" / name, "x");
    std::filesystem::create_directories(device.root() / "Dir" / "Sub");
    // Taken before the searches and compared after three of them, so a search that kept its handle
    // would show up.
    size_t handles = platform::CountHandles();
    // The folder on disk is Dir, and the names come back as stored, sorted without regard to case:
    // in the next listing Sub stands between noext and x.torrent.part.
    EXPECT_EQ(Found(u"\\dir\\*.torrent"), (Names{"A.TORRENT", "b.torrent"}));
    EXPECT_EQ(Found(u"/DIR/*.*"),
              (Names{".hidden", "A.TORRENT", "b.torrent", "c.txt", "noext", "Sub", "x.torrent.part"}));
    EXPECT_EQ(Found(u"\\Dir\\C.TXT"), (Names{"c.txt"}));
    EXPECT_EQ(platform::CountHandles(), handles);

    auto all = FindAll(u"\\Dir\\*");
    for (auto& [name, data] : all) {
        bool folder = name == "Sub";
        EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, folder ? FILE_ATTRIBUTE_DIRECTORY : 0u);
        // The leading dot of the host name is what makes an entry hidden; it is still listed.
        EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN,
                  name == ".hidden" ? FILE_ATTRIBUTE_HIDDEN : 0u);
    }
}

TEST_F(FindTest, FindDataCarriesSixtyFourBitSizesAndTimes) {
    auto host = device.root() / "huge";
    WriteHostFile(host, "");
    // Grows the file without writing data. 5 GiB + 3 splits into a high part of 1 and a low part
    // of 0x40000003.
    std::filesystem::resize_file(host, (5ull << 30) + 3);
    // The first entry is the access time and the second the write time. They differ by 500 ns,
    // five of FILETIME's 100 ns ticks, so mixing them up would be noticed.
    struct timespec times[2] = {{1200000000, 0}, {1200000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
    auto found = FindAll(u"\\HUGE");
    ASSERT_EQ(found.size(), 1u);
    const WIN32_FIND_DATA& data = found[0].second;
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 0x40000003u);
    FILETIME expected = platform::FileTimeFromUnixNanos(1200000000LL * 1000000000 + 500);
    EXPECT_EQ(platform::FileTimeToQuad(data.ftLastWriteTime), platform::FileTimeToQuad(expected));
    // The host file was made during this test, long after the write time given to it, yet the
    // reported creation time equals the write time.
    EXPECT_EQ(platform::FileTimeToQuad(data.ftCreationTime),
              platform::FileTimeToQuad(expected)); // not after it
}

TEST_F(FindTest, NoMatchAndNoFolderAreErrors) {
    WriteHostFile(device.root() / "Dir" / "a.txt", "x");
    WIN32_FIND_DATA data;
    // A missing folder, or a file used as one, gives ERROR_PATH_NOT_FOUND. An existing folder
    // without a match, or with no pattern after the last separator, gives ERROR_FILE_NOT_FOUND.
    // Climbing above the root is an invalid name.
    struct Case {
        const char16_t* pattern;
        DWORD error;
    } cases[] = {
        {u"\\Dir\\*.torrent", ERROR_FILE_NOT_FOUND},
        {u"\\Missing\\*.*", ERROR_PATH_NOT_FOUND},
        {u"\\Dir\\a.txt\\*", ERROR_PATH_NOT_FOUND},
        {u"\\Dir\\", ERROR_FILE_NOT_FOUND},
        {u"\\..\\*", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindFirstFile(c.pattern, &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(FindTest, StorageCardsAreListedAndShowInTheRoot) {
    WIN32_FIND_DATA data;
    {
        fstest::ScopedEnv none("BRISVANE_CARDS", "");
        EXPECT_EQ(FindFirstFlashCard(&data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    }
    // Placed beside the device's root, not inside it, so the cards can show in the root listing
    // only through the environment variable.
    auto cards = device.root().parent_path() / "cards";
    std::filesystem::create_directories(cards / "SD Card");
    std::filesystem::create_directories(cards / "Storage Card");
    std::filesystem::create_directories(device.root() / "Storage Card"); // hidden by the card
    std::filesystem::create_directories(device.root() / "Brisvane");
    // A colon separates the card folders. Storage Card is put first on purpose out of alphabetical
    // order, which tells the card search, in listed order, from the sorted root listing.
    fstest::ScopedEnv env("BRISVANE_CARDS",
                          (cards / "Storage Card").string() + ":" + (cards / "SD Card").string());

    HANDLE find = FindFirstFlashCard(&data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    do {
        names.push_back(platform::Utf16ToUtf8(data.cFileName));
        // Compared as a whole, so a card carries exactly these two attributes; a plain folder
        // would lack the temporary one.
        EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
    } while (FindNextFlashCard(find, &data));
    EXPECT_TRUE(FindClose(find));
    EXPECT_EQ(names, (Names{"Storage Card", "SD Card"})); // in the order listed

    // Storage Card exists both as a folder on the device and as a card, but must appear once.
    EXPECT_EQ(Found(u"\\*.*"), (Names{"Brisvane", "SD Card", "Storage Card"}));
    EXPECT_EQ(Found(u"\\Storage Card\\*"), Names{});
}

} // namespace
