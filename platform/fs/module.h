// The program's own file on the device.
#pragma once

#include "platform/core/types.h"

// "\Program Files\Brisvane\Brisvane.exe" for any module; its folder exists
// under the device root once this has been asked. The text is cut to fit the
// buffer (with its null), which then returns `size` and sets
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, LPTSTR fileName, DWORD size);
