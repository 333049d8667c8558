// The dialogs write their controls in the interface's fonts (CoolInterface),
// so that they follow the font settings as the views do.
#pragma once

#include <initializer_list>

#include "platform/gui/afx_wnd.h"

class CFont;

// Gives each child of the dialog the normal interface font; nothing while the
// fonts are not built.
void SetInterfaceFonts(CWnd& dialog);
// Gives the font to each of the dialog's controls with these ids that exists;
// nothing while the font is not built.
void SetControlFonts(CWnd& dialog, std::initializer_list<int> ids, CFont& font);
