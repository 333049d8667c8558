// The theme of the whole interface: the nine fonts that the owner-drawn views
// and most dialogs use, built from the font settings and scaled to the
// screen, and the interface colours, taken from the system colours, mixed
// from them or fixed. A skin may replace the seven colours that have a skin
// name. Users select the fonts and read the colours; they never delete them.
#pragma once

#include "platform/gui/afx_gdi.h"

class CCoolInterface {
public:
    CCoolInterface();
    virtual ~CCoolInterface();
    CCoolInterface(const CCoolInterface&) = delete;
    CCoolInterface& operator=(const CCoolInterface&) = delete;

    // Deletes the fonts there are and creates all nine anew. A null face
    // means "General.dwFontName", a size of 0 "General.dwFontSize" (a
    // character height in pixels at 96 dots per inch; a negative size is a
    // cell height).
    void BuildFonts(LPCTSTR pszFace = nullptr, int nSize = 0);
    // Sets every colour from the current system colours and fixed values.
    void BuildColours();
    // Releases the theme's drawing resources (the fonts) until they are
    // built again.
    void Clear();
    // A skin's command name read as an unsigned decimal number; 0 when it
    // does not begin with one.
    static UINT NameToID(LPCTSTR pszName);

    CFont m_fntNormal;
    CFont m_fntBold;
    CFont m_fntUnderline;
    CFont m_fntCaption;
    CFont m_fntItalic;
    CFont m_fntSmall;
    CFont m_fntSmallBold;
    CFont m_fntSmallUnderline;
    CFont m_fntSmallItalic;

    // The colours a skin may set ("natural", "html", "splitter", "micon",
    // "sysgreen", "sysblue", "sysred").
    COLORREF m_crNatural = 0;
    COLORREF m_crHtml = 0;
    COLORREF m_crSplitter = 0;
    COLORREF m_crMicon = 0;
    COLORREF m_crSysGreen = 0;
    COLORREF m_crSysBlue = 0;
    COLORREF m_crSysRed = 0;
    // The colours that follow the system's.
    COLORREF m_crText = 0;
    COLORREF m_crHighlight = 0;
    COLORREF m_crHiText = 0;
    COLORREF m_crSelection = 0;
    COLORREF m_crShadow = 0;
    COLORREF m_crMenuText = 0;
    COLORREF m_crGrayText = 0;
    COLORREF m_crTipText = 0;

private:
    CFont* const m_pFonts[9] = {&m_fntNormal,    &m_fntBold,           &m_fntUnderline,
                                &m_fntCaption,   &m_fntItalic,         &m_fntSmall,
                                &m_fntSmallBold, &m_fntSmallUnderline, &m_fntSmallItalic};
};

extern CCoolInterface CoolInterface;

// Mixes two colours channel by channel: alpha 0 gives a, 255 gives b.
COLORREF BlendColour(COLORREF a, COLORREF b, int alpha);
// The skin's default background colour.
COLORREF CalcBackColour();

// A measure designed at 96 dots per inch on a screen of dpi dots per inch,
// rounded half up, with the sign of the measure.
int ScaleToScreen(int value, int dpi);
