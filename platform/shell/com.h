// COM start-up for a thread. Nothing of the program needs an apartment, so
// these only answer as the device would.
#pragma once

#include "platform/core/guid.h"
#include "platform/core/types.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD /*flags*/) { return S_OK; }
inline void CoUninitialize() {}
