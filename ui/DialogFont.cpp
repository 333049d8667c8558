#include "ui/DialogFont.h"

#include "ui/CoolInterface.h"

void SetInterfaceFonts(CWnd& dialog) {
    HFONT font = CoolInterface.m_fntNormal;
    if (!font)
        return;
    for (HWND child = ::GetWindow(dialog.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void SetControlFonts(CWnd& dialog, std::initializer_list<int> ids, CFont& font) {
    if (!font.m_hObject)
        return;
    for (int id : ids)
        if (CWnd* control = dialog.GetDlgItem(id))
            control->SetFont(&font);
}
