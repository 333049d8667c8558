#include "tests/support/log_file.h"

#include <vector>

#include "platform/core/utf8.h"
#include "platform/fs/file.h"
#include "platform/fs/folder.h"

namespace testsupport {
namespace {

constexpr const char16_t* kLogFile = u"\\Sorrelin.log";

} // namespace

std::u16string LogFile() {
    HANDLE file = CreateFile(kLogFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::vector<BYTE> bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    std::u16string units;
    for (size_t i = 0; i + 1 < read; i += 2)
        units += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    return units;
}

std::u16string LogText() {
    std::u16string units = LogFile();
    return units.empty() ? units : units.substr(1);
}

std::string LogTextUtf8() { return platform::Utf16ToUtf8(LogText()); }

bool Logged(std::u16string_view text) { return LogText().find(text) != std::u16string::npos; }

void ClearLog() { DeleteFile(kLogFile); }

} // namespace testsupport
