/*
 * Checks that the command line reads back just as it was set, and that the version query reports
 * 5.1 on Windows CE and refuses a wrong structure size or a null pointer.
 */
#include "platform/core/process.h"

#include <gtest/gtest.h>

namespace {

TEST(Process, CommandLineAsTheEntrySetIt) {
    EXPECT_EQ(CString(GetCommandLine()), u"");
    platform::SetCommandLine(u"\"\\My Documents\\a.torrent\"");
    EXPECT_EQ(CString(GetCommandLine()), u"\"\\My Documents\\a.torrent\"");
    // Restores the empty text, which the first check of this test needs if it runs again in the
    // same process.
    platform::SetCommandLine(u"");
}

TEST(Process, SystemVersion) {
    OSVERSIONINFO info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_CE);

    OSVERSIONINFO wrongSize;
    wrongSize.dwOSVersionInfoSize = 12;
    SetLastError(0);
    EXPECT_FALSE(GetVersionEx(&wrongSize));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetVersionEx(nullptr));
}

} // namespace
