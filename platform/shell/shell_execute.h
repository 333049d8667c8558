// ShellExecuteEx: the device's shell opens things in the desktop's programs.
//   ":MSPIE"      the parameters, an http, https or ftp URL, in the browser;
//   ":MSINBOX"    the parameters, a "mailto:" text, in the mail program;
//   ":MSFEXPLORE" the parameters, a folder of the device, in the file manager;
//   a device path a document, in the desktop program for its kind.
// Nothing else is opened: other URL schemes ("javascript:", "file:", ...),
// missing files and programs (executable files, scripts, desktop entries) are
// refused with the last error set, and the call answers FALSE. Texts are made
// valid URIs (percent-encoded) before they leave. See launch.h for how the
// desktop program is started.
#pragma once

#include "platform/gui/gui_types.h"

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

struct SHELLEXECUTEINFO {
    DWORD cbSize = sizeof(SHELLEXECUTEINFO);
    ULONG fMask = 0;
    HWND hwnd = nullptr;
    LPCTSTR lpVerb = nullptr; // none or "open"
    LPCTSTR lpFile = nullptr;
    LPCTSTR lpParameters = nullptr;
    LPCTSTR lpDirectory = nullptr;
    int nShow = 0;
    HINSTANCE hInstApp = nullptr;
    HANDLE hProcess = nullptr; // always NULL: the desktop's programs are not ours to wait for
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;

// FALSE with ERROR_ACCESS_DENIED for what is refused, ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND for a document or folder that is not there,
// ERROR_INVALID_PARAMETER for a missing file name, ERROR_NO_ASSOCIATION for
// a verb other than "open".
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);
