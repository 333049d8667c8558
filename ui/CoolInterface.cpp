/*
 * Fills the shared set of interface fonts and colours, and supplies the colour mixing and screen
 * scaling they are computed with. Construction sets the colours alone; the fonts have no handles
 * until BuildFonts runs, which reads the options and the application's screen resolution. Both
 * build steps can be repeated after a change of settings.
 */
#include "ui/CoolInterface.h"

#include <cstdlib>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "platform/core/scan.h"
#include "platform/core/tchar.h"

CCoolInterface::CCoolInterface() { BuildColours(); }

CCoolInterface::~CCoolInterface() = default;

void CCoolInterface::BuildFonts(LPCTSTR pszFace, int nSize) {
    const CString face = pszFace ? CString(pszFace) : Options.General.dwFontName.Get();
    if (nSize == 0)
        nSize = static_cast<int>(Options.General.dwFontSize);
    const int dpi = theApp.m_nLogPixelsY;
    // The platform's heights: negative for a character height, so a size
    // in pixels becomes a negative height and a negative size a cell height.
    const LONG height = -ScaleToScreen(nSize, dpi);
    // At 144 dots per inch a size of 12 gives height -18, and the 2 scales to 3, so the small
    // fonts get -15, a smaller character height.
    const LONG small = height + ScaleToScreen(2, dpi);

    struct Style {
        LONG height;
        LONG weight;
        BYTE italic;
        BYTE underline;
    };
    // The rows follow the order of m_pFonts, since the loop below pairs them by index; reordering
    // one list alone would swap fonts.
    const Style styles[9] = {
        {height, FW_NORMAL, 0, 0},   {height, FW_BOLD, 0, 0},   {height, FW_NORMAL, 0, 1},
        {height - 2, FW_BOLD, 0, 0}, {height, FW_NORMAL, 1, 0}, {small, FW_NORMAL, 0, 0},
        {small, FW_BOLD, 0, 0},      {small, FW_NORMAL, 0, 1},  {small, FW_NORMAL, 1, 0},
    };
    LOGFONT lf;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = Options.General.bClearType ? CLEARTYPE_QUALITY : DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    // Copies at most LF_FACESIZE - 1 characters and a terminator, so a longer face name is cut.
    lstrcpyn(lf.lfFaceName, face, LF_FACESIZE);
    for (int i = 0; i < 9; ++i) {
        lf.lfHeight = styles[i].height;
        lf.lfWeight = styles[i].weight;
        lf.lfItalic = styles[i].italic;
        lf.lfUnderline = styles[i].underline;
        m_pFonts[i]->DeleteObject();
        m_pFonts[i]->CreateFontIndirect(&lf);
    }
}

// Running this again also resets the colours a skin may set, so a skin's values have to be applied
// afterwards.
void CCoolInterface::BuildColours() {
    m_crNatural = GetSysColor(COLOR_WINDOW);
    m_crHtml = RGB(255, 255, 255);
    m_crSplitter = RGB(100, 100, 100);
    m_crMicon = RGB(50, 50, 50);
    m_crSysGreen = RGB(205, 248, 24);
    m_crSysBlue = RGB(88, 206, 242);
    m_crSysRed = RGB(252, 128, 0);
    m_crText = GetSysColor(COLOR_WINDOWTEXT);
    m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
    m_crHiText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crSelection = BlendColour(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW), 178);
    m_crShadow = BlendColour(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_BTNSHADOW), 200);
    m_crMenuText = GetSysColor(COLOR_MENUTEXT);
    m_crGrayText = GetSysColor(COLOR_GRAYTEXT);
    m_crTipText = RGB(100, 100, 255);
}

// The CFont objects themselves stay, so pointers to them remain valid and BuildFonts can fill them
// again.
void CCoolInterface::Clear() {
    for (CFont* font : m_pFonts)
        font->DeleteObject();
}

UINT CCoolInterface::NameToID(LPCTSTR pszName) {
    DWORD id = 0;
    // Reading stops at the first non-digit, so "12abc" gives 12; a name of "0" cannot be told from
    // a failure.
    if (_stscanf(pszName, u"%lu", &id) != 1)
        return 0;
    return id;
}

COLORREF BlendColour(COLORREF a, COLORREF b, int alpha) {
    // Alpha must be 0 to 255. Each term is truncated separately, so a result can be one low: 100
    // mixed with 100 at 178 is 30 + 69 = 99.
    auto mix = [alpha](int x, int y) { return x * (255 - alpha) / 255 + y * alpha / 255; };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
               mix(GetBValue(a), GetBValue(b)));
}

COLORREF CalcBackColour() { return BlendColour(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOW), 200); }

int ScaleToScreen(int value, int dpi) {
    // Adding 48, half of 96, rounds the division. Working on the magnitude keeps signs symmetric:
    // at 144, 3 gives 5 and -3 gives -5.
    int magnitude = (std::abs(value) * dpi + 48) / 96;
    return value < 0 ? -magnitude : magnitude;
}
