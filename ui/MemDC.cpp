#include "ui/MemDC.h"

#include <algorithm>

// The bitmap reaches from the origin (or from the clip box, where that lies
// left of or above the origin) to the clip box's far corner, so that every
// pixel of the clip box has its place at the target's own coordinates, and a
// paint of part of a window draws and copies back that part. A bitmap of only
// the clip box's size would hold nothing of a clip box away from the origin.
CMemDC::CMemDC(CDC* pDC) : m_pDC(pDC) {
    int clip = pDC ? pDC->GetClipBox(&m_rect) : RGN_ERROR;
    CreateCompatibleDC(pDC);
    if (clip == RGN_ERROR || clip == NULLREGION || m_rect.IsRectEmpty()) {
        m_rect.SetRectEmpty();
        return;
    }
    const CPoint origin(std::min<LONG>(m_rect.left, 0), std::min<LONG>(m_rect.top, 0));
    if (!m_bitmap.CreateCompatibleBitmap(pDC, m_rect.right - origin.x, m_rect.bottom - origin.y)) {
        m_rect.SetRectEmpty();
        return;
    }
    m_hOldBitmap = ::SelectObject(m_hDC, m_bitmap);
    SetViewportOrg(-origin.x, -origin.y);
    FillSolidRect(m_rect, pDC->GetBkColor());
}

CMemDC::~CMemDC() {
    if (m_hOldBitmap) {
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                      SRCCOPY);
        ::SelectObject(m_hDC, m_hOldBitmap);
    }
    m_bitmap.DeleteObject();
    DeleteDC();
}
