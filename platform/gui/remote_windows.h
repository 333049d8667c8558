// The top-level windows of the user's other processes on the same device
// root, as far as a second start of the program needs them: FindWindow finds
// the first process's window, WM_COPYDATA reaches it and SetForegroundWindow
// raises it. Internal to the user-interface layer, behind those calls.
//
// The first process of a device root to create a top-level window answers on
// a local socket in the private runtime folder (PrivateRuntimeFolder, only the
// user can enter it); others find it there. A window of another process has a
// handle of its own in the asking process, good for these three calls only.
#pragma once

#include "platform/gui/gui_types.h"

namespace platform::gui {

// After a top-level window was created: starts answering for this process's
// windows, unless another live process already answers for the device root.
void PublishWindows();
// After the process's last top-level window is gone: stops answering (the
// answering thread ends), until a new top-level window publishes again.
void WithdrawWindows();

// A top-level window of the answering process (not this one), or NULL.
HWND FindRemoteWindow(LPCTSTR className, LPCTSTR windowName);
bool IsRemoteWindow(HWND hwnd);
// WM_COPYDATA travels with its data; the answer is the receiver's, or 0 with
// ERROR_TIMEOUT when it does not come within 5 s. Other messages are refused
// (0, ERROR_ACCESS_DENIED).
LRESULT SendToRemoteWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Activates the window in its process and raises that process's display.
BOOL ForegroundRemoteWindow(HWND hwnd);

} // namespace platform::gui
