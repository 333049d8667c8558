// The common wait for a worker thread to end: polls it, and when it still runs
// after the wait, asks it to stop (nothing is ever killed) and lets it end by
// itself at its next check.
#pragma once

#include "platform/core/types.h"

// Nothing when thread is null. Otherwise polls the thread every 100 ms, at most
// 100 times; a thread still running is then asked to stop, with the debug line
// "WARNING: Terminating <name> thread." when a name is given, and given 100 ms.
// The handle is set to null.
void CloseThreadWait(HANDLE& thread, LPCTSTR name);

// Waits up to timeoutMs for the thread to end; one still running is then
// asked to stop and left to end by itself. The handle is set to null. TRUE
// when the thread was still running after the wait.
BOOL WaitThenStopThread(HANDLE& thread, DWORD timeoutMs);
