// Driving the program's modal dialogs from a test: the shared steps and input
// helpers, aimed at the dialog or message box that is active.
#pragma once

#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/window.h"
#include "tests/support/modal_steps.h"

namespace uitest {

using namespace modal;

// The active dialog's control, its text and its check, and a tap on its
// middle; keys and text go to the focus.
inline HWND Control(int id) { return GetDlgItem(GetActiveWindow(), id); }
inline CString ControlText(int id) { return ItemText(GetActiveWindow(), id); }
inline bool IsChecked(int id) { return modal::IsChecked(GetActiveWindow(), id); }
inline void TapControl(int id) { QueueTap(ControlCenter(GetActiveWindow(), id)); }
// The entries of a combo box of the active dialog.
inline std::vector<CString> ListEntries(int id) { return modal::ListEntries(GetActiveWindow(), id); }
// The text of the message box that is up.
inline CString MessageBoxText() { return modal::MessageBoxText(GetActiveWindow()); }

} // namespace uitest
