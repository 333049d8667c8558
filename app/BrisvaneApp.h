// The application object: version and screen data that every part of the
// program reads, and the log that every part writes to, from any thread.
#pragma once

#include <atomic>
#include <span>

#include "platform/core/cstring.h"
#include "platform/core/format.h"
#include "platform/core/sync.h"
#include "platform/core/types.h"
#include "platform/gui/afx_app.h"

// Log line types. Debug lines are made only with "General.bDebug" set, trace
// lines only with "General.bGenerateLog" set; the others always.
constexpr int MSG_INFO = 0;
constexpr int MSG_NOTICE = 1;
constexpr int MSG_ERROR = 2;
constexpr int MSG_DEBUG = 3;
constexpr int MSG_TRACE = 4;

class CBrisvaneApp : public CWinApp {
public:
    CBrisvaneApp();
    ~CBrisvaneApp() override;

    CString m_strVersion; // "FileVersion" of the version block, e.g. "2.2.0.1"
    WORD m_nVersion[4] = {};
    CString m_strBuild; // "PrivateBuild" of the version block
    DWORD m_nOSMajor = 0;
    DWORD m_nOSMinor = 0;
    // The screen's dots per inch; the design value until start-up reads them.
    int m_nLogPixelsX = 96;
    int m_nLogPixelsY = 96;
    CCriticalSection m_csLog; // guards the log file

    // Start-up on the user-interface thread: the screen, the settings, the
    // icons and fonts, the main window, sockets, COM, the version data, the
    // saved downloads and feeds, then the file named on the command line.
    BOOL InitInstance() override;
    // Shut-down after the main window has closed: stops the network and the
    // transfers, closes the open feed sites, pauses and saves the downloads,
    // saves the settings and the feeds, then lets the worker threads end and
    // asks those that do not to stop. Harmless after the frame's Exit did
    // most of it.
    int ExitInstance() override;
    // Opens the file a command line names (one quoted path): a torrent
    // becomes a download, anything else goes to the feed manager.
    void OpenCommandLineFile(LPCTSTR commandLine);
    // Asks for the Exit command, as the user would give it, from any thread;
    // before the main window exists, start-up gives it once the window does.
    void RequestExit();
    // The main window's handle, for posts from any thread; null until the
    // main window exists. A handle of a window that is gone reaches nothing.
    std::atomic<HWND> m_hMainWnd{nullptr};
    std::atomic<bool> m_bExitRequested{false};

    // The version and build texts and numbers, the system version, and the
    // file types.
    void LoadVersionInfo();
    // A text of the version block's string table "040904e4"; empty when the
    // block or the value is missing.
    CString GetVersionString(LPCTSTR name) const;
    // The system's major and minor version numbers.
    void ReadOSVersion();
    // Associates ".torrent" and ".opml" files with the program under the
    // classes root, unless they already are; FALSE when nothing was written.
    BOOL RegisterShellFileTypes();
    // The process's command-line text.
    CString GetCommandLineText() const;

    // A log line from the string table's text for the id, as the skin may
    // re-word it. A text with "%1" takes the arguments as numbered inserts,
    // any other is a printf format.
    template <typename... Args> void Message(int type, UINT id, const Args&... args) {
        const platform::FormatArg list[] = {platform::FormatArg(args)..., platform::FormatArg(0)};
        MessageArgs(type, id, std::span<const platform::FormatArg>(list, sizeof...(Args)));
    }
    // A log line from a printf format.
    template <typename... Args> void Message(int type, LPCTSTR format, const Args&... args) {
        const platform::FormatArg list[] = {platform::FormatArg(args)..., platform::FormatArg(0)};
        MessageArgs(type, format, std::span<const platform::FormatArg>(list, sizeof...(Args)));
    }

    // Posts the line to the main window (WM_LOG_LINE), when there is one.
    void PostLogLine(int type, const CString& text);
    // Asks the views to repaint or refresh (WM_VIEW_REFRESH to the main
    // window, when there is one).
    void NotifyViews(WPARAM wParam, LPARAM lParam);
    // Opens the link in the desktop's browser.
    void OpenURL(CString url);

    // Appends one record to the log file "\Sorrelin.log"; called with m_csLog held.
    void WriteLogFile(LPCTSTR text);

protected:
    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

private:
    void MessageArgs(int type, UINT id, std::span<const platform::FormatArg> args);
    void MessageArgs(int type, LPCTSTR format, std::span<const platform::FormatArg> args);
    void Emit(int type, const CString& line);
};

extern CBrisvaneApp theApp;

// The program's entry: the single-instance guard, then start-up, the message
// loop and shut-down. -1 when the start failed or a running instance took it
// over; the message loop's exit code otherwise.
int BrisvaneWinMain(HINSTANCE instance, HINSTANCE previous, LPTSTR commandLine, int show);

// Reads up to four dot-separated numbers of a version text ("2.2.0.1") into
// the numbers, each cut to 16 bits; missing parts leave 0.
void SplitVersion(const CString& text, WORD numbers[4]);

// The path inside a command line in the form the shell association writes,
// one path in double quotes: the first character dropped and the text cut
// before its last double quote. Empty for a text without one.
CString CommandLinePath(const CString& commandLine);
// A command-line path names a torrent when it holds ".torrent" anywhere,
// folder names included; anything else is a feed or channel list.
bool IsTorrentPath(const CString& path);
