// The URL cache on a fresh device.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/core/environment.h"
#include "platform/fs/path.h"
#include "platform/net/url_cache.h"
#include "tests/support/temp_device.h"

namespace {

// Follows cache entries from creation through lookup, holding, replacement and eviction to a
// restart. Each test has a device of its own, so no entry reaches another test. Commit runs the
// steps in the order the cache needs: create a file name, write the file, commit it under the URL.
// Info and several tests put records into the one m_buffer, so each lookup may overwrite the last,
// and a text needed later has to be copied first.
class UrlCache : public ::testing::Test {
protected:
    // Creates, fills and commits an entry; returns its file's device path.
    std::u16string Commit(const std::u16string& url, const std::string& content) {
        TCHAR file[MAX_PATH];
        EXPECT_TRUE(CreateUrlCacheEntry(url.c_str(), 0, u"png", file, 0));
        // The cache gives a device path, which must be mapped before the host can open it. The
        // temporary stream closes at the end of the statement, so the content is written out
        // before the commit looks at the file.
        std::ofstream(*platform::fs::ToHostPath(file), std::ios::binary) << content;
        FILETIME never{};
        EXPECT_TRUE(CommitUrlCacheEntry(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0,
                                        u"png", nullptr));
        return file;
    }

    // The record of an entry, in a buffer of the size the feed view uses.
    bool Info(const std::u16string& url, INTERNET_CACHE_ENTRY_INFO*& info) {
        // Set anew for each call, because the call may change it.
        DWORD size = sizeof m_buffer;
        info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFO*>(m_buffer);
        return GetUrlCacheEntryInfo(url.c_str(), info, &size);
    }

    static std::string Read(LPCTSTR devicePath) {
        std::ifstream in(*platform::fs::ToHostPath(devicePath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempDevice m_device;
    // Aligned for the record, since the bytes are used as one through a cast.
    alignas(INTERNET_CACHE_ENTRY_INFO) char m_buffer[1024];
};

TEST_F(UrlCache, AnEntryIsFoundByItsUrlWithItsFile) {
    const std::u16string url = u"http://example.com/img/logo.png?s=1";
    std::u16string file = Commit(url, "PNG data");
    INTERNET_CACHE_ENTRY_INFO* info;
    ASSERT_TRUE(Info(url, info));
    EXPECT_EQ(std::u16string(info->lpszSourceUrlName), url);
    EXPECT_EQ(std::u16string(info->lpszLocalFileName), file);
    // An rfind from position 0 that returns 0 means the path begins with this folder.
    EXPECT_EQ(std::u16string(info->lpszLocalFileName).rfind(u"\\Windows\\Temporary Internet Files\\", 0), 0u);
    EXPECT_EQ(info->dwSizeLow, 8u);
    EXPECT_EQ(std::u16string(info->lpszFileExtension), u"png");
    EXPECT_EQ(Read(info->lpszLocalFileName), "PNG data");

    EXPECT_FALSE(Info(u"http://example.com/other.png", info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Too small for even the fixed part of the record. The call fails and writes back the size it
    // needs, which is more than the structure alone because the texts need room too.
    DWORD size = 16;
    EXPECT_FALSE(GetUrlCacheEntryInfo(url.c_str(), info, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(size, sizeof(INTERNET_CACHE_ENTRY_INFO));
}

TEST_F(UrlCache, AHeldEntryIsDeletedWhenItsLastHolderLetsGo) {
    const std::u16string url = u"http://example.com/a.png";
    Commit(url, "first");
    DWORD size = sizeof m_buffer;
    auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFO*>(m_buffer);
    // Takes a hold on the entry, which the UnlockUrlCacheEntryFile below gives back.
    ASSERT_TRUE(RetrieveUrlCacheEntryFile(url.c_str(), info, &size, 0));
    EXPECT_EQ(info->dwUseCount, 1u);
    // Copied out of the buffer, because the Info call further down uses the same one.
    std::u16string file = info->lpszLocalFileName;

    FILETIME never{};
    EXPECT_FALSE(
        CommitUrlCacheEntry(url.c_str(), file.c_str(), never, never, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "a held entry is not replaced";
    // The call reports failure, yet it has an effect: the entry disappears from lookups at once,
    // and its file goes when the last hold is released.
    EXPECT_FALSE(DeleteUrlCacheEntry(url.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Info(url, info)) << "it is no longer found";
    EXPECT_EQ(Read(file.c_str()), "first") << "but its holder still reads it";

    ASSERT_TRUE(UnlockUrlCacheEntryFile(url.c_str(), 0));
    EXPECT_FALSE(std::filesystem::exists(*platform::fs::ToHostPath(file)));
    // The first unlock finished the deletion, so there is no entry left to unlock.
    EXPECT_FALSE(UnlockUrlCacheEntryFile(url.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(UrlCache, ACommitReplacesTheUrlsEntryAndCopiesFilesFromElsewhere) {
    const std::u16string url = u"http://example.com/b.gif";
    std::u16string first = Commit(url, "old");
    // Written to the root of the device, outside the cache's folder, so the entry must end up with
    // a file of another name.
    std::ofstream(platform::DeviceRootDir() / "mine.gif", std::ios::binary) << "new";
    FILETIME never{};
    ASSERT_TRUE(
        CommitUrlCacheEntry(url.c_str(), u"\\mine.gif", never, never, 0, nullptr, 0, nullptr, nullptr));
    INTERNET_CACHE_ENTRY_INFO* info;
    ASSERT_TRUE(Info(url, info));
    EXPECT_EQ(Read(info->lpszLocalFileName), "new");
    EXPECT_NE(std::u16string(info->lpszLocalFileName), u"\\mine.gif");
    EXPECT_FALSE(std::filesystem::exists(*platform::fs::ToHostPath(first))) << "the old file went";
    EXPECT_FALSE(
        CommitUrlCacheEntry(url.c_str(), u"\\missing.gif", never, never, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(UrlCache, TheCacheStaysWithinItsLimitAndKeepsWhatIsHeld) {
    const std::string megabyte(1 << 20, 'm');
    Commit(u"http://example.com/0", megabyte);
    DWORD size = sizeof m_buffer;
    // The hold is on the oldest entry, the one that eviction by age would take first.
    ASSERT_TRUE(RetrieveUrlCacheEntryFile(u"http://example.com/0",
                                          reinterpret_cast<INTERNET_CACHE_ENTRY_INFO*>(m_buffer), &size, 0));
    for (int i = 1; i <= 12; ++i)
        Commit(u"http://example.com/" + std::u16string(1, u'a' + i), megabyte);
    ULONGLONG total = 0;
    int entries = 0;
    for (int i = 0; i <= 12; ++i) {
        INTERNET_CACHE_ENTRY_INFO* info;
        std::u16string url =
            i == 0 ? u"http://example.com/0" : u"http://example.com/" + std::u16string(1, u'a' + i);
        if (Info(url, info)) {
            total += info->dwSizeLow;
            ++entries;
        }
    }
    EXPECT_LE(total, kUrlCacheLimit);
    // Each entry is exactly 1 MiB, so shifting the limit right by 20 gives the number of entries
    // that fit. Fewer would mean that more was evicted than needed.
    EXPECT_EQ(entries, static_cast<int>(kUrlCacheLimit >> 20));
    INTERNET_CACHE_ENTRY_INFO* info;
    EXPECT_TRUE(Info(u"http://example.com/0", info)) << "the held entry stays";
    EXPECT_TRUE(Info(u"http://example.com/m", info)) << "the newest stays";
    EXPECT_FALSE(Info(u"http://example.com/b", info)) << "the oldest went";
}

TEST_F(UrlCache, EntriesOutliveTheProgram) {
    Commit(u"http://example.com/kept.png", "kept");
    platform::SetDeviceRootDir(m_device.root()); // as a new start on the same device
    INTERNET_CACHE_ENTRY_INFO* info;
    ASSERT_TRUE(Info(u"http://example.com/kept.png", info));
    EXPECT_EQ(Read(info->lpszLocalFileName), "kept");
}

} // namespace
