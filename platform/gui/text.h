// Fonts and text: fonts made from LOGFONT, their metrics, measuring and
// drawing text, DrawText's layout and the list of installed families.
//
// A negative LOGFONT height is the character height (the em) in pixels, a
// positive one the cell height (ascent plus descent); weight, italic and
// underline are honoured, bold and italic made by slanting and emboldening
// when the family has no such face. "Tahoma" and the device's other system
// faces are DejaVu Sans. A character that the face lacks is taken from
// another installed face that has it. ClearType quality draws with subpixel
// coverage, non-antialiased quality with plain pixels, any other with grey
// coverage. Text is laid out character by character (no shaping), so the
// extent of a text is the sum of its characters' advances.
#pragma once

#include "platform/gui/gdi.h"
#include "platform/gui/gui_types.h"

HFONT CreateFontIndirect(const LOGFONT* font);
BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC metrics);
int GetTextFace(HDC hdc, int count, LPTSTR face);
BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR text, int count, LPSIZE size);
// The extent of each prefix of the text in partialExtents (count entries),
// and in fit the number of UTF-16 units whose prefix is no wider than
// maxExtent; a character outside the basic plane counts as two units.
BOOL GetTextExtentExPoint(HDC hdc, LPCTSTR text, int count, int maxExtent, int* fit, int* partialExtents,
                          LPSIZE size);
// ETO_OPAQUE fills the rectangle with the background colour first;
// ETO_CLIPPED keeps the text inside it. dx, when given, is the advance of each
// unit. In opaque background mode the text's cell is filled too.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCTSTR text, UINT count,
                const int* dx);
BOOL TextOut(HDC hdc, int x, int y, LPCTSTR text, int count);
// The DT_ flags of gdi_constants.h. count -1 means up to the terminating
// null. Returns the height of the text (with DT_VCENTER or DT_BOTTOM, the
// offset from the rectangle's top to the text's bottom).
int DrawText(HDC hdc, LPCTSTR text, int count, LPRECT rect, UINT format);

struct ENUMLOGFONT {
    LOGFONT elfLogFont;
    WCHAR elfFullName[64] = {};
    WCHAR elfStyle[32] = {};
};
struct NEWTEXTMETRIC {
    TEXTMETRIC tm;
    DWORD ntmFlags = 0;
    UINT ntmSizeEM = 0;
    UINT ntmCellHeight = 0;
    UINT ntmAvgWidth = 0;
};
// The callback gets an ENUMLOGFONT and a NEWTEXTMETRIC through the pointers
// to their first members; it returns 0 to stop.
using FONTENUMPROC = int (*)(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD type, LPARAM param);
// Without a family, one call per installed family, sorted by name without
// regard to case; with one, one call per style of that family.
int EnumFontFamilies(HDC hdc, LPCTSTR family, FONTENUMPROC proc, LPARAM param);
