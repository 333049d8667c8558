/*
 * Runs a top-level frame: it gets a title and a default window class, keeps its pane as large as
 * its client area, and offers commands its own map leaves unhandled to the application. Closing
 * destroys the window, which posts the quit message if this was the main window, and the object
 * then deletes itself. A frame must therefore be made with new and not be used once its window is
 * gone.
 */
#include "platform/gui/afx_frame.h"

#include "platform/gui/afx_menu.h"

const RECT CFrameWnd::rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCTSTR, DWORD exStyle, void*) {
    // Only left is tested. The default rectangle has right and bottom at 0, so subtracting would
    // give no usable size, and CW_USEDEFAULT is passed on instead. A rectangle of 10, 20, 110, 70
    // becomes a size of 100 by 50.
    bool byDefault = rect.left == CW_USEDEFAULT;
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    byDefault ? CW_USEDEFAULT : rect.right - rect.left,
                    byDefault ? CW_USEDEFAULT : rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    nullptr, nullptr);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD style, CWnd* parent, void* context) {
    CString title;
    title.LoadString(nIDResource);
    return Create(nullptr, title, style, rectDefault, parent, nullptr, 0, context);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // A class background may be a system colour index plus one, cast to a brush; the added one
    // keeps 0 free to mean no background.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
    return TRUE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CCmdTarget* app = platform::afx::GetApplicationLink().commands;
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::RecalcLayout(BOOL) {
    CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
    // The pane may not exist yet, as when a size message arrives before it is created.
    if (!pane)
        return;
    RECT client;
    GetClientRect(&client);
    pane->SetWindowPos(nullptr, client.left, client.top, client.right - client.left,
                       client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::OnDestroy() {
    CWnd::OnDestroy();
    // The application's main window takes the message loop with it.
    if (AfxGetMainWnd() == this)
        PostQuitMessage(0);
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
    if (popup && !sysMenu)
        platform::afx::UpdateMenuCommands(this, popup->m_hMenu, m_bAutoMenuEnable);
}

void CFrameWnd::PostNcDestroy() { delete this; }
