// An off-screen device context for flicker-free painting: it stands for a
// target context over the target's clip box, starts filled with the target's
// background colour, and copies the clip box back to the target in one block
// transfer when it goes out of scope. Drawing uses the target's coordinates.
#pragma once

#include "platform/gui/afx_gdi.h"

class CMemDC : public CDC {
public:
    explicit CMemDC(CDC* pDC);
    ~CMemDC() override;

private:
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect; // the target's clip box
};
