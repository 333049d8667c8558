// The class library's application: the program's one CWinApp object, its main
// window, the last stop of command routing, and the message loop.
//
// The object that is built last is the application (AfxGetApp); when it is
// destroyed, the one built before it is again. The main window pointer is
// cleared when that window's object learns its window is gone, before the
// object deletes itself.
#pragma once

#include "platform/gui/afx_wnd.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    // The class library's own start, before InitInstance; TRUE to go on.
    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    // Runs the message loop until WM_QUIT, then ExitInstance, whose result is
    // the answer.
    virtual int Run();
    // The exit code WM_QUIT carried (0 before the loop ended).
    virtual int ExitInstance();

    // The key under which the class library would keep its own settings;
    // only recorded (the program keeps its settings itself).
    void SetRegistryKey(LPCTSTR key);

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = 0;
    CString m_strAppName;
    CString m_strRegistryKey;

private:
    CWinApp* m_pPrevious;
    int m_nExitCode = 0;
};

CWinApp* AfxGetApp();

// Hands the entry's arguments to the application; FALSE without one.
BOOL AfxWinInit(HINSTANCE instance, HINSTANCE previous, LPTSTR commandLine, int show);
// The counterpart at the end of the entry. Nothing is left to release: the
// windows are gone with the loop and the registry writes itself at exit.
void AfxWinTerm();
