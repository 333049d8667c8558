#include "app/BrisvaneApp.h"

#include <vector>

#include "platform/core/process.h"
#include "platform/core/tchar.h"
#include "platform/fs/module.h"
#include "platform/gui/version_info.h"

CBrisvaneApp::CBrisvaneApp() = default;

CBrisvaneApp::~CBrisvaneApp() = default;

void CBrisvaneApp::LoadVersionInfo() {
    m_strVersion = GetVersionString(u"FileVersion");
    m_strBuild = GetVersionString(u"PrivateBuild");
    SplitVersion(m_strVersion, m_nVersion);
    ReadOSVersion();
    RegisterShellFileTypes();
}

CString CBrisvaneApp::GetVersionString(LPCTSTR name) const {
    TCHAR module[MAX_PATH] = {};
    GetModuleFileName(nullptr, module, MAX_PATH);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(module, &handle);
    if (!size)
        return CString();
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfo(module, handle, size, block.data()))
        return CString();
    CString path;
    path.Format(u"\\StringFileInfo\\040904e4\\%s", name);
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValue(block.data(), path, &value, &length) || !value)
        return CString();
    return CString(static_cast<LPCTSTR>(value));
}

void CBrisvaneApp::ReadOSVersion() {
    OSVERSIONINFO info;
    if (!GetVersionEx(&info))
        return;
    m_nOSMajor = info.dwMajorVersion;
    m_nOSMinor = info.dwMinorVersion;
}

CString CBrisvaneApp::GetCommandLineText() const { return CString(GetCommandLine()); }

void SplitVersion(const CString& text, WORD numbers[4]) {
    int start = 0;
    for (int part = 0; part < 4; ++part) {
        int dot = text.Find(u'.', start);
        CString number = dot < 0 ? text.Mid(start) : text.Mid(start, dot - start);
        numbers[part] = static_cast<WORD>(_ttoi(number));
        if (dot < 0)
            break;
        start = dot + 1;
    }
}

CString CommandLinePath(const CString& commandLine) {
    CString path = commandLine.Mid(1);
    return path.Left(path.ReverseFind(u'"'));
}

bool IsTorrentPath(const CString& path) { return path.Find(u".torrent") >= 0; }
