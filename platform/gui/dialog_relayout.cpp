/*
 * Rearranges a live dialog's existing child windows to match a template, creating and destroying
 * none. RelayoutDialog pairs each template control with a child, then moves it and shows or hides
 * it; leftover children, the focus and the up-downs are settled only after that loop. The
 * orientation query stands apart and reads the screen size on each call.
 */
#include "platform/gui/dialog_relayout.h"

#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/dialog.h"
#include "platform/gui/resources.h"
#include "platform/gui/window.h"

namespace {

CString ClassOf(HWND hwnd) {
    TCHAR name[64];
    GetClassName(hwnd, name, 64);
    return name;
}

// Labels take the template's wording; the others keep what they hold.
bool IsLabel(HWND hwnd) {
    CString cls = ClassOf(hwnd);
    if (cls.CompareNoCase(WC_STATIC) == 0)
        return true;
    return cls.CompareNoCase(WC_BUTTON) == 0 && (GetWindowLong(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

} // namespace

namespace DRA {

BOOL RelayoutDialog(HINSTANCE, HWND dialog, LPCTSTR templateName) {
    auto id = platform::res::IdOf(templateName);
    const platform::res::DialogTemplate* t = id ? platform::res::FindDialog(*id) : nullptr;
    if (!t || !IsWindow(dialog))
        return FALSE;
    platform::gui::FitDialogUnits(dialog, *t);
    // Gathered before anything moves, because SetWindowPos below reorders the sibling chain that
    // GetWindow walks.
    std::vector<HWND> children;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    std::vector<bool> placed(children.size(), false);
    std::vector<HWND> upDowns;
    for (const auto& c : t->controls) {
        HWND h = nullptr;
        // A child is taken once, so controls sharing an id pair up in sibling order. IDC_STATIC
        // controls must also match in class; other ids match whatever the class.
        for (size_t i = 0; i < children.size() && !h; ++i)
            if (!placed[i] && GetDlgCtrlID(children[i]) == c.id &&
                (c.id != IDC_STATIC || ClassOf(children[i]).CompareNoCase(CString(c.className)) == 0)) {
                h = children[i];
                placed[i] = true;
            }
        if (!h)
            continue;
        RECT r = platform::gui::ControlRect(dialog, c);
        // Sending each control to the bottom in turn leaves A, B, C in that order, which
        // GetNextDlgTabItem then follows.
        SetWindowPos(h, HWND_BOTTOM, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
        ShowWindow(h, (c.style & WS_VISIBLE) ? SW_SHOWNOACTIVATE : SW_HIDE);
        if (!c.text.IsId() && IsLabel(h))
            SetWindowText(h, CString(c.text.text));
        if (ClassOf(h).CompareNoCase(UPDOWN_CLASS) == 0)
            upDowns.push_back(h);
    }
    for (size_t i = 0; i < children.size(); ++i)
        if (!placed[i])
            ShowWindow(children[i], SW_HIDE);
    // A focus the template hid goes to the first control of the tab order,
    // so that the keys reach a control the user sees.
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus) && !IsWindowVisible(focus))
        if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE))
            SetFocus(first);
    // Setting the same buddy again realigns the up-down to the buddy's new rectangle, so it waits
    // until all controls have moved.
    for (HWND u : upDowns)
        SendMessage(u, UDM_SETBUDDY, static_cast<WPARAM>(SendMessage(u, UDM_GETBUDDY, 0, 0)), 0);
    InvalidateRect(dialog, nullptr, TRUE);
    return TRUE;
}

DisplayMode GetDisplayMode() {
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    return w > h ? Landscape : w < h ? Portrait : Square;
}

} // namespace DRA
