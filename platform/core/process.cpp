#include "platform/core/process.h"

#include <mutex>

namespace {

std::mutex g_lock;
CString g_commandLine;

} // namespace

LPTSTR GetCommandLine() {
    std::lock_guard guard(g_lock);
    // The text lives as long as the process; callers only read it.
    return const_cast<LPTSTR>(g_commandLine.GetString());
}

BOOL GetVersionEx(LPOSVERSIONINFO info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *info = OSVERSIONINFO{};
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 14847;
    info->dwPlatformId = VER_PLATFORM_WIN32_CE;
    return TRUE;
}

namespace platform {

void SetCommandLine(const CString& text) {
    std::lock_guard guard(g_lock);
    g_commandLine = text;
}

} // namespace platform
