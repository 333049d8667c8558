/*
 * Exercises the clipboard through its Win32-style calls and its link to a desktop clipboard. A
 * program opens it, optionally empties it, sets or reads data by format, and closes it; text set
 * in between reaches the desktop on closing. The contents are shared by the whole process, so the
 * fixture empties them before and after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/core/localmem.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/item_id_list.h"

namespace {

// Makes a LocalAlloc block with the text and its null. Once SetClipboardData accepts the block the
// clipboard owns it; if the call refuses, the caller must still free it.
HANDLE TextBlock(const std::u16string& text) {
    auto* block = static_cast<TCHAR*>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(TCHAR)));
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(TCHAR));
    return block;
}

std::u16string TextOf(HANDLE data) { return data ? static_cast<const TCHAR*>(data) : u"(none)"; }

// Stands in for the desktop's clipboard. The text is public so that a test can change it as
// another program would and see what was written back; nullopt means there is no text.
class FakeDesktop : public platform::shell::DesktopClipboard {
public:
    std::optional<std::u16string> ReadText() override { return text; }
    void WriteText(const std::u16string& written) override { text = written; }
    std::optional<std::u16string> text;
};

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    // Runs after the test's locals are gone, so a FakeDesktop must be detached before Clear opens
    // the clipboard again.
    void TearDown() override {
        platform::shell::SetDesktopClipboard(nullptr);
        Clear();
    }
    static void Clear() {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
};

} // namespace

TEST_F(Clipboard, FormatsRoundTripInTheOrderSet) {
    UINT idList = RegisterClipboardFormat(CFSTR_SHELLIDLIST);
    // Registered formats take numbers from 0xC000 up, apart from predefined ones such as
    // CF_UNICODETEXT.
    EXPECT_GE(idList, 0xC000u);
    // Names are matched without regard to case, so this gives the existing number and not a new
    // one.
    EXPECT_EQ(RegisterClipboardFormat(u"shell idlist ARRAY"), idList);
    UINT other = RegisterClipboardFormat(u"Other");
    EXPECT_NE(other, idList);
    EXPECT_EQ(RegisterClipboardFormat(u""), 0u);

    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    std::vector<BYTE> files = platform::shell::ShellIdListArray(u"\\Docs", {u"\\Docs\\a.torrent"});
    HANDLE block = LocalAlloc(LMEM_FIXED, files.size());
    std::memcpy(block, files.data(), files.size());
    EXPECT_EQ(SetClipboardData(idList, block), block);
    EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, TextBlock(u"first")));
    EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, TextBlock(u"second"))); // replaces, freeing the first
    EXPECT_FALSE(SetClipboardData(other, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(idList));
    EXPECT_FALSE(IsClipboardFormatAvailable(other));
    EXPECT_EQ(CountClipboardFormats(), 2);

    ASSERT_TRUE(OpenClipboard(nullptr));
    // Passing 0 asks for the first format, and passing a format asks for the one set after it.
    UINT first = EnumClipboardFormats(0);
    EXPECT_EQ(first, idList);
    EXPECT_EQ(EnumClipboardFormats(first), CF_UNICODETEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), 0u);
    // A result of 0 also means failure, so only the last error shows that the list simply ended.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    TCHAR name[1000];
    EXPECT_EQ(GetClipboardFormatName(first, name, 1000), 18);
    EXPECT_EQ(std::u16string(name), u"Shell IDList Array");
    // Room for six units holds "Shell" and the null; the returned 5 leaves the null out.
    EXPECT_EQ(GetClipboardFormatName(first, name, 6), 5);
    EXPECT_EQ(std::u16string(name), u"Shell");
    // A predefined format has no registered name to return.
    EXPECT_EQ(GetClipboardFormatName(CF_UNICODETEXT, name, 1000), 0);

    EXPECT_EQ(std::memcmp(GetClipboardData(idList), files.data(), files.size()), 0);
    EXPECT_EQ(TextOf(GetClipboardData(CF_UNICODETEXT)), u"second");
    EXPECT_EQ(GetClipboardData(other), nullptr);

    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(idList));
}

TEST_F(Clipboard, OneThreadAtATimeAndOnlyWhileOpen) {
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    HANDLE refused = TextBlock(u"kept by the caller");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, refused), nullptr);
    // The refused block did not change hands, so it is freed here.
    LocalFree(refused);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(OpenClipboard(nullptr)); // again on the same thread
    // Runs while the first thread still has the clipboard open. Joining at once keeps the order
    // fixed, so the close below cannot come first.
    std::thread([] {
        EXPECT_FALSE(OpenClipboard(nullptr));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(CloseClipboard());
        EXPECT_FALSE(EmptyClipboard());
    }).join();
    // One close is enough although the same thread opened twice: the next thread can open at once.
    EXPECT_TRUE(CloseClipboard());
    std::thread([] {
        EXPECT_TRUE(OpenClipboard(nullptr));
        EXPECT_TRUE(CloseClipboard());
    }).join();
}

TEST_F(Clipboard, TextIsExchangedWithTheDesktop) {
    FakeDesktop desktop;
    desktop.text = u"from the desktop";
    platform::shell::SetDesktopClipboard(&desktop);
    UINT mine = RegisterClipboardFormat(u"Mine");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(TextOf(GetClipboardData(CF_UNICODETEXT)), u"from the desktop");
    // Set without emptying first, so it is added beside the text taken from the desktop.
    EXPECT_TRUE(SetClipboardData(mine, TextBlock(u"kept")));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(desktop.text, u"from the desktop"); // no text was set

    ASSERT_TRUE(OpenClipboard(nullptr)); // the desktop has not changed: nothing is replaced
    EXPECT_EQ(TextOf(GetClipboardData(mine)), u"kept");
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, TextBlock(u"from the program")));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(desktop.text, u"from the program");

    desktop.text = u"copied on the desktop later";
    // New desktop text is noticed even before the clipboard is opened.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(TextOf(GetClipboardData(CF_UNICODETEXT)), u"copied on the desktop later");
    // Nothing follows the text in the list of formats.
    EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), 0u);
    ASSERT_TRUE(CloseClipboard());
}
