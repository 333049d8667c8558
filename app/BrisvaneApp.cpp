#include "app/BrisvaneApp.h"

#include <vector>

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/Options.h"
#include "bittorrent/BTClients.h"
#include "bittorrent/BTTrackerRequest.h"
#include "downloads/DATransfers.h"
#include "downloads/DownloadGroups.h"
#include "downloads/Downloads.h"
#include "net/Network.h"
#include "net/Transfers.h"
#include "platform/core/process.h"
#include "platform/core/tchar.h"
#include "platform/core/thread.h"
#include "platform/fs/module.h"
#include "platform/gui/gdi.h"
#include "platform/gui/version_info.h"
#include "platform/net/afx_socket.h"
#include "platform/shell/com.h"
#include "platform/shell/shell_ui.h"
#include "res/resource.h"
#include "rss/RSSManager.h"
#include "ui/CoolInterface.h"
#include "ui/ShellIcons.h"

BEGIN_MESSAGE_MAP(CBrisvaneApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CBrisvaneApp::OnAppAbout)
END_MESSAGE_MAP()

CBrisvaneApp::CBrisvaneApp() = default;

CBrisvaneApp::~CBrisvaneApp() = default;

namespace {

// How long shut-down lets the worker threads end by themselves (the "stopped"
// announces), and then how long it waits for those asked to stop.
constexpr DWORD kThreadGraceMs = 5000;
constexpr DWORD kThreadStopMs = 5000;

// The overlapped window's styles and the class library's add-to-title flag.
constexpr DWORD kFrameStyle = 0x00CF8000;

} // namespace

BOOL CBrisvaneApp::InitInstance() {
    HDC screen = GetDC(nullptr);
    m_nLogPixelsX = GetDeviceCaps(screen, LOGPIXELSX);
    m_nLogPixelsY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    SetRegistryKey(u"Corvessa");
    Options.Load();
    ShellIcons.Load();
    CoolInterface.BuildFonts();

    CMainFrame* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, kFrameStyle))
        return FALSE;
    m_hMainWnd = frame->m_hWnd;

    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKET_FAILED);
        return FALSE;
    }
    SHInitExtraControls();
    CoInitializeEx(nullptr, 0);
    LoadVersionInfo();

    Downloads.LoadAll();
    RSSManager.LoadState();
    // Only now that the saved downloads and feeds are in: a torrent that is
    // already a download is found as such, and a channel list joins the
    // saved tree instead of being overwritten by it.
    CString commandLine = GetCommandLineText();
    if (!commandLine.IsEmpty())
        OpenCommandLineFile(commandLine);

    if (m_nLogPixelsX > 96) {
        SHSipPreference(frame->m_hWnd, SIP_UP);
        SHSipPreference(frame->m_hWnd, SIP_DOWN);
    }
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    if (m_bExitRequested)
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT);
    return TRUE;
}

void CBrisvaneApp::OpenCommandLineFile(LPCTSTR commandLine) {
    CString path = CommandLinePath(commandLine);
    if (IsTorrentPath(path))
        Downloads.AddTorrentFile(path);
    else
        RSSManager.OpenXmlFile(path, FALSE);
}

void CBrisvaneApp::OnAppAbout() {
    CAboutDlg dialog;
    dialog.DoModal();
}

void CBrisvaneApp::RequestExit() {
    // The flag is set before the handle is read, while InitInstance stores the handle before it
    // reads the flag. In either order one side sees the other's write, so a request is not lost;
    // both may post the command.
    m_bExitRequested = true;
    if (HWND main = m_hMainWnd)
        PostMessage(main, WM_COMMAND, ID_APP_EXIT, 0);
}

int CBrisvaneApp::ExitInstance() {
    {
        CWaitCursor wait;
        Network.Disconnect();
        Transfers.StopThread();
        // With no thread serving them, the peer connections close while the
        // transfers and downloads they use are still there.
        BTClients.Clear();
        RSSManager.m_pNewsSite->Open(FALSE);
        if (RSSManager.m_bSiteOpen && RSSManager.m_pCurrentSite)
            RSSManager.m_pCurrentSite->Open(FALSE);
        RSSManager.m_pGuideSite->Open(FALSE);
        Downloads.PauseAll();
        // The body transfers have stored their last blocks before the
        // received counts are saved.
        DATransfers.Shutdown();
        Downloads.SaveChanged(TRUE);
        // The Transfers thread saves the groups after each pass; what changed
        // after its last one is saved here.
        DownloadGroups.SaveGroups(FALSE);
        Options.Save();
        RSSManager.StopRequests();
        RSSManager.SaveState();
        // Running announces (the paused torrents' "stopped" ones among them)
        // are given their time, then cancelled.
        CBTTrackerRequest::ShutdownRequests();
    }
    // Nothing may run against the global objects once they are destroyed.
    if (platform::JoinAllThreads(kThreadGraceMs) > 0) {
        platform::RequestStopAllThreads();
        platform::JoinAllThreads(kThreadStopMs);
    }
    // Everything is on file; with no thread left to reach them, the downloads
    // go before the objects they use.
    if (platform::JoinAllThreads(0) == 0)
        Downloads.DeleteAll();
    return CWinApp::ExitInstance();
}

void CBrisvaneApp::LoadVersionInfo() {
    m_strVersion = GetVersionString(u"FileVersion");
    m_strBuild = GetVersionString(u"PrivateBuild");
    SplitVersion(m_strVersion, m_nVersion);
    ReadOSVersion();
    RegisterShellFileTypes();
}

CString CBrisvaneApp::GetVersionString(LPCTSTR name) const {
    TCHAR module[MAX_PATH] = {};
    GetModuleFileName(nullptr, module, MAX_PATH);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(module, &handle);
    if (!size)
        return CString();
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfo(module, handle, size, block.data()))
        return CString();
    CString path;
    path.Format(u"\\StringFileInfo\\040904e4\\%s", name);
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValue(block.data(), path, &value, &length) || !value)
        return CString();
    // The value lies inside block, so its text must be in a CString before block is freed.
    return CString(static_cast<LPCTSTR>(value));
}

void CBrisvaneApp::ReadOSVersion() {
    OSVERSIONINFO info;
    if (!GetVersionEx(&info))
        return;
    m_nOSMajor = info.dwMajorVersion;
    m_nOSMinor = info.dwMinorVersion;
}

CString CBrisvaneApp::GetCommandLineText() const { return CString(GetCommandLine()); }

// Missing parts are not written, so the array has to start zeroed, as m_nVersion does: "1.5" sets
// only numbers[0] and numbers[1]. A fifth part is ignored.
void SplitVersion(const CString& text, WORD numbers[4]) {
    int start = 0;
    for (int part = 0; part < 4; ++part) {
        int dot = text.Find(u'.', start);
        CString number = dot < 0 ? text.Mid(start) : text.Mid(start, dot - start);
        numbers[part] = static_cast<WORD>(_ttoi(number));
        if (dot < 0)
            break;
        start = dot + 1;
    }
}

CString CommandLinePath(const CString& commandLine) {
    // For "\a.torrent" in its quotes, 12 characters, 11 remain here; the last quote is at 10, and
    // Left(10) gives \a.torrent.
    CString path = commandLine.Mid(1);
    return path.Left(path.ReverseFind(u'"'));
}

bool IsTorrentPath(const CString& path) { return path.Find(u".torrent") >= 0; }
