/*
 * Reports a fixed device path as the program's own file and creates its folders on the way.
 */
#include "platform/fs/module.h"

#include <algorithm>
#include <string_view>

#include "platform/fs/folder.h"

namespace {
constexpr std::u16string_view kModule = u"\\Program Files\\Brisvane\\Brisvane.exe";
} // namespace

DWORD GetModuleFileName(HMODULE, LPTSTR fileName, DWORD size) {
    // CreateDirectory makes one level, so the parent comes first. Results are ignored because an
    // existing folder also counts as failure.
    CreateDirectory(u"\\Program Files", nullptr);
    CreateDirectory(u"\\Program Files\\Brisvane", nullptr);
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The path has 36 units: size 37 fits it whole, while size 36 copies 35 and returns 36.
    DWORD length = std::min<DWORD>(static_cast<DWORD>(kModule.size()), size - 1);
    std::copy_n(kModule.begin(), length, fileName);
    fileName[length] = 0;
    if (length < kModule.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    // Clears any error left by the CreateDirectory calls.
    SetLastError(ERROR_SUCCESS);
    return length;
}
