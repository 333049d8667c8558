// Start-up and shut-down of the program in this process: the file named on
// the command line or handed over by a second start, the main window's menu
// bar, and a shut-down that stops and saves everything and may run twice.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/PrivateMessages.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroups.h"
#include "downloads/Downloads.h"
#include "net/Network.h"
#include "net/TransferFile.h"
#include "platform/core/process.h"
#include "platform/display/test_driver.h"
#include "platform/fs/cfile.h"
#include "platform/fs/find.h"
#include "platform/fs/folder.h"
#include "platform/gui/menu.h"
#include "platform/registry/registry.h"
#include "platform/shell/menu_bar.h"
#include "res/resource.h"
#include "rss/RSSManager.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_device.h"

namespace {

std::string BStr(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

class StartUp : public ::testing::Test {
protected:
    ~StartUp() override {
        platform::SetCommandLine(CString());
        Options.General.bGenerateLog = FALSE;
        while (!Downloads.m_pList.IsEmpty())
            delete Downloads.m_pList.RemoveHead();
        DownloadGroups.Clear();
        Network.Disconnect();
        TransferFiles.Close();
    }

    // A torrent of one file, as a device file "\in\movie.torrent"; its
    // tracker refuses at once.
    static CString WriteTorrent() {
        CreateDirectory(u"\\in", nullptr);
        const std::string info = "d" + BStr("length") + "i40000e" + BStr("name") + BStr("movie") +
                                 BStr("piece length") + "i16384e" + BStr("pieces") +
                                 BStr(std::string(60, 'p')) + "e";
        const std::string text =
            "d" + BStr("announce") + BStr("http://127.0.0.1:1/announce") + BStr("info") + info + "e";
        CFile file(u"\\in\\movie.torrent", CFile::modeCreate | CFile::modeWrite);
        file.Write(text.data(), static_cast<UINT>(text.size()));
        file.Close();
        return u"\\in\\movie.torrent";
    }
    static std::string ReadAll(const CString& path) {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
            return {};
        std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
        return bytes;
    }
    static bool Exists(const CString& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

    void Start() {
        ASSERT_TRUE(theApp.InitInstance());
        driver.PumpUntilIdle();
    }
    // The user's Exit, then the shut-down.
    void Exit() {
        PostMessage(theApp.m_hMainWnd, WM_COMMAND, ID_APP_EXIT, 0);
        driver.PumpUntilIdle();
        EXPECT_TRUE(driver.QuitReceived());
        theApp.m_hMainWnd = nullptr;
        theApp.ExitInstance();
    }
    // The download state files the exit left, as device paths.
    static std::vector<CString> StateFiles() {
        std::vector<CString> files;
        const CString folder = Options.Downloads.Temp.Get();
        WIN32_FIND_DATA found;
        HANDLE find = FindFirstFile(folder + u"\\*.vd", &found);
        for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFile(find, &found))
            files.push_back(folder + u"\\" + found.cFileName);
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
        return files;
    }

    testsupport::TempDevice device;
    // Makes the default folders on this device, as the program's settings do
    // when the program starts.
    COptions folders;
    platform::display::TestDriver driver;
};

} // namespace

TEST_F(StartUp, ATorrentOnTheCommandLineThatIsAlreadyADownloadStaysOneAndKeepsItsData) {
    platform::SetCommandLine(u"\"" + WriteTorrent() + u"\"");
    Start();
    ASSERT_EQ(Downloads.GetCount(), 1u);
    Exit();
    const std::vector<CString> saved = StateFiles();
    ASSERT_EQ(saved.size(), 1u);
    const CString data = saved[0].Left(saved[0].GetLength() - 3);

    // Part of the file arrived before the exit.
    const std::string partial(40000, 'd');
    {
        CFile file(data, CFile::modeCreate | CFile::modeWrite);
        file.Write(partial.data(), static_cast<UINT>(partial.size()));
    }

    // The next start names the same torrent: the saved download is found.
    Start();
    EXPECT_EQ(Downloads.GetCount(), 1u);
    EXPECT_EQ(Downloads.m_pList.GetHead()->m_sLocalName, data);
    Exit();
    EXPECT_EQ(StateFiles().size(), 1u);
    EXPECT_EQ(ReadAll(data), partial);
}

TEST_F(StartUp, ShutDownStopsPausesAndSavesEverything) {
    platform::SetCommandLine(u"\"" + WriteTorrent() + u"\"");
    Start();
    ASSERT_EQ(Downloads.GetCount(), 1u);
    EXPECT_TRUE(Downloads.m_pList.GetHead()->IsTrying());
    EXPECT_TRUE(Network.IsEnabled());
    Options.General.bGenerateLog = TRUE;
    testsupport::ClearLog();
    // The frame's Exit saves the downloads, and the shut-down after it does
    // so again with the rest.
    Exit();
    // The network is down before the downloads are paused.
    const std::u16string log = testsupport::LogText();
    const size_t disconnected = log.find(u"Network disconnected.");
    const size_t paused = log.find(u"Pausing download of movie.");
    ASSERT_NE(disconnected, std::u16string::npos);
    ASSERT_NE(paused, std::u16string::npos);
    EXPECT_LT(disconnected, paused);
    EXPECT_FALSE(Network.IsEnabled());
    EXPECT_EQ(Downloads.GetCount(), 0u); // the downloads are gone with the exit
    EXPECT_EQ(StateFiles().size(), 1u);
    EXPECT_TRUE(Exists(RSSManager.m_sStateFile));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Corvessa\\Brisvane\\General", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // The next start finds the download as the exit left it: paused.
    platform::SetCommandLine(CString());
    Start();
    ASSERT_EQ(Downloads.GetCount(), 1u);
    EXPECT_TRUE(Downloads.m_pList.GetHead()->IsPaused());
    Exit();
}

TEST_F(StartUp, AFileHandedOverBySecondStartIsOpened) {
    Start();
    const CString path = WriteTorrent();
    auto handOver = [](const CString& text, DWORD size) {
        COPYDATASTRUCT data;
        data.cbData = size;
        data.lpData = const_cast<TCHAR*>(text.GetString());
        return SendMessage(theApp.m_hMainWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    };
    EXPECT_EQ(handOver(u"", sizeof(TCHAR)), TRUE);
    EXPECT_EQ(Downloads.GetCount(), 0u);
    // The size counts the text and its null; a sender that leaves the null
    // out is read as far as the size goes.
    const CString quoted = u"\"" + path + u"\"";
    EXPECT_EQ(handOver(quoted, static_cast<DWORD>(quoted.GetLength() * sizeof(TCHAR))), TRUE);
    EXPECT_EQ(Downloads.GetCount(), 1u);
    EXPECT_EQ(handOver(quoted, static_cast<DWORD>((quoted.GetLength() + 1) * sizeof(TCHAR))), TRUE);
    EXPECT_EQ(Downloads.GetCount(), 1u);
    Exit();
}

TEST_F(StartUp, TheMainWindowHasTheMenuBarOfItsResources) {
    Start();
    HWND bar = SHFindMenuBar(theApp.m_hMainWnd);
    ASSERT_NE(bar, nullptr);
    HMENU menu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
    ASSERT_NE(menu, nullptr);
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(GetMenuState(popup, ID_APP_ABOUT, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_NE(GetMenuState(popup, ID_APP_EXIT, MF_BYCOMMAND), 0xFFFFFFFFu);
    Exit();
}

TEST_F(StartUp, LinesPostedWhileTheWindowClosesAreTakenWithIt) {
    Start();
    HWND main = theApp.m_hMainWnd;
    theApp.PostLogLine(MSG_NOTICE, u"late line");
    DestroyWindow(main); // before the line is read
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_LOG_LINE, WM_LOG_LINE, PM_REMOVE));
    driver.PumpUntilIdle();
    theApp.m_hMainWnd = nullptr;
    theApp.ExitInstance();
}
