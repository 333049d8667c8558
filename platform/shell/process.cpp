/*
 * Turns a request to start the help viewer into a file URI for the desktop. CreateProcess checks
 * the program, then the page's name, then the file itself, and only after that hands the URI to
 * OpenOnDesktop, whose result it returns.
 */
#include "platform/shell/process.h"

#include <sys/stat.h>

#include "platform/core/cstring.h"
#include "platform/core/utf8.h"
#include "platform/fs/path.h"
#include "platform/shell/launch.h"

namespace {

constexpr TCHAR kHelpViewer[] = u"\\Windows\\PegHelp.exe";

BOOL Refuse(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Takes a copy, so lowering it for the comparison leaves the caller's spelling alone; "Index.HTM"
// passes.
bool IsHelpPageName(CString name) {
    name.MakeLower();
    return platform::fs::IsValidName(name.view()) && (name.Right(4) == u".htm" || name.Right(5) == u".html");
}

} // namespace

BOOL CreateProcess(LPCTSTR imageName, LPCTSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID, LPCTSTR, LPSTARTUPINFO, LPPROCESS_INFORMATION processInformation) {
    // Done ahead of the checks, so a refused call clears it too.
    if (processInformation)
        *processInformation = PROCESS_INFORMATION();
    if (!imageName || CString(imageName).CompareNoCase(kHelpViewer) != 0)
        return Refuse(ERROR_ACCESS_DENIED);
    CString line(commandLine ? commandLine : u"");
    line.Trim();
    int hash = line.Find(u'#');
    // Without a "#" the whole line is the page and the place stays empty.
    CString page = hash < 0 ? line : line.Left(hash);
    CString place = hash < 0 ? CString() : line.Mid(hash + 1);
    if (!IsHelpPageName(page))
        return Refuse(ERROR_FILE_NOT_FOUND);
    std::optional<platform::fs::ResolvedPath> file = platform::fs::ResolvePath(u"\\Windows\\" + page);
    if (!file || !file->exists || !S_ISREG(file->st.st_mode))
        return Refuse(ERROR_FILE_NOT_FOUND);
    // Only "/" is kept, so a "#" in the host path becomes %23 and cannot start the fragment early.
    std::string uri = "file://" + platform::shell::PercentEncode(file->host.string(), "/");
    if (!place.IsEmpty())
        uri += "#" + platform::shell::PercentEncode(platform::ToUtf8(place), platform::shell::kUriDelimiters);
    return platform::shell::OpenOnDesktop(uri) ? TRUE : FALSE;
}
