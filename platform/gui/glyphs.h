// The small marks that menus and controls draw: check marks, radio dots and
// arrows, each fitted into a square box. Internal to the user-interface layer.
#pragma once

#include "platform/gui/gui_types.h"

namespace platform::gui {

enum class ArrowDirection { Up, Down, Left, Right };

void DrawCheckMark(HDC hdc, const RECT& box, COLORREF color);
void DrawRadioDot(HDC hdc, const RECT& box, COLORREF color);
// A filled triangle pointing in the direction.
void DrawArrow(HDC hdc, const RECT& box, ArrowDirection direction, COLORREF color);

// The font the platform's own windows write with when nobody gave them one.
HFONT InterfaceFont();

// A new icon of the system's (IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION,
// IDI_ASTERISK, IDI_APPLICATION) at the system's icon size; NULL for other
// ids. LoadIcon keeps the one it makes.
HICON SystemIcon(UINT id);

} // namespace platform::gui
