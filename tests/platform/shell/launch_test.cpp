// What the shell opens on the desktop, seen through the launch log, and one
// real start of a stand-in xdg-open.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/core/utf8.h"
#include "platform/shell/process.h"
#include "platform/shell/shell_execute.h"
#include "tests/support/temp_device.h"

namespace {

// A missing file gives an empty string, because reading from a stream that failed to open ends at
// once. TakeLog depends on this when nothing was launched.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the missing parent folders first. The stream is a temporary that closes at the end of
// its statement, so the text is on disk before the mode changes and before the caller goes on.
void WriteFile(const std::filesystem::path& path, const std::string& text, bool executable = false) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (executable)
        chmod(path.c_str(), 0755);
}

// Points BRISVANE_LAUNCH_LOG at a file for the length of one test, so that a launch can be checked
// as a line of text. The variable belongs to the whole process, hence the unsetenv in TearDown.
class LaunchLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The log lies beside the device's root and not under it, so it is not one of the device's
        // own files.
        m_log = m_device.root().parent_path() / "launch.log";
        setenv("BRISVANE_LAUNCH_LOG", m_log.c_str(), 1);
    }
    void TearDown() override { unsetenv("BRISVANE_LAUNCH_LOG"); }

    // The lines logged since the last call.
    std::string TakeLog() {
        std::string text = ReadAll(m_log);
        // Removing the file is what limits the next call to new lines. When there is no file,
        // remove only returns false, so a refused launch needs no special case.
        std::filesystem::remove(m_log);
        return text;
    }
    // Takes a relative path with forward slashes. A leading slash would make operator/ drop the
    // root and keep only the argument.
    std::string Host(const std::string& devicePath) const { return (m_device.root() / devicePath).string(); }

    testsupport::TempDevice m_device;
    std::filesystem::path m_log;
};

} // namespace

TEST_F(LaunchLog, ShellExecuteOpensOnlyWhatIsAllowed) {
    WriteFile(m_device.root() / "Docs/song.mp3", "ID3");
    WriteFile(m_device.root() / "Docs/tool.exe", "MZ");
    WriteFile(m_device.root() / "Docs/run.sh", "echo");
    WriteFile(m_device.root() / "Docs/notes.txt", "text", true);
    // The literal is split because a hex escape takes in as many hex digits as follow. Written in
    // one piece, the E of ELF would become part of the \x7f escape.
    WriteFile(m_device.root() / "Docs/movie.avi", "\x7f"
                                                  "ELF....");
    WriteFile(m_device.root() / "Docs/launcher.dat", "[Desktop Entry]\nExec=x");
    std::filesystem::create_directories(m_device.root() / "Brisvane/Data");

    struct Case {
        const char16_t* verb;
        const char16_t* file;
        const char16_t* parameters;
        // This is the whole expected log, with its line break, and also decides the expected
        // return value: an empty line means ShellExecuteEx must return FALSE.
        std::string line; // empty when refused
        // With 0 here the loop does not look at the last error at all.
        DWORD error;
    };
    const Case cases[] = {
        {nullptr, u":MSPIE", u"http://example.com/a b", "xdg-open http://example.com/a%20b\n", 0},
        {nullptr, u":MSPIE", u" HTTPS://example.com/?q=\u00fc&r=1 ",
         "xdg-open HTTPS://example.com/?q=%C3%BC&r=1\n", 0},
        {nullptr, u":mspie", u"ftp://host/file", "xdg-open ftp://host/file\n", 0},
        {nullptr, u":MSPIE", u"http://host/a\nb\"<c>", "xdg-open http://host/a%0Ab%22%3Cc%3E\n", 0},
        {nullptr, u":MSPIE", u"javascript:alert(1)", "", ERROR_ACCESS_DENIED},
        {nullptr, u":MSPIE", u"file:///etc/passwd", "", ERROR_ACCESS_DENIED},
        {nullptr, u":MSPIE", u"www.example.com", "", ERROR_ACCESS_DENIED},
        {nullptr, u":MSPIE", nullptr, "", ERROR_ACCESS_DENIED},
        {nullptr, u":MSINBOX", u"mailto: ?subject=Brisvane v.1(build 2)&body=a:b",
         "xdg-open mailto:?subject=Brisvane%20v.1(build%202)&body=a:b\n", 0},
        {nullptr, u":MSINBOX", u"mailto:me@example.com?subject=x&Attach=/etc/passwd", "",
         ERROR_ACCESS_DENIED},
        {nullptr, u":MSINBOX", u"http://example.com", "", ERROR_ACCESS_DENIED},
        {u"open", u":MSFEXPLORE", u"\\Brisvane\\Data\\", "xdg-open " + Host("Brisvane/Data") + "\n", 0},
        {u"open", u":MSFEXPLORE", u"\\Nothing\\", "", ERROR_PATH_NOT_FOUND},
        {u"open", u"\\Docs\\song.mp3", nullptr, "xdg-open " + Host("Docs/song.mp3") + "\n", 0},
        {nullptr, u"\\docs\\SONG.MP3", nullptr, "xdg-open " + Host("Docs/song.mp3") + "\n", 0},
        {nullptr, u"\\Docs\\tool.exe", nullptr, "", ERROR_ACCESS_DENIED},
        {nullptr, u"\\Docs\\run.sh", nullptr, "", ERROR_ACCESS_DENIED},
        {nullptr, u"\\Docs\\notes.txt", nullptr, "", ERROR_ACCESS_DENIED}, // executable
        {nullptr, u"\\Docs\\movie.avi", nullptr, "", ERROR_ACCESS_DENIED}, // a program inside
        {nullptr, u"\\Docs\\launcher.dat", nullptr, "", ERROR_ACCESS_DENIED},
        {nullptr, u"\\Docs", nullptr, "", ERROR_ACCESS_DENIED}, // a folder is no document
        {nullptr, u"\\Docs\\missing.pdf", nullptr, "", ERROR_FILE_NOT_FOUND},
        {u"print", u"\\Docs\\song.mp3", nullptr, "", ERROR_NO_ASSOCIATION},
        {nullptr, nullptr, nullptr, "", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SHELLEXECUTEINFO info;
        info.lpVerb = c.verb;
        info.lpFile = c.file;
        info.lpParameters = c.parameters;
        info.nShow = 1;
        // Cleared so that an error code left by the previous case cannot satisfy this one's check.
        SetLastError(0);
        BOOL opened = ShellExecuteEx(&info);
        std::string what = c.file ? platform::Utf16ToUtf8(c.file) : "(no file)";
        EXPECT_EQ(opened, c.line.empty() ? FALSE : TRUE) << what;
        // TakeLog has to run in refused cases too: it proves that nothing was logged and leaves no
        // lines behind for the next case.
        EXPECT_EQ(TakeLog(), c.line) << what;
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error) << what;
        }
        EXPECT_EQ(info.hProcess, nullptr);
    }
}

// Makes the same request twice, before and after the page exists, so that the file alone makes the
// difference. The part after # is no part of the file name but must reach the address that is
// opened.
TEST_F(LaunchLog, HelpViewerOpensAnExistingPageOfTheWindowsFolder) {
    PROCESS_INFORMATION process;
    // A value planted to be overwritten: the check for 0 below shows that a failed call clears the
    // structure as well.
    process.dwProcessId = 7;
    EXPECT_FALSE(CreateProcess(u"\\Windows\\PegHelp.exe", u"Brisvane.htm#Main_Contents", nullptr, nullptr,
                               FALSE, 0, nullptr, nullptr, nullptr, &process));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(process.dwProcessId, 0u);
    EXPECT_EQ(TakeLog(), "");

    WriteFile(m_device.root() / "Windows/Brisvane.htm", "<html></html>");
    // The image path is in lower case this time and must still be recognised as the help viewer.
    EXPECT_TRUE(CreateProcess(u"\\windows\\peghelp.exe", u"Brisvane.htm#Main_Contents", nullptr, nullptr,
                              FALSE, 0, nullptr, nullptr, nullptr, &process));
    EXPECT_EQ(TakeLog(), "xdg-open file://" + Host("Windows/Brisvane.htm") + "#Main_Contents\n");

    struct Refused {
        const char16_t* image;
        const char16_t* commandLine;
        DWORD error;
    };
    // The error tells which argument was refused. A wrong or null image gives ERROR_ACCESS_DENIED
    // even with a good page name, while the right image with an unusable page gives
    // ERROR_FILE_NOT_FOUND.
    const Refused refused[] = {
        {u"\\Windows\\cmd.exe", u"Brisvane.htm", ERROR_ACCESS_DENIED},
        {u"/bin/sh", u"-c true", ERROR_ACCESS_DENIED},
        {nullptr, u"Brisvane.htm", ERROR_ACCESS_DENIED},
        {u"\\Windows\\PegHelp.exe", u"..\\Brisvane.htm", ERROR_FILE_NOT_FOUND},
        {u"\\Windows\\PegHelp.exe", u"Brisvane.txt", ERROR_FILE_NOT_FOUND},
        {u"\\Windows\\PegHelp.exe", u"", ERROR_FILE_NOT_FOUND},
    };
    for (const Refused& r : refused) {
        // The last argument is null, so a refusal must also work for a caller that wants no
        // process information.
        EXPECT_FALSE(CreateProcess(r.image, r.commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   nullptr, nullptr));
        EXPECT_EQ(GetLastError(), r.error);
        EXPECT_EQ(TakeLog(), "");
    }
}

TEST(DesktopLaunch, StartsXdgOpenWithTheArgumentAsItStands) {
    testsupport::TempDevice device;
    std::filesystem::path bin = device.root().parent_path() / "bin";
    std::filesystem::path seen = device.root().parent_path() / "seen";
    WriteFile(bin / "xdg-open",
              "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$SEEN.part\" && mv \"$SEEN.part\" \"$SEEN\"\n",
              true);
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    setenv("SEEN", seen.c_str(), 1);

    SHELLEXECUTEINFO info;
    info.lpFile = u":MSPIE";
    // Characters that a shell would act on. Only the blank and the backquotes are expected to be
    // escaped, so the rest must arrive as plain text.
    info.lpParameters = u"http://example.com/a;b$(touch x)`y`";
    EXPECT_TRUE(ShellExecuteEx(&info));

    for (int i = 0; i < 1000 && !std::filesystem::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("PATH", oldPath.c_str(), 1);
    // The leading 1 shows that the address arrived as a single argument and was not split at the
    // semicolon or the blank.
    EXPECT_EQ(ReadAll(seen), "1|http://example.com/a;b$(touch%20x)%60y%60|");
    EXPECT_FALSE(std::filesystem::exists(device.root().parent_path() / "x"));
}
