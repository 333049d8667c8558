/*
 * Checks which icon a file gets and which image list it comes from. FileIconKindOf picks a kind
 * from the name and a folder flag, and SHGetFileInfo returns that kind as the icon index together
 * with the small or large system list. The lists are process-wide and must be handed over with
 * SetSystemImageLists before a query succeeds.
 */
#include <gtest/gtest.h>

#include "platform/core/utf8.h"
#include "platform/fs/file.h"
#include "platform/fs/folder.h"
#include "platform/shell/file_info.h"
#include "tests/support/temp_device.h"

using platform::shell::FileIconKind;
using platform::shell::FileIconKindOf;

TEST(FileInfo, KindOfFileByExtensionWithoutCase) {
    struct Case {
        const char16_t* name;
        bool folder;
        FileIconKind kind;
    };
    // Only the last extension counts, so x.tar.gz is judged by "gz". A name without a dot, or with
    // nothing after it, falls back to Document, and the folder flag wins over the extension, as
    // with Data.txt.
    const Case cases[] = {
        {u"a.torrent", false, FileIconKind::Torrent}, {u"A.TORRENT", false, FileIconKind::Torrent},
        {u"list.opml", false, FileIconKind::Feed},    {u"pic.JPG", false, FileIconKind::Picture},
        {u"song.mp3", false, FileIconKind::Sound},    {u"clip.mkv", false, FileIconKind::Video},
        {u"dummy.txt", false, FileIconKind::Text},    {u"page.html", false, FileIconKind::WebPage},
        {u"x.tar.gz", false, FileIconKind::Archive},  {u"setup.exe", false, FileIconKind::Program},
        {u"run.sh", false, FileIconKind::Program},    {u"README", false, FileIconKind::Document},
        {u"file.", false, FileIconKind::Document},    {u"Data.txt", true, FileIconKind::Folder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileIconKindOf(c.name, c.folder), c.kind) << platform::Utf16ToUtf8(c.name);
}

TEST(FileInfo, SystemIconIndexesAndLists) {
    testsupport::TempDevice device;
    // Made-up handles, used here only for comparing: the test needs two different values to see
    // which list comes back.
    auto* small = reinterpret_cast<HIMAGELIST>(0x1000);
    auto* large = reinterpret_cast<HIMAGELIST>(0x2000);
    EXPECT_EQ(SHGetFileInfo(u"dummy.txt", 0, nullptr, 0, 0x4011), 0u); // no lists handed over yet
    platform::shell::SetSystemImageLists(small, large);

    SHFILEINFO info;
    // 0x4011 is SHGFI_SYSICONINDEX, SHGFI_USEFILEATTRIBUTES and SHGFI_SMALLICON together; 0x4010
    // drops the last and so gets the large list.
    EXPECT_EQ(SHGetFileInfo(u"dummy.txt", 0, &info, sizeof info, 0x4011), reinterpret_cast<DWORD_PTR>(small));
    EXPECT_EQ(info.iIcon, static_cast<int>(FileIconKind::Text));
    EXPECT_EQ(SHGetFileInfo(u"dummy.txt", 0, &info, sizeof info, 0x4010), reinterpret_cast<DWORD_PTR>(large));
    // With the attributes given, the path need not exist, and the directory attribute alone makes
    // it a folder.
    EXPECT_EQ(SHGetFileInfo(u"\\Any\\Where", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, 0x4011),
              reinterpret_cast<DWORD_PTR>(small));
    EXPECT_EQ(info.iIcon, static_cast<int>(FileIconKind::Folder));

    // Without the given attributes the device is asked.
    ASSERT_TRUE(CreateDirectory(u"\\Torrents.torrent", nullptr));
    EXPECT_EQ(
        SHGetFileInfo(u"\\Torrents.torrent", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON),
        reinterpret_cast<DWORD_PTR>(small));
    EXPECT_EQ(info.iIcon, static_cast<int>(FileIconKind::Folder));
    EXPECT_EQ(SHGetFileInfo(u"\\missing.torrent", 0, &info, sizeof info, SHGFI_SYSICONINDEX), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // These flags do not ask for a system icon index, and the call is refused even though lists
    // are set.
    EXPECT_EQ(SHGetFileInfo(u"dummy.txt", 0, &info, sizeof info, 0x0100 | SHGFI_USEFILEATTRIBUTES), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // Clears the shared lists, so later tests do not see these made-up handles.
    platform::shell::SetSystemImageLists(nullptr, nullptr);
}
