// Feedback calls that have nothing to do on the desktop: the beep (the
// desktop has no system sound to play) and synthetic key events (the device
// sends a silent key to stay awake; the desktop's screen saver is not ours
// to hold off).
#pragma once

#include "platform/core/types.h"

constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD KEYEVENTF_SILENT = 0x0004;

inline BOOL MessageBeep(UINT /*type*/) { return TRUE; }
inline void keybd_event(BYTE /*key*/, BYTE /*scan*/, DWORD /*flags*/, ULONG_PTR /*extra*/) {}
