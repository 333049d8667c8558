#include "ui/DialogFonts.h"

#include "platform/gui/afx_gdi.h"
#include "platform/gui/afx_wnd.h"

void SetControlFonts(CWnd& dialog, std::initializer_list<int> ids, CFont& font) {
    if (!font.m_hObject)
        return;
    for (int id : ids)
        if (CWnd* control = dialog.GetDlgItem(id))
            control->SetFont(&font);
}
