// A dialog's items by id: texts, numbers and button checks.
#include "platform/core/cstring.h"
#include "platform/gui/dialog.h"
#include "platform/gui/window.h"

// Reads and writes a dialog's controls by id: each call finds the control with GetDlgItem, then
// uses its text or sends it a message. A missing control gives FALSE, 0 or an empty text, except
// that CheckRadioButton skips it. Numbers travel as the control's text.
BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item && SetWindowText(item, text);
}

UINT GetDlgItemText(HWND dialog, int id, LPTSTR text, int maxCount) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (text && maxCount > 0)
            text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, text, maxCount));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    CString t;
    if (isSigned)
        t.Format(u"%d", static_cast<int>(value));
    else
        t.Format(u"%u", value);
    return SetDlgItemText(dialog, id, t);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Set first so that each early return below reports failure.
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    CString t;
    int n = GetWindowTextLength(item);
    GetWindowText(item, t.GetBuffer(n + 1), n + 1);
    t.ReleaseBuffer();
    const TCHAR* p = t.GetString();
    while (*p == u' ' || *p == u'\t')
        ++p;
    bool negative = false;
    // For an unsigned read the sign is not consumed, so "-5" finds no digit and fails.
    if (isSigned && (*p == u'-' || *p == u'+'))
        negative = *p++ == u'-';
    long long value = 0;
    bool any = false;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        // Checked at each digit, so a long run of digits cannot overflow value.
        if (value > 0xFFFFFFFFLL)
            return 0;
        any = true;
    }
    while (*p == u' ' || *p == u'\t')
        ++p;
    // Refuses text without digits, such as "+", and trailing characters, as in "12a"; "12 "
    // passes.
    if (!any || *p)
        return 0;
    if (negative)
        value = -value;
    // "2147483648" fails when signed but passes unsigned; "-2147483648" is the lowest signed
    // value.
    bool fits = isSigned ? (value >= -2147483648LL && value <= 2147483647LL) : value <= 0xFFFFFFFFLL;
    if (!fits)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative number comes back as its 32-bit pattern: -5 is 0xFFFFFFFB, to be cast to int.
    return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    // Relies on the group's ids being consecutive; ids without a control are skipped.
    for (int id = first; id <= last; ++id)
        if (HWND item = GetDlgItem(dialog, id))
            SendMessage(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}
