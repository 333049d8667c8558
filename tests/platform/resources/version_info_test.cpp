/*
 * Reads the version resource of the running test program through the version calls. The fixture
 * asks for the block's size, fills a buffer with it, and the tests then query that buffer by path
 * for fixed numbers, strings and binary values. The last test covers another file, a buffer that
 * is too small and a damaged block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fs/module.h"
#include "platform/gui/version_info.h"
#include "tests/support/temp_device.h"

namespace {

class VersionInfo : public ::testing::Test {
protected:
    void SetUp() override {
        GetModuleFileName(nullptr, m_module, MAX_PATH);
        // Starts at 7 so that the check below shows the call really writes 0 to it.
        DWORD handle = 7;
        DWORD size = GetFileVersionInfoSize(m_module, &handle);
        EXPECT_EQ(handle, 0u);
        ASSERT_GT(size, 0u);
        m_block.resize(size);
        ASSERT_TRUE(GetFileVersionInfo(m_module, 0, size, m_block.data()));
    }

    // Returns the string at path, or "(none)" when the query fails. The reported length counts the
    // closing null, so "1400" has length 5 and the last unit is dropped.
    std::u16string Text(const TCHAR* path) {
        LPVOID value = nullptr;
        UINT length = 0;
        if (!VerQueryValue(m_block.data(), path, &value, &length))
            return u"(none)";
        EXPECT_EQ(static_cast<TCHAR*>(value)[length - 1], 0);
        return std::u16string(static_cast<TCHAR*>(value), length - 1);
    }

    testsupport::TempDevice m_device;
    TCHAR m_module[MAX_PATH];
    std::vector<BYTE> m_block;
};

} // namespace

TEST_F(VersionInfo, FixedInfoHoldsTheVersionNumbersAndFlags) {
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(m_block.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    // Copied out because the block is a plain byte buffer, whose contents need not be aligned for
    // the struct.
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00020002u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00030004u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0u);
    EXPECT_EQ(fixed.dwFileFlags, 0x11u);
    EXPECT_EQ(fixed.dwFileOS, VOS_WINCE);
    EXPECT_EQ(fixed.dwFileType, VFT_APP);
}

TEST_F(VersionInfo, StringValuesByPathWithoutRegardToCase) {
    EXPECT_EQ(Text(u"\\StringFileInfo\\040904e4\\FileVersion"), u"2.2.0.1");
    EXPECT_EQ(Text(u"\\stringfileinfo\\040904E4\\PrivateBuild"), u"1400");
    EXPECT_EQ(Text(u"\\StringFileInfo\\040904e4\\Comments"), u"Joined from two");
    EXPECT_EQ(Text(u"\\StringFileInfo\\040904e4\\ProductName"), u"(none)");
    // The strings are stored under 040904e4, so another code page in the path finds nothing.
    EXPECT_EQ(Text(u"\\StringFileInfo\\040904b0\\FileVersion"), u"(none)");
}

TEST_F(VersionInfo, BinaryValuesKeepTheirWordsAndLongs) {
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(m_block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 8u);
    // Words and longs are little-endian: 0x0409 and 0x04E4, the pair that names the string table,
    // and then 0x12345678 as a long.
    const BYTE expected[] = {0x09, 0x04, 0xE4, 0x04, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(std::memcmp(value, expected, 8), 0);
}

TEST_F(VersionInfo, RefusesOtherFilesShortBuffersAndDamagedBlocks) {
    EXPECT_EQ(GetFileVersionInfoSize(u"\\Windows\\other.exe", nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    // One byte short is already too small.
    std::vector<BYTE> small(m_block.size() - 1);
    EXPECT_FALSE(GetFileVersionInfo(m_module, 0, static_cast<DWORD>(small.size()), small.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // A child that claims more room than its parent has is not followed.
    std::vector<BYTE> damaged = m_block;
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(damaged.data(), u"\\StringFileInfo", &value, &length));
    // The value of StringFileInfo starts at its first child, whose first word is its own length.
    // Overwriting it with 0xFFFF makes the child larger than its parent.
    size_t child = static_cast<BYTE*>(value) - damaged.data();
    damaged[child] = 0xFF;
    damaged[child + 1] = 0xFF;
    EXPECT_FALSE(VerQueryValue(damaged.data(), u"\\StringFileInfo\\040904e4\\FileVersion", &value, &length));
    // Both outputs still held the earlier successful result, so the failed query must have reset
    // them.
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(length, 0u);
}
