/*
 * Checks item id lists in both directions: turning one into a path and building the clipboard's
 * array of lists for a folder and its files. The helpers write lists byte by byte and cut single
 * items out of larger data, so the calls are tested against the layout itself. In that layout each
 * item starts with a 16-bit size and a zero size ends the list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/shell/item_id_list.h"

using platform::shell::ShellIdListArray;

namespace {

// A list of the given items' texts, as UTF-16LE, with its terminator.
std::vector<BYTE> ListOf(const std::vector<std::u16string>& items) {
    std::vector<BYTE> bytes;
    // Appends a 16-bit value low byte first, whatever the byte order of the machine.
    auto word = [&](WORD w) {
        bytes.push_back(static_cast<BYTE>(w & 0xFF));
        bytes.push_back(static_cast<BYTE>(w >> 8));
    };
    for (const auto& item : items) {
        // The size counts its own two bytes as well as the text, so "ab" gives 2 + 2 * 2 = 6.
        word(static_cast<WORD>(2 + 2 * item.size()));
        for (char16_t c : item)
            word(c);
    }
    word(0);
    return bytes;
}

std::u16string PathOf(const std::vector<BYTE>& list) {
    TCHAR path[MAX_PATH];
    // A leftover mark, so that the check below proves a refused list clears the path.
    path[0] = u'x';
    if (!SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(list.data()), path)) {
        EXPECT_EQ(path[0], 0);
        return u"(none)";
    }
    return path;
}

// Reads four bytes, not two. The copy avoids a misaligned read from the byte buffer.
DWORD WordAt(const std::vector<BYTE>& data, size_t offset) {
    DWORD value;
    std::memcpy(&value, data.data() + offset, 4);
    return value;
}

// Item n of the list at `offset`, as a one-item list of its own.
std::vector<BYTE> ItemAt(const std::vector<BYTE>& data, size_t offset, int n) {
    // Each item's size is the distance to the next one, so adding it n times reaches item n. The
    // list must have more than n items, as the end is not checked.
    while (n-- > 0)
        offset += data[offset] | (data[offset + 1] << 8);
    size_t size = data[offset] | (data[offset + 1] << 8);
    std::vector<BYTE> item(data.begin() + offset, data.begin() + offset + size);
    // The zero size word turns the copied item into a complete list that PathOf can read.
    item.push_back(0);
    item.push_back(0);
    return item;
}

} // namespace

TEST(ItemIdList, PathJoinsTheItems) {
    EXPECT_EQ(PathOf(ListOf({u"\\My Documents\\a.torrent"})), u"\\My Documents\\a.torrent");
    // Items are joined with a single backslash, whether the separator is missing, at the end of
    // one item, or a slash at the start of the next.
    EXPECT_EQ(PathOf(ListOf({u"\\Storage Card", u"Torrents\\", u"/b.torrent"})),
              u"\\Storage Card\\Torrents\\b.torrent");
}

TEST(ItemIdList, RefusesListsThatNameNoPath) {
    EXPECT_EQ(PathOf(ListOf({})), u"(none)");
    EXPECT_EQ(PathOf(ListOf({u"\\"})), u"(none)");
    EXPECT_EQ(PathOf(ListOf({std::u16string(u"a\0b", 3)})), u"(none)");
    // MAX_PATH characters leave no room for the null in a path buffer of that size.
    EXPECT_EQ(PathOf(ListOf({std::u16string(MAX_PATH, u'a')})), u"(none)");
    // A size of 3 leaves one byte after the size word, which is half a UTF-16 unit.
    std::vector<BYTE> odd = {3, 0, 'a', 0, 0};
    EXPECT_EQ(PathOf(odd), u"(none)");
    EXPECT_FALSE(SHGetPathFromIDList(nullptr, nullptr));
}

TEST(ItemIdList, ShellIdListArrayNamesTheFolderAndEachFile) {
    std::vector<BYTE> data =
        ShellIdListArray(u"\\My Documents", {u"\\My Documents\\a.torrent", u"\\My Documents\\b.opml"});
    // The data starts with the number of files. The value at 12 is the offset of the folder's
    // list, and the one at 16 is the offset of a single list holding both files.
    EXPECT_EQ(WordAt(data, 0), 2u);
    EXPECT_EQ(PathOf(ItemAt(data, WordAt(data, 12), 0)), u"\\My Documents");
    size_t files = WordAt(data, 16);
    EXPECT_EQ(PathOf(ItemAt(data, files, 0)), u"\\My Documents\\a.torrent");
    EXPECT_EQ(PathOf(ItemAt(data, files, 1)), u"\\My Documents\\b.opml");
    // The files' list ends after its two items, and so does the data.
    size_t end = files;
    for (int item = 0; item < 2; ++item)
        end += data[end] | (data[end + 1] << 8);
    EXPECT_EQ(data[end], 0);
    EXPECT_EQ(data[end + 1], 0);
    EXPECT_EQ(end + 2, data.size());
}

TEST(ItemIdList, ShellAllocatorGivesAndTakesBlocks) {
    LPMALLOC allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    void* block = allocator->Alloc(64);
    ASSERT_TRUE(block);
    std::memset(block, 1, 64);
    block = allocator->Realloc(block, 128);
    ASSERT_TRUE(block);
    // Byte 63 is the last of the first 64, so the old contents survived the move to a larger
    // block.
    EXPECT_EQ(static_cast<BYTE*>(block)[63], 1);
    allocator->Free(block);
    // Gives back the reference obtained from SHGetMalloc, after the last use of the allocator.
    allocator->Release();
    EXPECT_EQ(SHGetMalloc(nullptr), E_INVALIDARG);
}
