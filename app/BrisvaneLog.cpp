// What every thread asks of the application: log lines by string id or by
// format, filtered by type, posted to the main window and written to the log
// file "\Sorrelin.log" (UTF-16 little-endian after a byte-order mark); view
// refreshes; links opened in the desktop's browser.
#include <bit>
#include <optional>
#include <vector>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/PrivateMessages.h"
#include "platform/core/format_message.h"
#include "platform/core/localmem.h"
#include "platform/core/time.h"
#include "platform/fs/file.h"
#include "platform/shell/shell_execute.h"
#include "ui/Skin.h"

static_assert(std::endian::native == std::endian::little, "log records are written as UTF-16 little-endian");

namespace {

// A line holds at most this many units, its terminating null counted.
constexpr size_t kLineLimit = 16380;
constexpr LPCTSTR kLogFile = u"\\Sorrelin.log";
constexpr TCHAR kByteOrderMark = u'\uFEFF';

bool IsDropped(int type) {
    return (type == MSG_DEBUG && !Options.General.bDebug) ||
           (type == MSG_TRACE && !Options.General.bGenerateLog);
}

bool HasInserts(const CString& text) { return text.Find(u"%1") >= 0; }

CString CutToLimit(std::u16string line) {
    if (line.size() > kLineLimit - 1) {
        line.resize(kLineLimit - 1);
        if ((line.back() & 0xFC00) == 0xD800) // never leave half a surrogate pair
            line.pop_back();
    }
    return CString(std::move(line));
}

// A text with "%1" takes the arguments as numbered inserts; nothing when one
// of its inserts has no argument. Any other text is a printf format.
std::optional<CString> BuildLine(const CString& text, std::span<const platform::FormatArg> args) {
    if (!HasInserts(text))
        return CutToLimit(platform::FormatArgs(text.view(), args));
    LPTSTR buffer = nullptr;
    if (!platform::FormatMessageArgs(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                     text.GetString(), 0, 0, reinterpret_cast<LPTSTR>(&buffer), 0, args))
        return std::nullopt;
    CString line(buffer);
    LocalFree(buffer);
    return line;
}

// A skin's re-wording stands in for the built-in text only when it reads the
// same arguments in the same way.
bool FitsAsRewording(const CString& builtIn, const CString& text) {
    if (HasInserts(builtIn) != HasInserts(text))
        return false;
    return HasInserts(text) || platform::FormatsAreCompatible(builtIn.view(), text.view());
}

} // namespace

void CBrisvaneApp::MessageArgs(int type, UINT id, std::span<const platform::FormatArg> args) {
    if (IsDropped(type))
        return;
    CSingleLock lock(&m_csLog, TRUE);
    CString text, builtIn;
    Skin.LoadString(text, id);
    builtIn.LoadString(id);
    std::optional<CString> line;
    if (text == builtIn || FitsAsRewording(builtIn, text))
        line = BuildLine(text, args);
    if (!line && text != builtIn)
        line = BuildLine(builtIn, args);
    if (line)
        Emit(type, *line);
}

void CBrisvaneApp::MessageArgs(int type, LPCTSTR format, std::span<const platform::FormatArg> args) {
    if (IsDropped(type))
        return;
    CSingleLock lock(&m_csLog, TRUE);
    Emit(type, CutToLimit(platform::FormatArgs(format ? format : u"", args)));
}

void CBrisvaneApp::Emit(int type, const CString& line) {
    PostLogLine(type, line);
    if (Options.General.bGenerateLog)
        WriteLogFile(line);
}

void CBrisvaneApp::PostLogLine(int type, const CString& text) {
    HWND main = m_hMainWnd;
    if (!main)
        return;
    LPARAM line = TextParam(text);
    if (!PostMessage(main, WM_LOG_LINE, static_cast<WPARAM>(type), line))
        TakeTextParam(line); // nobody will: the window is gone
}

void CBrisvaneApp::NotifyViews(WPARAM wParam, LPARAM lParam) {
    if (HWND main = m_hMainWnd)
        PostMessage(main, WM_VIEW_REFRESH, wParam, lParam);
}

void CBrisvaneApp::OpenURL(CString url) {
    SHELLEXECUTEINFO info;
    info.lpFile = u":MSPIE";
    info.lpParameters = url;
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteEx(&info);
}

void CBrisvaneApp::WriteLogFile(LPCTSTR text) {
    bool fresh = false;
    HANDLE file = CreateFile(kLogFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD high = 0;
        DWORD low = GetFileSize(file, &high);
        QWORD size = (QWORD(high) << 32) | low;
        DWORD limit = Options.General.dwMaxLogSize;
        if (limit && size > limit) {
            // Start again: the file can thus pass the limit by its last record.
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
        } else {
            SetFilePointer(file, 0, nullptr, FILE_END);
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        file = CreateFile(kLogFile, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        fresh = true;
    }

    CString record;
    if (Options.General.bShowTimeStamp) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        record.Format(u"[%.2i:%.2i:%.2i] %s\r\n", now.wHour, now.wMinute, now.wSecond, text);
    } else {
        record = CString(text) + u"\r\n";
    }
    std::u16string units;
    if (fresh)
        units += kByteOrderMark;
    units += record.str();
    DWORD written = 0;
    WriteFile(file, units.data(), static_cast<DWORD>(units.size() * sizeof(TCHAR)), &written, nullptr);
    CloseHandle(file);
}
