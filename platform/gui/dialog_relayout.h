// Laying a live dialog out again from another template: the dialog relayout
// of the device's class library, for dialogs that have a portrait and a
// landscape twin.
#pragma once

#include "platform/gui/gui_types.h"

namespace DRA {

// Each control of the template takes its place, size, visibility and tab
// order from it; a control is found by its id (the IDC_STATIC ones in their
// order), and statics and group boxes also take its text, since the twins
// may word their labels differently. Controls the template lacks are hidden.
// Up-downs sit on their buddies again. FALSE when there is no such template.
BOOL RelayoutDialog(HINSTANCE instance, HWND dialog, LPCTSTR templateName);

enum DisplayMode { Landscape = -1, Square = 0, Portrait = 1 };
// The screen's orientation now.
DisplayMode GetDisplayMode();

} // namespace DRA
