// The interface's fonts put on a dialog's controls.
#pragma once

#include <initializer_list>

class CFont;
class CWnd;

// Sets the font on each of the dialog's controls with these ids that exists;
// nothing while the font is not built.
void SetControlFonts(CWnd& dialog, std::initializer_list<int> ids, CFont& font);
