// The keys a dialog takes from its controls, and the order of its controls.
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/window.h"

namespace {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

bool Reachable(HWND hwnd) { return IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }

std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> out;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        out.push_back(h);
    return out;
}

// The dialog's child that holds the window (the window itself, or its
// ancestor, for a control made of several windows).
HWND OwnChild(HWND dialog, HWND hwnd) {
    while (hwnd && GetParent(hwnd) != dialog)
        hwnd = GetParent(hwnd);
    return hwnd;
}

bool IsRadio(HWND hwnd) { return (SendMessage(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }

// A radio button that is not checked while another of its group is: the Tab
// key goes to the checked one of a group only.
bool PassedOverByTab(HWND dialog, HWND radio) {
    if (!IsRadio(radio) || SendMessage(radio, BM_GETCHECK, 0, 0) == BST_CHECKED)
        return false;
    HWND h = radio;
    while (!(StyleOf(h) & WS_GROUP) && GetWindow(h, GW_HWNDPREV))
        h = GetWindow(h, GW_HWNDPREV);
    for (HWND first = h; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (StyleOf(h) & WS_GROUP))
            break;
        if (GetParent(h) == dialog && IsRadio(h) && SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return true;
    }
    return false;
}

void Focus(HWND control) {
    SetFocus(control);
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, -1);
}

// Enter: the focused push button, else the default one, else IDOK.
void PressDefault(HWND dialog, HWND focus, LRESULT code) {
    HWND button = nullptr;
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        button = focus;
    } else {
        LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
        int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        button = GetDlgItem(dialog, id);
        if (!button) {
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            return;
        }
    }
    if (IsWindowEnabled(button))
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                    reinterpret_cast<LPARAM>(button));
}

} // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all = Children(dialog);
    if (all.empty())
        return nullptr;
    HWND own = OwnChild(dialog, control);
    size_t n = all.size();
    size_t at = n - 1; // so that the first step reaches the first control
    if (own) {
        for (size_t i = 0; i < n; ++i)
            if (all[i] == own)
                at = i;
    } else if (previous) {
        at = 0;
    }
    for (size_t k = 1; k <= n; ++k) {
        HWND h = all[(at + (previous ? n - k : k)) % n];
        if (Reachable(h) && (StyleOf(h) & WS_TABSTOP) && !PassedOverByTab(dialog, h))
            return h;
    }
    return own;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all = Children(dialog);
    HWND own = OwnChild(dialog, control);
    size_t n = all.size(), at = 0;
    for (size_t i = 0; i < n; ++i)
        if (all[i] == own)
            at = i;
    if (n == 0)
        return nullptr;
    // The group: from the control with WS_GROUP at or before this one up to
    // the next control with WS_GROUP.
    size_t first = at;
    while (first > 0 && !(StyleOf(all[first]) & WS_GROUP))
        --first;
    size_t last = at;
    while (last + 1 < n && !(StyleOf(all[last + 1]) & WS_GROUP))
        ++last;
    size_t size = last - first + 1;
    for (size_t k = 1; k <= size; ++k) {
        size_t i = first + (at - first + (previous ? size - k : k)) % size;
        if (Reachable(all[i]))
            return all[i];
    }
    return own;
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        HWND focus = GetFocus();
        if (!focus || (focus != dialog && !IsChild(dialog, focus)))
            focus = msg->hwnd;
        LRESULT code = SendMessage(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            switch (msg->wParam) {
            case VK_TAB:
                if (code & DLGC_WANTTAB)
                    break;
                if (HWND next = GetNextDlgTabItem(dialog, focus, shift))
                    Focus(next);
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: {
                if (code & DLGC_WANTARROWS)
                    break;
                bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                HWND next = GetNextDlgGroupItem(dialog, focus, back);
                if (next && next != focus) {
                    Focus(next);
                    // Moving onto an automatic radio button checks it.
                    if (IsRadio(next) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                        SendMessage(next, BM_CLICK, 0, 0);
                }
                return TRUE;
            }
            case VK_RETURN:
                PressDefault(dialog, focus, code);
                return TRUE;
            case VK_ESCAPE:
                SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                return TRUE;
            default:
                break;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
