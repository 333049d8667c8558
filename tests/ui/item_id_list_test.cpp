// Item-id lists: counting, measuring, copying and splitting them, and the
// files of a "Shell IDList Array" paste read back as paths.
#include "ui/ItemIDList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/core/localmem.h"
#include "platform/shell/clipboard.h"

namespace {

// A list of one item per text, each item's data the text in UTF-16LE.
std::vector<BYTE> ListOf(std::initializer_list<std::u16string_view> items) {
    std::vector<BYTE> out;
    auto word = [&](size_t v) {
        out.push_back(static_cast<BYTE>(v & 0xFF));
        out.push_back(static_cast<BYTE>(v >> 8));
    };
    for (std::u16string_view text : items) {
        // The size word counts its own two bytes as well as the text: u"one" gives 2 + 2 * 3 = 8.
        word(2 + 2 * text.size());
        for (char16_t c : text)
            word(c);
    }
    // A size of zero ends the list, so ListOf({}) is two zero bytes and not an empty vector.
    word(0);
    return out;
}

// The result points into the vector's own storage, so the vector must outlive it and must not grow
// meanwhile; a temporary would leave it dangling.
LPCITEMIDLIST AsList(const std::vector<BYTE>& bytes) { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }

CString PathOf(LPCITEMIDLIST list) {
    TCHAR path[MAX_PATH];
    return SHGetPathFromIDList(list, path) ? CString(path) : CString();
}

// Overwrites the four bytes from offset at, which must lie wholly inside data, since nothing
// checks it here. Going through memcpy allows offsets that are not multiples of four.
void PutWord(std::vector<BYTE>& data, size_t at, DWORD value) {
    std::memcpy(data.data() + at, &value, sizeof value);
}
DWORD WordAt(const std::vector<BYTE>& data, size_t at) {
    DWORD value;
    std::memcpy(&value, data.data() + at, sizeof value);
    return value;
}

TEST(ItemIDList, CountsMeasuresAndCopiesLists) {
    const std::vector<BYTE> three = ListOf({u"Storage", u"Music", u"a.mp3"});
    LPCITEMIDLIST list = AsList(three);
    EXPECT_EQ(CItemIDList::GetCount(list), 3);
    EXPECT_EQ(CItemIDList::GetSize(list), (2u + 14) + (2 + 10) + (2 + 10) + 2);
    EXPECT_EQ(CItemIDList::GetSize(list), three.size());

    CItemIDList held(list);
    ASSERT_NE(held.m_pidl, nullptr);
    // Different addresses with equal bytes, the closing zero word included, show a deep copy and
    // not a shared pointer.
    EXPECT_NE(static_cast<const void*>(held.m_pidl), static_cast<const void*>(list));
    EXPECT_EQ(std::memcmp(held.m_pidl, list, three.size()), 0);
    EXPECT_EQ(PathOf(held.m_pidl), CString(u"\\Storage\\Music\\a.mp3"));

    const std::vector<BYTE> empty = ListOf({});
    EXPECT_EQ(CItemIDList::GetCount(AsList(empty)), 0);
    EXPECT_EQ(CItemIDList::GetSize(AsList(empty)), 2u);
    EXPECT_EQ(CItemIDList::GetCount(nullptr), 0);
    EXPECT_EQ(CItemIDList::GetSize(nullptr), 0u);
    EXPECT_EQ(CItemIDList::Duplicate(nullptr), nullptr);
    EXPECT_EQ(CItemIDList(nullptr).m_pidl, nullptr);

    // Free has to leave null behind, because the second call meets the same object again.
    held.Free();
    EXPECT_EQ(held.m_pidl, nullptr);
    held.Free();
}

TEST(ItemIDList, CopiesOneItemOnlyWhenItExists) {
    const std::vector<BYTE> three = ListOf({u"one", u"two", u"three"}), empty = ListOf({});
    struct Case {
        LPCITEMIDLIST list;
        // Zero-based, so 2 is the last of three items, while 3 and -1 lie just outside either end.
        int n;
        const char16_t* path; // null: no item
    } cases[] = {{AsList(three), 0, u"\\one"}, {AsList(three), 2, u"\\three"}, {AsList(three), 3, nullptr},
                 {AsList(three), -1, nullptr}, {AsList(empty), 0, nullptr},    {nullptr, 0, nullptr}};
    for (const Case& c : cases) {
        LPITEMIDLIST item = CItemIDList::CopyItem(c.list, c.n);
        CItemIDList holder(c.list);
        // The caller must delete what GetItem returns, even when there is no such item: the
        // absence shows only in a null m_pidl.
        std::unique_ptr<CItemIDList> got(holder.GetItem(c.n));
        ASSERT_NE(got, nullptr);
        if (!c.path) {
            EXPECT_EQ(item, nullptr) << c.n;
            EXPECT_EQ(got->m_pidl, nullptr) << c.n;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.n;
        EXPECT_EQ(CItemIDList::GetCount(item), 1);
        EXPECT_EQ(PathOf(item), CString(c.path));
        EXPECT_EQ(CItemIDList::GetSize(got->m_pidl), CItemIDList::GetSize(item));
        // CopyItem returns a bare list, so it is handed to an object that releases it.
        CItemIDList owner;
        owner.m_pidl = item;
    }
}

TEST(ItemIDList, AllocatesZeroFilledBlocks) {
    CItemIDList block;
    block.m_pidl = CItemIDList::Alloc(64);
    ASSERT_NE(block.m_pidl, nullptr);
    const auto* bytes = reinterpret_cast<const BYTE*>(block.m_pidl);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

// Files copied from a folder, in the layout of a newer system (files' list
// offset in the fifth word) and rewritten to an older one's (fourth word),
// with the other layout's word pointing at the folder's list.
struct Pasted {
    std::vector<BYTE> newer, older;
    Pasted() {
        newer = platform::shell::ShellIdListArray(u"\\My Documents",
                                                  {u"\\My Documents\\a.torrent", u"\\My Documents\\b.opml"});
        older = newer;
        // Both values come from newer, which stays unchanged, so the two writes swap the words
        // without a temporary.
        PutWord(older, 12, WordAt(newer, 16));
        PutWord(older, 16, WordAt(newer, 12));
    }
};

TEST(ItemIDList, ReadsPastedFilesInTheLayoutOfTheSystemVersion) {
    Pasted pasted;
    const std::vector<CString> files = {u"\\My Documents\\a.torrent", u"\\My Documents\\b.opml"};
    const std::vector<CString> folder = {u"\\My Documents"};
    struct Case {
        const std::vector<BYTE>& data;
        // Versions 4 and 5 are the two sides of the switch between layouts; a block read by the
        // wrong rule yields the folder's path rather than nothing.
        DWORD osMajor;
        const std::vector<CString>& expected;
    } cases[] = {{pasted.newer, 5, files}, {pasted.newer, 6, files},  {pasted.older, 4, files},
                 {pasted.older, 3, files}, {pasted.newer, 4, folder}, {pasted.older, 5, folder}};
    for (const Case& c : cases)
        EXPECT_EQ(CItemIDList::GetPastedPaths(c.data.data(), c.data.size(), c.osMajor), c.expected)
            << c.osMajor;

    // Through the clipboard, as a paste meets it.
    UINT format = RegisterClipboardFormat(CFSTR_SHELLIDLIST);
    ASSERT_NE(format, 0u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HLOCAL block = LocalAlloc(LMEM_FIXED, pasted.newer.size());
    std::memcpy(block, pasted.newer.data(), pasted.newer.size());
    // On success the clipboard owns the block, so the test does not free it, and data below is
    // valid only until EmptyClipboard.
    ASSERT_NE(SetClipboardData(format, block), nullptr);
    const auto* data = static_cast<const BYTE*>(GetClipboardData(format));
    EXPECT_EQ(CItemIDList::GetPastedPaths(data, pasted.newer.size(), 5), files);
    EmptyClipboard();
    CloseClipboard();
}

TEST(ItemIDList, RefusesMalformedPastes) {
    Pasted pasted;
    const DWORD filesAt = WordAt(pasted.newer, 16);
    auto with = [&](size_t at, DWORD value) {
        std::vector<BYTE> data = pasted.newer;
        PutWord(data, at, value);
        return data;
    };
    std::vector<BYTE> truncated(pasted.newer.begin(), pasted.newer.end() - 2);
    // Eighteen bytes stop halfway through the fifth word, bytes 16 to 19, so the files' offset
    // cannot be read whole.
    std::vector<BYTE> header(pasted.newer.begin(), pasted.newer.begin() + 18);
    std::vector<BYTE> badItem = pasted.newer;
    // An item size of 1 is less than the two bytes its own size word takes.
    badItem[filesAt] = 1;
    badItem[filesAt + 1] = 0;
    // 0xFFFFFFF0 is so near the 32-bit limit that adding 16 wraps to 0, which would defeat a check
    // on the sum. An offset of size - 1 leaves one byte, too few for a size word.
    const std::vector<BYTE> cases[] = {truncated, header, badItem, with(16, 0xFFFFFFF0u),
                                       with(16, static_cast<DWORD>(pasted.newer.size() - 1))};
    for (const std::vector<BYTE>& data : cases)
        EXPECT_TRUE(CItemIDList::GetPastedPaths(data.data(), data.size(), 5).empty()) << data.size();
    EXPECT_TRUE(CItemIDList::GetPastedPaths(nullptr, 0, 5).empty());
}

} // namespace
