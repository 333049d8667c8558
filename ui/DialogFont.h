// The option dialogs write every control in the interface's normal font
// (CoolInterface), so that they follow the font settings as the views do.
#pragma once

#include "platform/gui/afx_wnd.h"

// Gives each child of the dialog the normal interface font; nothing while the
// fonts are not built.
void SetInterfaceFonts(CWnd& dialog);
