// One window skin of a skin file: the picture from which a window's frame is
// cut, the rectangles of the frame's parts in that picture, the base views it
// dresses and the look of its caption. Filled from a "VSkin" element; the
// skin (CSkin) owns it.
#pragma once

#include "app/XMLElement.h"
#include "platform/gui/afx_gdi.h"

class CFrameSkin {
public:
    // The frame's parts, in slot order.
    enum Part {
        TopLeft,
        Top,
        TopTab,
        TopRight,
        TopLeftIA,
        TopIA,
        TopRightIA,
        LeftTop,
        Left,
        LeftBottom,
        RightTop,
        Right,
        RightBottom,
        BottomLeft,
        Bottom,
        BottomTab,
        BottomRight,
        PartCount
    };
    enum CaptionAlign { AlignLeft, AlignCenter, AlignRight };

    CFrameSkin();
    ~CFrameSkin();
    CFrameSkin(const CFrameSkin&) = delete;
    CFrameSkin& operator=(const CFrameSkin&) = delete;

    // Reads the element's children in document order; pictures named by a
    // path are found in the base folder (which ends in a backslash). FALSE
    // when the window skin has no picture: a missing or unreadable picture,
    // or an "image" that names none, makes the whole window skin fail.
    BOOL Parse(const CXMLElement* pBase, const CString& strPath);

    // The part's slot for its name (without regard to case); -1 for none.
    static int PartFromName(const CString& strName);
    // Reads "RRGGBB" into the colour; any other text leaves it alone.
    static BOOL ParseColour(const CString& strValue, COLORREF& crColour);

    BOOL m_bPart[PartCount] = {};
    CRect m_rcPart[PartCount]; // pixels of the picture
    CString m_sBaseViews;      // each base view between two bars: "|CMainWnd|"
    CBitmap m_bmSkin;          // the picture

    BOOL m_bCaption = FALSE; // a caption rectangle was given
    CString m_sCaption;
    BOOL m_bCaptionCaps = FALSE;
    CRect m_rcCaption;
    CFont m_fnCaption; // none unless the caption names a face
    COLORREF m_crCaptionText = RGB(255, 255, 255);
    COLORREF m_crCaptionInactive = RGB(128, 128, 128);
    COLORREF m_crCaptionShadow = CLR_INVALID;  // none
    COLORREF m_crCaptionOutline = CLR_INVALID; // none
    int m_nCaptionAlign = AlignLeft;

private:
    void ParseParts(const CXMLElement* pParts);
    void ParseCaption(const CXMLElement* pCaption);
    void ParseCaptionFont(const CXMLElement* pCaption);
    BOOL ParseImage(const CXMLElement* pImage, const CString& strPath);
};
