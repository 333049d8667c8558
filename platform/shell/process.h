// CreateProcess, for the one program the device starts this way: the help
// viewer "\Windows\PegHelp.exe", whose command line names a help page of the
// device's "\Windows" folder and a place in it ("Brisvane.htm#Main_Contents").
// The page opens in the desktop's browser when it exists; every other program
// is refused (ERROR_ACCESS_DENIED), as is a page that is missing
// (ERROR_FILE_NOT_FOUND) or no ".htm"/".html" file of that folder.
#pragma once

#include "platform/core/types.h"

struct STARTUPINFO {
    DWORD cb = sizeof(STARTUPINFO);
};
using LPSTARTUPINFO = STARTUPINFO*;

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// The process information, when given, is cleared: the browser is not a
// process of ours to wait for or close.
BOOL CreateProcess(LPCTSTR imageName, LPCTSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCTSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);
