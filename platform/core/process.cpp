#include "platform/core/process.h"

#include <mutex>

namespace {

// Built on first use, so that static objects may ask for it.
struct CommandLine {
    std::mutex lock;
    CString text;
};

CommandLine& TheCommandLine() {
    static CommandLine commandLine;
    return commandLine;
}

} // namespace

LPTSTR GetCommandLine() {
    CommandLine& commandLine = TheCommandLine();
    std::lock_guard guard(commandLine.lock);
    // The text lives as long as the process; callers only read it.
    return const_cast<LPTSTR>(commandLine.text.GetString());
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
    CommandLine& commandLine = TheCommandLine();
    std::lock_guard guard(commandLine.lock);
    commandLine.text = text;
}

} // namespace platform
