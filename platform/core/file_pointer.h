// The move methods and the failure value of the file-pointer calls, shared by
// the files' SetFilePointer and the HTTP layer's InternetSetFilePointer.
#pragma once

#include "platform/core/types.h"

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
