// Reading a window skin from its "VSkin" element. Skin files come from
// outside: numbers are bounded before they reach any arithmetic, fonts have
// a sane size, and a picture path stays inside the skin folder.
#include "ui/FrameSkin.h"

#include <algorithm>
#include <cstdlib>

#include "app/BrisvaneApp.h"
#include "app/TextUtils.h"
#include "platform/core/scan.h"
#include "platform/core/tchar.h"
#include "platform/gui/image.h"
#include "platform/gui/resources.h"
#include "ui/CoolInterface.h"

namespace {

const LPCTSTR kPartNames[CFrameSkin::PartCount] = {
    u"TopLeft",     u"Top",        u"TopTab", u"TopRight",   u"TopLeftIA",  u"TopIA",
    u"TopRightIA",  u"LeftTop",    u"Left",   u"LeftBottom", u"RightTop",   u"Right",
    u"RightBottom", u"BottomLeft", u"Bottom", u"BottomTab",  u"BottomRight"};

// Coordinates of a skin picture, and the caption's offsets, lie within this
// range, so that no sum or scaling of them can overflow.
constexpr int kMaxCoordinate = 32767;
// Caption font sizes (pixels or tenths of a point at 96 dots per inch).
constexpr int kMaxFontSize = 1000;
constexpr int kMaxPathLength = 260;

bool InRange(long long v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }

// A "rect" of left, top, width and height, else a "point" of x and y (right
// and bottom 0); a rectangle with no width or height gets one pixel of it.
// FALSE when neither is given whole and within range.
BOOL ReadPosition(const CXMLElement* pElement, CRect& rc) {
    CString strRect = pElement->GetAttributeValue(u"rect");
    if (!strRect.IsEmpty()) {
        int l = 0, t = 0, w = 0, h = 0;
        if (_stscanf(strRect, u"%i,%i,%i,%i", &l, &t, &w, &h) != 4 || !InRange(l) || !InRange(t) ||
            !InRange(w) || !InRange(h))
            return FALSE;
        rc.SetRect(l, t, l + w, t + h);
    } else {
        CString strPoint = pElement->GetAttributeValue(u"point");
        int x = 0, y = 0;
        if (strPoint.IsEmpty() || _stscanf(strPoint, u"%i,%i", &x, &y) != 2 || !InRange(x) || !InRange(y))
            return FALSE;
        rc.SetRect(x, y, 0, 0);
    }
    if (rc.left == rc.right)
        rc.right = rc.left + 1;
    if (rc.top == rc.bottom)
        rc.bottom = rc.top + 1;
    return TRUE;
}

// A path below the skin's folder: components apart by "\" or "/", none
// empty, "." or "..", none with a control character or a drive's colon.
bool IsSafeRelativePath(const CString& strPath) {
    if (strPath.IsEmpty() || strPath.GetLength() > kMaxPathLength)
        return false;
    int start = 0;
    for (int i = 0; i <= strPath.GetLength(); ++i) {
        TCHAR c = i < strPath.GetLength() ? strPath[i] : u'\\';
        if (c == u'\\' || c == u'/') {
            CString part = strPath.Mid(start, i - start);
            if (part.IsEmpty() || part == u"." || part == u"..")
                return false;
            start = i + 1;
        } else if (c < 0x20 || c == 0x7F || c == u':') {
            return false;
        }
    }
    return true;
}

bool IsDecimal(const CString& text) {
    if (text.IsEmpty())
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

int HexValue(TCHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

CFrameSkin::CFrameSkin() = default;

CFrameSkin::~CFrameSkin() = default;

int CFrameSkin::PartFromName(const CString& strName) {
    for (int i = 0; i < PartCount; ++i)
        if (strName.CompareNoCase(kPartNames[i]) == 0)
            return i;
    return -1;
}

BOOL CFrameSkin::ParseColour(const CString& strValue, COLORREF& crColour) {
    if (strValue.GetLength() != 6)
        return FALSE;
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        int high = HexValue(strValue[2 * i]), low = HexValue(strValue[2 * i + 1]);
        if (high < 0 || low < 0)
            return FALSE;
        channel[i] = high * 16 + low;
    }
    crColour = RGB(channel[0], channel[1], channel[2]);
    return TRUE;
}

BOOL CFrameSkin::Parse(const CXMLElement* pBase, const CString& strPath) {
    for (POSITION pos = pBase->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* pElement = pBase->m_pChildren.GetNext(pos);
        if (CXMLNode::IsNamed(pElement, u"base")) {
            CString strView = pElement->GetAttributeValue(u"view");
            if (!strView.IsEmpty())
                m_sBaseViews += u"|" + strView + u"|";
        } else if (CXMLNode::IsNamed(pElement, u"parts")) {
            ParseParts(pElement);
        } else if (CXMLNode::IsNamed(pElement, u"caption")) {
            ParseCaption(pElement);
        } else if (CXMLNode::IsNamed(pElement, u"image")) {
            if (!ParseImage(pElement, strPath))
                return FALSE;
        }
    }
    return m_bmSkin.GetSafeHandle() != nullptr;
}

void CFrameSkin::ParseParts(const CXMLElement* pParts) {
    for (POSITION pos = pParts->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* pPart = pParts->m_pChildren.GetNext(pos);
        CRect rc;
        if (!CXMLNode::IsNamed(pPart, u"part") || !ReadPosition(pPart, rc))
            continue;
        int nPart = PartFromName(pPart->GetAttributeValue(u"name"));
        if (nPart < 0)
            continue;
        m_bPart[nPart] = TRUE;
        m_rcPart[nPart] = rc;
    }
}

void CFrameSkin::ParseCaption(const CXMLElement* pCaption) {
    if (ReadPosition(pCaption, m_rcCaption))
        m_bCaption = TRUE;
    if (!pCaption->GetAttributeValue(u"fontFace").IsEmpty())
        ParseCaptionFont(pCaption);
    ParseColour(pCaption->GetAttributeValue(u"color"), m_crCaptionText);
    ParseColour(pCaption->GetAttributeValue(u"DimColor"), m_crCaptionInactive);
    ParseColour(pCaption->GetAttributeValue(u"shadow"), m_crCaptionShadow);
    ParseColour(pCaption->GetAttributeValue(u"outline"), m_crCaptionOutline);
    m_bCaptionCaps = !pCaption->GetAttributeValue(u"caps").IsEmpty();
    CString strAlign = pCaption->GetAttributeValue(u"align");
    if (strAlign.CompareNoCase(u"center") == 0)
        m_nCaptionAlign = AlignCenter;
    else if (strAlign.CompareNoCase(u"right") == 0)
        m_nCaptionAlign = AlignRight;
    else
        m_nCaptionAlign = AlignLeft;
}

void CFrameSkin::ParseCaptionFont(const CXMLElement* pCaption) {
    CString strSize = pCaption->GetAttributeValue(u"fontSize");
    int nSize = -11;
    if (_stscanf(strSize, u"%d", &nSize) != 1)
        nSize = -11;
    nSize = std::clamp(nSize, -kMaxFontSize, kMaxFontSize);
    const int dpi = theApp.m_nLogPixelsY;

    CString strWeight = pCaption->GetAttributeValue(u"fontWeight");
    int nWeight = FW_BOLD;
    if (strWeight.CompareNoCase(u"bold") == 0)
        nWeight = FW_SEMIBOLD;
    else if (strWeight.CompareNoCase(u"normal") == 0)
        nWeight = FW_NORMAL;
    else if (_stscanf(strWeight, u"%d", &nWeight) != 1)
        nWeight = FW_BOLD;

    LOGFONT lf;
    // A size in points (tenths of a point) becomes pixels at the screen's
    // dots per inch, which scales it once; a size in pixels is scaled here.
    if (FindNoCase(strSize, u"pt"))
        lf.lfHeight = -std::abs(nSize * dpi / 720);
    else
        lf.lfHeight = -ScaleToScreen(nSize, dpi);
    lf.lfWeight = std::clamp(nWeight, 0, 1000);
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpyn(lf.lfFaceName, pCaption->GetAttributeValue(u"fontFace"), LF_FACESIZE);
    m_fnCaption.DeleteObject();
    m_fnCaption.CreateFontIndirect(&lf);
}

BOOL CFrameSkin::ParseImage(const CXMLElement* pImage, const CString& strPath) {
    HBITMAP hBitmap = nullptr;
    CString strFile = pImage->GetAttributeValue(u"path");
    CString strRes = pImage->GetAttributeValue(u"res");
    if (!strFile.IsEmpty()) {
        if (IsSafeRelativePath(strFile))
            hBitmap = SHLoadImageFile(strPath + strFile);
    } else if (IsDecimal(strRes) && strRes.GetLength() <= 5) {
        UINT nID = 0;
        _stscanf(strRes, u"%u", &nID);
        if (nID <= 0xFFFF)
            hBitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(nID));
    }
    if (!hBitmap)
        return FALSE;
    m_bmSkin.DeleteObject();
    m_bmSkin.Attach(hBitmap);
    return TRUE;
}
