/*
 * Registers the main window's class, saves the downloads before closing on Exit, and takes in
 * posted log lines.
 */
#include "app/MainFrame.h"

#include "app/PrivateMessages.h"
#include "downloads/Downloads.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_COMMAND(ID_APP_EXIT, &CMainFrame::OnExit)
ON_COMMAND(IDOK, &CMainFrame::OnExit)
ON_MESSAGE(WM_LOG_LINE, &CMainFrame::OnLogLine)
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // A second registration in the same process fails and changes nothing.
    WNDCLASS wc;
    wc.lpfnWndProc = &AfxWndProc;
    wc.hInstance = cs.hInstance;
    wc.lpszClassName = u"AfxBrisvane";
    RegisterClass(&wc);
    // Must stay the name that HandOverToRunningInstance passes to FindWindow.
    cs.lpszClass = u"AfxBrisvane";
    return TRUE;
}

void CMainFrame::OnExit() {
    {
        CWaitCursor wait;
        Downloads.SaveChanged(TRUE);
    }
    SendMessage(WM_CLOSE);
}

LRESULT CMainFrame::OnLogLine(WPARAM, LPARAM lParam) {
    // A posted line has to be taken once: here, or in PostLogLine when the post fails.
    TakeLogLine(lParam);
    return 0;
}
