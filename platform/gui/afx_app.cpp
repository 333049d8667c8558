/*
 * Keeps the current CWinApp in g_app, with older ones chained through m_pPrevious, and runs the
 * message loop. Construction and destruction call Link after changing g_app, so the main-window
 * callbacks are registered only while an application exists.
 */
#include "platform/gui/afx_app.h"

namespace {

CWinApp* g_app = nullptr; // touched on the user-interface thread only

CWnd* MainWindow() { return g_app ? g_app->m_pMainWnd : nullptr; }

void ForgetWindow(CWnd* wnd) {
    if (g_app && g_app->m_pMainWnd == wnd)
        g_app->m_pMainWnd = nullptr;
}

void Link(CWinApp* app) {
    platform::afx::SetApplicationLink(app ? platform::afx::ApplicationLink{app, &MainWindow, &ForgetWindow}
                                          : platform::afx::ApplicationLink{});
}

} // namespace

// m_pPrevious must take the old g_app before the body replaces it.
CWinApp::CWinApp(LPCTSTR appName) : m_strAppName(appName), m_pPrevious(g_app) {
    g_app = this;
    Link(this);
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = m_pPrevious;
        Link(g_app);
    }
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    MSG msg;
    // GetMessage gives 0 for WM_QUIT and -1 on failure. Both end the loop, but only WM_QUIT
    // supplies an exit code.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (!platform::gui::FilterMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    if (msg.message == WM_QUIT)
        m_nExitCode = static_cast<int>(msg.wParam);
    return ExitInstance();
}

int CWinApp::ExitInstance() { return m_nExitCode; }

void CWinApp::SetRegistryKey(LPCTSTR key) { m_strRegistryKey = key; }

CWinApp* AfxGetApp() { return g_app; }

BOOL AfxWinInit(HINSTANCE instance, HINSTANCE, LPTSTR commandLine, int show) {
    CWinApp* app = AfxGetApp();
    if (!app)
        return FALSE;
    app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine;
    app->m_nCmdShow = show;
    return TRUE;
}

void AfxWinTerm() {}
