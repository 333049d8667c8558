/*
 * Receives on the user-interface thread what worker threads post and what a second start of the
 * program sends. WM_LOG_LINE and WM_IMPORT_SEARCH_RESULT carry a text copy in lParam that the
 * receiver owns: TakeTextParam must claim it once, in the handler or in OnDestroy. Both exit
 * commands save the downloads before the window closes.
 */
#include "app/MainFrame.h"

#include "app/BrisvaneApp.h"
#include "app/PrivateMessages.h"
#include "downloads/Downloads.h"
#include "platform/shell/menu_bar.h"
#include "res/resource.h"
#include "rss/RSSManager.h"

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_COPYDATA()
ON_WM_DESTROY()
ON_COMMAND(ID_APP_EXIT, &CMainFrame::OnExit)
ON_COMMAND(IDOK, &CMainFrame::OnExit)
ON_MESSAGE(WM_LOG_LINE, &CMainFrame::OnLogLine)
ON_MESSAGE(WM_QUEUE_DUE_FEEDS, &CMainFrame::OnQueueDueFeeds)
ON_MESSAGE(WM_IMPORT_SEARCH_RESULT, &CMainFrame::OnImportSearchResult)
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // A second registration in the same process fails and changes nothing.
    WNDCLASS wc;
    wc.lpfnWndProc = &AfxWndProc;
    wc.hInstance = cs.hInstance;
    // HandOverToRunningInstance finds the first instance by this class name, so the two must stay
    // the same.
    wc.lpszClassName = u"AfxBrisvane";
    RegisterClass(&wc);
    cs.lpszClass = u"AfxBrisvane";
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT create) {
    if (CFrameWnd::OnCreate(create) == -1)
        return -1;
    SHMENUBARINFO bar;
    bar.hwndParent = m_hWnd;
    bar.nToolBarId = IDR_MAINFRAME;
    bar.hInstRes = theApp.m_hInstance;
    // Returning -1 makes the window's creation fail, and with it LoadFrame and start-up.
    return SHCreateMenuBar(&bar) ? 0 : -1;
}

BOOL CMainFrame::OnCopyData(CWnd*, COPYDATASTRUCT* data) {
    // The text's own terminating null may be missing: only what the size
    // covers is read.
    const auto* text = static_cast<const TCHAR*>(data->lpData);
    // Bytes to UTF-16 units: "abc" with its null arrives as 8 bytes, so 4 units, and the loop
    // below cuts them to 3.
    int length = text ? static_cast<int>(data->cbData / sizeof(TCHAR)) : 0;
    while (length > 0 && text[length - 1] == 0)
        --length;
    CString commandLine(text, length);
    if (!commandLine.IsEmpty())
        theApp.OpenCommandLineFile(commandLine);
    return TRUE;
}

void CMainFrame::OnDestroy() {
    // Texts posted while the window closes would never be read: their
    // copies are freed here.
    MSG msg;
    // Lists the messages that carry a text; another one posted with TextParam has to be added or
    // its copies leak here.
    for (UINT carrier : {WM_LOG_LINE, WM_IMPORT_SEARCH_RESULT})
        while (PeekMessage(&msg, m_hWnd, carrier, carrier, PM_REMOVE))
            TakeTextParam(msg.lParam);
    CFrameWnd::OnDestroy();
}

void CMainFrame::OnExit() {
    {
        CWaitCursor wait;
        Downloads.SaveChanged(TRUE);
    }
    SendMessage(WM_CLOSE);
}

LRESULT CMainFrame::OnLogLine(WPARAM, LPARAM lParam) {
    // The text goes unused, but taking it is what frees the copy.
    TakeTextParam(lParam);
    return 0;
}

LRESULT CMainFrame::OnQueueDueFeeds(WPARAM, LPARAM) {
    RSSManager.QueueDueSites();
    return 0;
}

LRESULT CMainFrame::OnImportSearchResult(WPARAM, LPARAM lParam) {
    RSSManager.OpenXmlFile(TakeTextParam(lParam), TRUE);
    return 0;
}
