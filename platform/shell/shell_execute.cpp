/*
 * Opens a URL, a mail, a folder or a document in the desktop's programs, chosen by the file name
 * of the request. ShellExecuteEx checks the request and hands the parameters or the file to one
 * opener, which either refuses with the last error set or passes a string to OpenOnDesktop. URLs
 * and mails go out as percent-encoded UTF-8, folders and documents as resolved host paths. No
 * state is kept between calls.
 */
#include "platform/shell/shell_execute.h"

#include <sys/stat.h>

#include "platform/core/cstring.h"
#include "platform/core/utf8.h"
#include "platform/fs/path.h"
#include "platform/shell/launch.h"
#include "platform/shell/program_files.h"

namespace {

using platform::shell::kUriDelimiters;
using platform::shell::OpenOnDesktop;
using platform::shell::PercentEncode;

BOOL Refuse(DWORD error) {
    SetLastError(error);
    return FALSE;
}

CString Trimmed(LPCTSTR text) {
    CString value(text);
    value.Trim();
    return value;
}

// The scheme of a URI in lower case, empty when there is none.
CString SchemeOf(const CString& uri) {
    int colon = uri.Find(u':');
    if (colon <= 0)
        return CString();
    CString scheme = uri.Left(colon);
    scheme.MakeLower();
    return scheme.SpanIncluding(u"abcdefghijklmnopqrstuvwxyz0123456789+-.") == scheme ? scheme : CString();
}

BOOL OpenUri(const CString& uri) {
    return OpenOnDesktop(PercentEncode(platform::ToUtf8(uri), kUriDelimiters)) ? TRUE : FALSE;
}

BOOL OpenInBrowser(LPCTSTR parameters) {
    CString url = Trimmed(parameters);
    CString scheme = SchemeOf(url);
    if (scheme != u"http" && scheme != u"https" && scheme != u"ftp")
        return Refuse(ERROR_ACCESS_DENIED);
    return OpenUri(url);
}

// A mail to write. Blanks in the addresses are dropped ("mailto: ?subject=..."
// has none). Attachments are refused: a link from a page must not be able to
// attach the user's files to a message.
BOOL OpenInMail(LPCTSTR parameters) {
    CString mail = Trimmed(parameters);
    if (SchemeOf(mail) != u"mailto")
        return Refuse(ERROR_ACCESS_DENIED);
    int query = mail.Find(u'?');
    // Only the part before the '?' loses its blanks; a subject or body after it keeps them.
    CString addresses = query < 0 ? mail : mail.Left(query);
    addresses.Remove(u' ');
    mail = addresses + (query < 0 ? CString() : mail.Mid(query));
    CString lower = mail;
    lower.MakeLower();
    // Stops at the '?' and then at each '&', reading the key up to '=' or the next '&':
    // "?subject=x&attach=y" gives "subject", then "attach", which refuses the mail.
    for (int at = lower.Find(u'?'); at >= 0 && at < lower.GetLength(); at = lower.Find(u'&', at + 1)) {
        CString key = lower.Mid(at + 1).SpanExcluding(u"=&");
        if (key == u"attach" || key == u"attachment")
            return Refuse(ERROR_ACCESS_DENIED);
    }
    return OpenUri(mail);
}

BOOL OpenFolder(LPCTSTR parameters) {
    std::optional<platform::fs::ResolvedPath> folder = platform::fs::ResolvePath(Trimmed(parameters));
    if (!folder || !folder->exists || !folder->isFolder)
        return Refuse(ERROR_PATH_NOT_FOUND);
    return OpenOnDesktop(folder->host.string()) ? TRUE : FALSE;
}

BOOL OpenDocument(LPCTSTR file) {
    std::optional<platform::fs::ResolvedPath> document = platform::fs::ResolvePath(file);
    if (!document || !document->exists)
        return Refuse(ERROR_FILE_NOT_FOUND);
    // Existence is tested first, so a missing file is reported as not found; a folder or a device
    // fails the regular-file test here.
    if (!S_ISREG(document->st.st_mode) || platform::shell::IsProgramFile(document->host, document->name))
        return Refuse(ERROR_ACCESS_DENIED);
    return OpenOnDesktop(document->host.string()) ? TRUE : FALSE;
}

} // namespace

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
    if (!info || !info->lpFile || !*info->lpFile)
        return Refuse(ERROR_INVALID_PARAMETER);
    // Cleared ahead of the verb check, so the later refusals leave it null too.
    info->hProcess = nullptr;
    if (info->lpVerb && *info->lpVerb && CString(info->lpVerb).CompareNoCase(u"open") != 0)
        return Refuse(ERROR_NO_ASSOCIATION);
    CString file(info->lpFile);
    LPCTSTR parameters = info->lpParameters ? info->lpParameters : u"";
    if (file.CompareNoCase(u":MSPIE") == 0)
        return OpenInBrowser(parameters);
    if (file.CompareNoCase(u":MSINBOX") == 0)
        return OpenInMail(parameters);
    if (file.CompareNoCase(u":MSFEXPLORE") == 0)
        return OpenFolder(parameters);
    return OpenDocument(info->lpFile);
}
