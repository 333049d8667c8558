// The program's entry body: one instance per device. A second start hands its
// command line to the first instance's main window and ends.
#include "app/BrisvaneApp.h"
#include "platform/core/thread.h"
#include "platform/fs/module.h"

namespace {

// Attempts to find the first instance's window, 250 ms apart: about 10 s for
// an instance that is still starting.
constexpr int kFindAttempts = 40;
constexpr DWORD kFindPauseMs = 250;

// TRUE when another instance runs and took the command line over.
bool HandOverToRunningInstance(LPCTSTR commandLine) {
    TCHAR module[MAX_PATH] = {};
    GetModuleFileName(nullptr, module, MAX_PATH);
    CString name(module);
    name.Replace(u'\\', u'/');
    // Never closed: the name exists as long as this process runs, which is
    // what the next start finds.
    static HANDLE mutex = nullptr;
    mutex = CreateMutex(nullptr, FALSE, name);
    if (!mutex || GetLastError() != ERROR_ALREADY_EXISTS)
        return false;

    int priority = GetThreadPriority(GetCurrentThread());
    for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
        if (HWND first = FindWindow(u"AfxBrisvane", nullptr)) {
            CString text(commandLine);
            if (!text.IsEmpty()) {
                COPYDATASTRUCT data;
                data.cbData = static_cast<DWORD>((text.GetLength() + 1) * sizeof(TCHAR));
                data.lpData = const_cast<TCHAR*>(text.GetString());
                SendMessage(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
            }
            SetForegroundWindow(first);
            return true;
        }
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
        Sleep(kFindPauseMs);
        SetThreadPriority(GetCurrentThread(), priority);
    }
    return false;
}

} // namespace

int BrisvaneWinMain(HINSTANCE instance, HINSTANCE previous, LPTSTR commandLine, int show) {
    CWinApp* app = AfxGetApp();
    if (!AfxWinInit(instance, previous, commandLine, show) || !app->InitApplication() ||
        HandOverToRunningInstance(commandLine)) {
        AfxWinTerm();
        return -1;
    }
    int result;
    if (!app->InitInstance()) {
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        result = app->ExitInstance();
    } else {
        result = app->Run();
    }
    AfxWinTerm();
    return result;
}
