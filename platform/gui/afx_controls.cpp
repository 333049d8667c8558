/*
 * Reads a combo box item into a CString, left empty for a bad index.
 */
#include "platform/gui/afx_controls.h"

void CComboBox::GetLBText(int index, CString& text) const {
    int n = GetLBTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    GetLBText(index, text.GetBuffer(n + 1));
    text.ReleaseBuffer(n);
}
