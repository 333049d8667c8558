#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/PrivateMessages.h"
#include "platform/core/utf8.h"
#include "platform/display/test_driver.h"
#include "platform/gui/afx_wnd.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_device.h"
#include "tests/support/worker_thread.h"
#include "ui/Skin.h"

namespace {

using testsupport::LogFile;

// The log's settings, put back after each test, on a fresh device.
class Log : public ::testing::Test {
protected:
    void SetUp() override {
        // The order here must match the std::tie in TearDown(). All four have the same type, so a
        // mix-up would compile and swap settings.
        saved = {Options.General.bDebug, Options.General.bGenerateLog, Options.General.bShowTimeStamp,
                 Options.General.dwMaxLogSize};
        Options.General.bGenerateLog = TRUE;
        Options.General.bShowTimeStamp = FALSE;
    }
    void TearDown() override {
        // The skin is shared by all tests, so a text set by one of them would reword lines in the
        // next.
        Skin.Clear();
        std::tie(Options.General.bDebug, Options.General.bGenerateLog, Options.General.bShowTimeStamp,
                 Options.General.dwMaxLogSize) = saved;
    }

    std::filesystem::path LogPath() const { return device.root() / "Sorrelin.log"; }

    void WriteRawFile(size_t bytes) const {
        // Replaces whatever file was there. The temporary stream closes at the end of the
        // statement, so the bytes are on disk when the next message is logged.
        std::ofstream(LogPath(), std::ios::binary) << std::string(bytes, 'x');
    }

    testsupport::TempDevice device;
    std::tuple<DWORD, DWORD, DWORD, DWORD> saved;
};

std::string Utf8(const std::u16string& s) { return platform::ToUtf8(CString(s)); }

// A window that stands for the main window while it lives.
class MainWindow {
public:
    MainWindow() {
        m_wnd.CreateEx(0, AfxRegisterWndClass(0), u"main", 0, 0, 0, 100, 100, nullptr, nullptr);
        theApp.m_hMainWnd = m_wnd.m_hWnd;
    }
    // The handle is cleared before the window goes, so that no message is posted to a window about
    // to be destroyed.
    ~MainWindow() {
        theApp.m_hMainWnd = nullptr;
        m_wnd.DestroyWindow();
    }
    HWND hwnd() const { return m_wnd.m_hWnd; }

    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        CString line;
    };
    // What was posted to the window so far; the log lines' copies are taken.
    std::vector<Posted> Take() {
        std::vector<Posted> posted;
        MSG msg;
        while (PeekMessage(&msg, hwnd(), WM_LOG_LINE, WM_VIEW_REFRESH, PM_REMOVE))
            posted.push_back({msg.message, msg.wParam, msg.lParam,
                              msg.message == WM_LOG_LINE ? TakeTextParam(msg.lParam) : CString()});
        return posted;
    }

private:
    // Declared before the window so that the display is there first and is taken down last.
    platform::display::TestDriver m_driver;
    CWnd m_wnd;
};

TEST_F(Log, TypesAreFilteredByTheDebugAndLogFlags) {
    struct Case {
        int type;
        DWORD debug, generateLog;
        bool written;
    };
    // Of these types just MSG_DEBUG depends on the debug flag. Without the log flag none reaches
    // the file, not even a debug line with debugging on.
    const Case cases[] = {
        {MSG_INFO, FALSE, TRUE, true},   {MSG_NOTICE, FALSE, TRUE, true}, {MSG_ERROR, FALSE, TRUE, true},
        {MSG_DEBUG, FALSE, TRUE, false}, {MSG_DEBUG, TRUE, TRUE, true},   {MSG_TRACE, FALSE, TRUE, true},
        {MSG_TRACE, TRUE, FALSE, false}, {MSG_INFO, TRUE, FALSE, false},  {MSG_DEBUG, TRUE, FALSE, false},
    };
    for (const Case& c : cases) {
        // The file must be gone before each case, since its mere existence is the test for a
        // written line.
        std::filesystem::remove(LogPath());
        Options.General.bDebug = c.debug;
        Options.General.bGenerateLog = c.generateLog;
        theApp.Message(c.type, u"line of type %i", c.type);
        EXPECT_EQ(std::filesystem::exists(LogPath()), c.written)
            << "type " << c.type << " debug " << c.debug << " log " << c.generateLog;
        if (c.written) {
            // A new file begins with the byte-order mark. The type is turned into one digit, which
            // works for values below ten.
            EXPECT_EQ(LogFile(),
                      u"\uFEFFline of type " + std::u16string(1, char16_t(u'0' + c.type)) + u"\r\n");
        }
    }
}

TEST_F(Log, RecordsAreAppendedWithOrWithoutATimeStamp) {
    theApp.Message(MSG_INFO, u"%s has %I64u bytes", u"file.bin", QWORD(1) << 40);
    Options.General.bShowTimeStamp = TRUE;
    theApp.Message(MSG_NOTICE, u"stamped");
    std::u16string file = LogFile();
    // 35 units: the byte-order mark, 32 characters of text and the line end. The second record
    // starts right after them and has no mark of its own.
    ASSERT_EQ(file.substr(0, 35), u"\uFEFFfile.bin has 1099511627776 bytes\r\n");
    EXPECT_TRUE(std::regex_match(Utf8(file.substr(35)), std::regex(R"(\[\d\d:\d\d:\d\d\] stamped\r\n)")))
        << Utf8(file);
}

TEST_F(Log, TheFileStartsAgainOnceItIsLongerThanItsLimit) {
    Options.General.dwMaxLogSize = 100;
    WriteRawFile(100); // at the limit: kept
    theApp.Message(MSG_INFO, u"kept");
    // The 100 bytes of "x" read back as 50 units of 0x7878. No mark is added, because the file is
    // continued and not begun.
    EXPECT_EQ(LogFile(), std::u16string(50, char16_t(0x7878)) + u"kept\r\n");

    WriteRawFile(101); // past it: a new file with only this line
    theApp.Message(MSG_INFO, u"fresh");
    EXPECT_EQ(LogFile(), u"\uFEFFfresh\r\n");

    Options.General.dwMaxLogSize = 0; // no limit
    WriteRawFile(1000);
    theApp.Message(MSG_INFO, u"more");
    // "more" and its line end are 6 units, so 12 bytes.
    EXPECT_EQ(std::filesystem::file_size(LogPath()), 1000u + 12u);
}

TEST_F(Log, LinesByIdTakeTheStringTableOrTheSkinsRewording) {
    // 7410 is "%s does not seem to be a valid torrent file.", 61714 "Please
    // enter an integer between %1 and %2.", 1 has no text at all.
    struct Case {
        const char* what;
        UINT id;
        const char16_t* skinText; // null: the skin leaves the id alone
        std::u16string line;      // empty: nothing logged
    };
    // A rewording is used when it reads its arguments in the way the built-in text does; otherwise
    // the built-in text stands. "%d files in %s", for instance, would read a text pointer as a
    // number. Where there is no built-in text to compare with, a skin text that reads no arguments
    // is taken as it is.
    const Case cases[] = {
        {"printf text", 7410, nullptr, u"x.torrent does not seem to be a valid torrent file."},
        {"inserts", 61714, nullptr, u"Please enter an integer between 1 and 10."},
        {"an id without text", 1, nullptr, u""},
        {"a fitting rewording", 7410, u"Not a torrent: %s", u"Not a torrent: x.torrent"},
        {"a rewording reading other arguments", 7410, u"%d files in %s",
         u"x.torrent does not seem to be a valid torrent file."},
        {"a rewording with %n", 7410, u"%s%n", u"x.torrent does not seem to be a valid torrent file."},
        {"a rewording with inserts for a printf text", 7410, u"%1 is no torrent",
         u"x.torrent does not seem to be a valid torrent file."},
        {"printf conversions stay as written among inserts", 61714, u"From %1 to %2 (%s)",
         u"From 1 to 10 (%s)"},
        {"an insert without an argument", 61714, u"From %1 to %3",
         u"Please enter an integer between 1 and 10."},
        {"a skin text of an id without a built-in one", 1, u"plain words", u"plain words"},
        {"which may not read arguments", 1, u"%s", u""},
    };
    for (const Case& c : cases) {
        // Neither the file nor a skin text may carry over from the case before.
        std::filesystem::remove(LogPath());
        Skin.Clear();
        if (c.skinText)
            Skin.SetText(c.id, c.skinText);
        // This text has two inserts and so needs two arguments; the other ids get a single file
        // name.
        if (c.id == 61714)
            theApp.Message(MSG_INFO, c.id, u"1", u"10");
        else
            theApp.Message(MSG_INFO, c.id, u"x.torrent");
        // A case whose line is empty still expects a record here, made of the mark and the line
        // end alone.
        EXPECT_EQ(LogFile(), u"\uFEFF" + c.line + u"\r\n") << c.what;
    }

    // The built-in text's own inserts must all be there, or the line is dropped.
    std::filesystem::remove(LogPath());
    Skin.Clear();
    theApp.Message(MSG_INFO, 61714u, u"1");
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(Log, ALongLineIsCutToTheBuffer) {
    std::u16string text(20000, u'a');
    // The pair takes up units 16378 and 16379, so that the limit falls between its halves.
    text[16378] = u'\xD83D'; // a pair across the cut is not halved
    text[16379] = u'\xDE00';
    theApp.Message(MSG_INFO, u"%s", text.c_str());
    std::u16string file = LogFile();
    // The first half of the pair is dropped with the rest, which leaves 16378 letters. The line
    // end is still written after the cut.
    EXPECT_EQ(file, u"\uFEFF" + std::u16string(16378, u'a') + u"\r\n");
}

TEST_F(Log, AFileThatCannotBeOpenedLosesTheLineQuietly) {
    // A folder of the same name makes opening the file fail. The call must return normally and
    // leave the folder in place.
    std::filesystem::create_directory(LogPath());
    theApp.Message(MSG_ERROR, u"lost");
    EXPECT_TRUE(std::filesystem::is_directory(LogPath()));
}

TEST_F(Log, LinesGoToTheMainWindowWhenThereIsOne) {
    // With the file switched off, whatever arrives at the window shows that posting does not
    // depend on that option.
    Options.General.bGenerateLog = FALSE;
    theApp.Message(MSG_ERROR, u"before the window: %s", u"nowhere");
    MainWindow main;
    theApp.Message(MSG_ERROR, u"error %i", 7);
    theApp.Message(MSG_DEBUG, u"dropped");
    theApp.Message(MSG_NOTICE, 7410u, u"y.torrent");
    std::vector<MainWindow::Posted> posted = main.Take();
    // Two of four: the debug line was filtered out, and the line logged before the window existed
    // is not delivered later.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, WM_LOG_LINE);
    EXPECT_EQ(posted[0].wParam, WPARAM(MSG_ERROR));
    EXPECT_EQ(posted[0].line, u"error 7");
    EXPECT_EQ(posted[1].wParam, WPARAM(MSG_NOTICE));
    EXPECT_EQ(posted[1].line, u"y.torrent does not seem to be a valid torrent file.");
    EXPECT_FALSE(std::filesystem::exists(LogPath())); // the file only with "General.bGenerateLog"

    // A window that is gone takes nothing, and the copy is freed (the
    // sanitizer build would report it).
    HWND gone = main.hwnd();
    DestroyWindow(gone);
    // A handle that is not null but no longer names a window, so posting to it fails.
    theApp.m_hMainWnd = gone;
    theApp.Message(MSG_ERROR, u"lost");
}

TEST_F(Log, ViewRefreshesGoToTheMainWindow) {
    theApp.NotifyViews(1, 0); // no window yet: nothing happens
    MainWindow main;
    theApp.NotifyViews(1, 2);
    // The second number is signed and must come through the message as -1.
    theApp.NotifyViews(3, -1);
    std::vector<MainWindow::Posted> posted = main.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, WM_VIEW_REFRESH);
    EXPECT_EQ(posted[0].wParam, 1u);
    EXPECT_EQ(posted[0].lParam, 2);
    EXPECT_EQ(posted[1].wParam, 3u);
    EXPECT_EQ(posted[1].lParam, -1);
}

TEST_F(Log, LinksOpenInTheDesktopBrowser) {
    std::filesystem::path launches = device.root().parent_path() / "launches";
    // While this is set, a launch can be read back from the named file as the command and its
    // argument.
    setenv("BRISVANE_LAUNCH_LOG", launches.c_str(), 1);
    theApp.OpenURL(u"http://brisvane.example/a page?q=1");
    theApp.OpenURL(u"file:///etc/passwd"); // not a web link: refused
    unsetenv("BRISVANE_LAUNCH_LOG");
    std::ifstream in(launches);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The space is escaped, while "?" and "=" keep their meaning in the link. A single line also
    // shows that the file link launched nothing.
    EXPECT_EQ(text, "xdg-open http://brisvane.example/a%20page?q=1\n");
}

TEST_F(Log, LinesFromManyThreadsStayWhole) {
    constexpr int kThreads = 8, kLines = 50;
    MainWindow main;
    {
        // Leaving this block destroys the thread objects, and the checks below count on every line
        // having been written by then.
        std::vector<std::unique_ptr<testsupport::WorkerThread>> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.push_back(std::make_unique<testsupport::WorkerThread>([t] {
                // t is captured by copy, as the loop outside changes it while the threads are
                // running.
                for (int i = 0; i < kLines; ++i)
                    theApp.Message(MSG_INFO, u"thread %i line %i of a longer record", t, i);
                return 0u;
            }));
    }
    std::u16string file = LogFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[0], u'\uFEFF');
    std::regex record(R"(thread \d line \d+ of a longer record)");
    int count = 0;
    // Skips the byte-order mark, which must stand just once, at the start, although eight threads
    // may race to create the file.
    size_t start = 1;
    // Cuts the file at each line end and steps over its two units. Two records mixed together
    // would fail the pattern.
    for (size_t end; (end = file.find(u"\r\n", start)) != std::u16string::npos; start = end + 2, ++count)
        EXPECT_TRUE(std::regex_match(Utf8(file.substr(start, end - start)), record));
    EXPECT_EQ(count, kThreads * kLines);
    // Nothing may follow the last line end, so no partial record was left behind. With the count
    // above, the file holds exactly 8 * 50 = 400 whole lines.
    EXPECT_EQ(start, file.size());
    EXPECT_EQ(main.Take().size(), size_t(kThreads * kLines)); // and each copy is taken once
}

} // namespace
