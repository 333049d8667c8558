/*
 * Tests how the application reads short texts about itself and its start: version numbers, the
 * quoted path on a command line, and the data of its version block. The first two are tables run
 * through free functions. The others ask a local CBrisvaneApp, with the command line set
 * beforehand through the platform layer.
 */
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "app/BrisvaneApp.h"
#include "platform/core/process.h"
#include "platform/core/utf8.h"
#include "tests/support/temp_device.h"

namespace {

std::string Utf8(const CString& s) { return platform::ToUtf8(s); }

TEST(AppText, VersionNumbers) {
    struct Case {
        const char16_t* text;
        WORD numbers[4];
    };
    // Missing, empty or non-numeric parts count as 0 and a fifth part is dropped. A part is kept
    // in 16 bits, so 70000 becomes 70000 - 65536 = 4464.
    const Case cases[] = {
        {u"2.2.0.1", {2, 2, 0, 1}},   {u"7", {7, 0, 0, 0}},    {u"", {0, 0, 0, 0}},
        {u"1.2.3.4.5", {1, 2, 3, 4}}, {u"3..9", {3, 0, 9, 0}}, {u"70000.1", {4464, 1, 0, 0}},
        {u"1.x.2", {1, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        WORD numbers[4] = {};
        SplitVersion(c.text, numbers);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(numbers[i], c.numbers[i]) << Utf8(CString(c.text)) << " part " << i;
    }
}

TEST(AppText, CommandLinePaths) {
    const std::tuple<const char16_t*, const char16_t*, bool> cases[] = {
        {u"\"\\My Documents\\a.torrent\"", u"\\My Documents\\a.torrent", true},
        {u"\"\\feeds\\news.opml\"", u"\\feeds\\news.opml", false},
        {u"\"\\dir.torrent\\list.xml\"", u"\\dir.torrent\\list.xml", true}, // in a folder name too
        {u"\"\\a\\b.TORRENT\"", u"\\a\\b.TORRENT", false},                  // exact characters only
        {u"\\bare\\path.torrent", u"", false},                              // without quotes: nothing
        {u"\"unclosed", u"", false},
        {u"\"\"", u"", false},
        {u"", u"", false},
    };
    for (auto [commandLine, path, torrent] : cases) {
        EXPECT_EQ(CommandLinePath(commandLine), path) << Utf8(CString(commandLine));
        // Works on the extracted path, so a command line that yields no path is no torrent either.
        EXPECT_EQ(IsTorrentPath(CommandLinePath(commandLine)), torrent) << Utf8(CString(commandLine));
    }
}

TEST(AppText, TheCommandLineAndTheSystemVersion) {
    platform::SetCommandLine(u"\"\\x.torrent\"");
    CBrisvaneApp app;
    EXPECT_EQ(app.GetCommandLineText(), u"\"\\x.torrent\"");
    // The same object must now give the new text, so the command line may not be remembered from
    // the first call.
    platform::SetCommandLine(u"");
    EXPECT_EQ(app.GetCommandLineText(), u"");

    app.ReadOSVersion();
    EXPECT_EQ(app.m_nOSMajor, 5u); // the generation whose File Explorer puts five words before its items
    EXPECT_EQ(app.m_nOSMinor, 1u);
}

TEST(AppText, VersionDataFromTheVersionBlock) {
    testsupport::TempDevice device;
    CBrisvaneApp app;
    app.LoadVersionInfo();
    EXPECT_EQ(app.m_strVersion, u"1.0.0.1");
    EXPECT_EQ(app.m_strBuild, u"101");
    const WORD numbers[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(app.m_nVersion[i], numbers[i]);
    // LoadVersionInfo() is expected to read the system version and to register the file types too,
    // which is why the call below finds nothing left to write.
    EXPECT_EQ(app.m_nOSMajor, 5u);
    EXPECT_FALSE(app.RegisterShellFileTypes()); // already done
    EXPECT_EQ(app.GetVersionString(u"NoSuchValue"), u"");
}

} // namespace
