#include "app/BrisvaneApp.h"

#include "platform/core/process.h"
#include "platform/core/tchar.h"

CBrisvaneApp::CBrisvaneApp() = default;

CBrisvaneApp::~CBrisvaneApp() = default;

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
