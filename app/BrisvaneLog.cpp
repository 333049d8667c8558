// The log: lines by format, filtered by type, written to the
// log file "\Sorrelin.log" (UTF-16 little-endian, after a byte-order mark).
#include <bit>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "platform/core/time.h"
#include "platform/fs/file.h"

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

CString CutToLimit(std::u16string line) {
    if (line.size() > kLineLimit - 1) {
        line.resize(kLineLimit - 1);
        if ((line.back() & 0xFC00) == 0xD800) // never leave half a surrogate pair
            line.pop_back();
    }
    return CString(std::move(line));
}

} // namespace

void CBrisvaneApp::MessageArgs(int type, LPCTSTR format, std::span<const platform::FormatArg> args) {
    if (IsDropped(type))
        return;
    CSingleLock lock(&m_csLog, TRUE);
    Emit(CutToLimit(platform::FormatArgs(format ? format : u"", args)));
}

void CBrisvaneApp::Emit(const CString& line) {
    if (Options.General.bGenerateLog)
        WriteLogFile(line);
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
