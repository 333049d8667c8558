// The entry: the single-instance guard, and the program started, asked to
// end by a signal and shut down with its settings saved; the worker threads
// end before shut-down returns.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/BrisvaneApp.h"
#include "platform/core/sync.h"
#include "platform/core/thread.h"
#include "platform/display/test_driver.h"
#include "platform/gui/gdi.h"
#include "platform/gui/window.h"
#include "tests/support/temp_device.h"

// POSIX leaves it to the program to declare this. Program copies it to build the child's
// environment.
extern char** environ;

namespace {

// The first instance, as a second start sees it: the named mutex and a
// window of the class "AfxBrisvane" that records what it is sent.
class FirstInstance {
public:
    // The mutex and class names must be the ones a start looks for, or BrisvaneWinMain() would go
    // on as the first instance. The records are static and outlive each object, so they are
    // cleared here.
    FirstInstance() {
        s_received.clear();
        s_copies = 0;
        m_mutex = CreateMutex(nullptr, FALSE, u"/Program Files/Brisvane/Brisvane.exe");
        WNDCLASS wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = u"AfxBrisvane";
        RegisterClass(&wc);
        m_hwnd = CreateWindowEx(0, u"AfxBrisvane", u"first", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    }
    ~FirstInstance() {
        DestroyWindow(m_hwnd);
        UnregisterClass(u"AfxBrisvane", nullptr);
        CloseHandle(m_mutex);
    }
    HWND hwnd() const { return m_hwnd; }

    // Static because Proc is a plain callback that has no object to write to.
    static inline std::u16string s_received;
    static inline int s_copies = 0;

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_COPYDATA)
            return DefWindowProc(hwnd, message, wParam, lParam);
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        ++s_copies;
        EXPECT_EQ(data->dwData, 0u);
        // cbData counts bytes, so it is halved to get UTF-16 units. A terminator sent along stays
        // in the text.
        s_received.assign(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t));
        return TRUE;
    }

    // Declared first so that the display exists before the constructor's body makes the window and
    // remains until the destructor has removed it.
    platform::display::TestDriver m_driver;
    HANDLE m_mutex = nullptr;
    HWND m_hwnd = nullptr;
};

TEST(Entry, ASecondStartHandsItsCommandLineToTheFirstAndEnds) {
    testsupport::TempDevice device;
    FirstInstance first;
    TCHAR commandLine[] = u"\"\\My Documents\\a.torrent\"";
    // Returning -1 is how a start reports that it gave way to a running instance.
    EXPECT_EQ(BrisvaneWinMain(nullptr, nullptr, commandLine, SW_SHOW), -1);
    EXPECT_EQ(FirstInstance::s_copies, 1);
    // The closing null is part of what is sent, so the receiver can use the data as a terminated
    // string.
    EXPECT_EQ(FirstInstance::s_received, std::u16string(u"\"\\My Documents\\a.torrent\"") + u'\0');
    EXPECT_EQ(GetForegroundWindow(), first.hwnd());

    // Without a command line the first instance is only brought forward.
    TCHAR none[] = u"";
    EXPECT_EQ(BrisvaneWinMain(nullptr, nullptr, none, SW_SHOW), -1);
    EXPECT_EQ(FirstInstance::s_copies, 1);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr); // this start never got as far as a window
}

TEST(Entry, StartUpShowsTheMainWindowThatTheOkButtonCloses) {
    testsupport::TempDevice device;
    platform::display::TestDriver driver;
    ASSERT_TRUE(theApp.InitInstance());
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(theApp.m_nLogPixelsX, GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(theApp.m_strVersion, u"1.0.0.1");
    HWND main = FindWindow(u"AfxBrisvane", nullptr); // what a second start looks for
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(theApp.m_pMainWnd->m_hWnd, main);
    EXPECT_EQ(theApp.m_hMainWnd.load(), main);
    EXPECT_TRUE(IsWindowVisible(main));
    TCHAR title[32] = {};
    GetWindowText(main, title, 32);
    EXPECT_EQ(std::u16string(title), u"Brisvane");

    // The same message a click on OK sends. It is only posted, so nothing happens until the driver
    // pumps the queue.
    PostMessage(main, WM_COMMAND, IDOK, 0);
    driver.PumpUntilIdle();
    EXPECT_TRUE(driver.QuitReceived());
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    // theApp is shared by the tests of this program. Its window handle is cleared by hand so that
    // later log lines are not posted to a window that is gone.
    theApp.m_hMainWnd = nullptr;
}

TEST(Entry, ShutDownWaitsForTheWorkerThreads) {
    testsupport::TempDevice device;
    // Static so that the threads' functions can reach it without a capture, and therefore set back
    // to 0 on each run.
    static std::atomic<int> ended;
    ended = 0;
    // One ends by itself, as an announce does; one only when asked to stop.
    AfxBeginThread(
        [](LPVOID) -> UINT {
            Sleep(200);
            ++ended;
            return 0;
        },
        nullptr);
    AfxBeginThread(
        [](LPVOID) -> UINT {
            // Ends just when a stop is requested, so ExitInstance() must make that request before
            // it waits, or the wait could not succeed.
            while (!platform::StopRequested())
                Sleep(50);
            ++ended;
            return 0;
        },
        nullptr);
    theApp.ExitInstance();
    EXPECT_EQ(ended, 2);
    // A wait of no length gives a running thread no time to finish, so 0 here means that none was
    // left.
    EXPECT_EQ(platform::JoinAllThreads(0), 0u);
}

// The program itself, on a device of its own.
class Program {
public:
    explicit Program(const std::filesystem::path& root, std::string argument = {}) : m_root(root) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string(*e).starts_with("BRISVANE_ROOT=") &&
                !std::string(*e).starts_with("BRISVANE_DISPLAY="))
                env.push_back(*e);
        env.push_back("BRISVANE_ROOT=" + root.string());
        env.push_back("BRISVANE_DISPLAY=headless");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char program[] = BRISVANE_EXECUTABLE;
        char* argv[] = {program, argument.empty() ? nullptr : argument.data(), nullptr};
        EXPECT_EQ(posix_spawn(&m_pid, program, nullptr, nullptr, argv, envp.data()), 0);
    }
    ~Program() {
        if (m_pid > 0)
            Wait();
    }

    // The registry file lies beside the root folder: root "program" gives "program.registry".
    // While it does not exist the text is empty.
    std::string Registry() const {
        std::ifstream in(m_root.string() + ".registry");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Start-up has written the file types by now, which it does after the
    // signals are watched.
    bool WaitUntilStarted() const {
        // At most 400 looks 50 ms apart, about 20 seconds, before the start counts as failed.
        for (int i = 0; i < 400; ++i) {
            if (Registry().find("torrentfile") != std::string::npos)
                return true;
            usleep(50000);
        }
        return false;
    }
    void Signal(int number) const { kill(m_pid, number); }
    int Wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    std::filesystem::path m_root;
    pid_t m_pid = -1;
};

TEST(Entry, ASignalEndsTheProgramThroughItsExitAndTheSettingsAreSaved) {
    testsupport::TempDevice device;
    Program program(device.root() / "program");
    ASSERT_TRUE(program.WaitUntilStarted());
    // The settings must be absent before the signal; otherwise finding them afterwards would not
    // show that the shut-down wrote them.
    EXPECT_EQ(program.Registry().find("Software\\Corvessa\\Brisvane\\General"), std::string::npos);
    program.Signal(SIGTERM);
    int status = program.Wait();
    // A process killed by the signal itself would not count as exited, so this tells an orderly
    // end from the default effect of SIGTERM.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string registry = program.Registry();
    EXPECT_NE(registry.find("[HKEY_CURRENT_USER\\Software\\Corvessa\\Brisvane\\General]"), std::string::npos);
    EXPECT_NE(registry.find("\"strUserAgent\"=sz:\"$\""), std::string::npos);
}

// Two real processes: the second hands the torrent to the first and ends
// with -1; the first makes it a download, which its exit saves.
TEST(Entry, ASecondProgramHandsItsTorrentToTheFirst) {
    testsupport::TempDevice device;
    const std::filesystem::path root = device.root() / "program";
    std::filesystem::create_directories(root / "in");
    {
        const std::string info =
            "d6:lengthi40000e4:name5:movie12:piece lengthi16384e6:pieces60:" + std::string(60, 'p') + "e";
        std::ofstream(root / "in" / "movie.torrent")
            << "d8:announce27:http://127.0.0.1:1/announce4:info" << info << "e";
    }
    Program first(root);
    ASSERT_TRUE(first.WaitUntilStarted());
    Program second(root, "\\in\\movie.torrent");
    int status = second.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);

    first.Signal(SIGTERM);
    status = first.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int saved = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        saved += entry.path().extension() == ".vd";
    EXPECT_EQ(saved, 1);
}

} // namespace
