// The process as the device reports it: its command line and the version of
// the system it runs on.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    TCHAR szCSDVersion[128] = {};
};
using LPOSVERSIONINFO = OSVERSIONINFO*;

constexpr DWORD VER_PLATFORM_WIN32_CE = 3;

// The command-line text after the program's name, as the entry was given it;
// empty until the entry sets it.
LPTSTR GetCommandLine();

// The device's system: Windows CE 5.1, build 14847 (the handheld generation
// the program was made for). FALSE with ERROR_INVALID_PARAMETER when the size
// field is not that of the structure.
BOOL GetVersionEx(LPOSVERSIONINFO info);

namespace platform {

// Sets what GetCommandLine answers; the Linux entry calls it once, before the
// program starts.
void SetCommandLine(const CString& text);

} // namespace platform
