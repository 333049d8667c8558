/*
 * Shows a message box as a modal dialog laid out in code. MessageBox turns the type flags into a
 * list of button ids and hands a Box on its own stack to the dialog as the init parameter. BoxProc
 * stores that pointer and has Build measure the text, size the window and make the controls. A
 * press on a listed button ends the dialog with that button's id, which MessageBox returns. The
 * Box is only read while the dialog runs, so it needs no copy.
 */
#include "platform/gui/message_box.h"

#include <algorithm>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/dialog.h"
#include "platform/gui/gdi.h"
#include "platform/gui/resource_images.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"
#include "platform/gui/window.h"

namespace {

// Sizes at 96 dots per inch.
constexpr int kScreenMargin = 12;
constexpr int kMargin = 8;
constexpr int kButtonHeight = 26;
constexpr int kButtonMinWidth = 72;
constexpr int kButtonPadding = 20;
constexpr int kTextId = 0xFFFF;

int S(int v) { return platform::gui::Screen::Get().Scale(v); }

struct Box {
    CString text;
    UINT type = MB_OK;
    std::vector<int> buttons;
};

// The order here is the order on screen, the tab order and the index that the default-button flags
// refer to. Unknown types fall back to OK, so the list is never empty; Build divides by its size
// and would fail on none.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

LPCTSTR LabelOf(int id) {
    switch (id) {
    case IDCANCEL:
        return u"Cancel";
    case IDABORT:
        return u"Abort";
    case IDRETRY:
        return u"Retry";
    case IDIGNORE:
        return u"Ignore";
    case IDYES:
        return u"Yes";
    case IDNO:
        return u"No";
    default:
        return u"OK";
    }
}

LPCTSTR IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

// The rectangle is in client coordinates of the box. For a child window the menu argument carries
// the control id, which later comes back in WM_COMMAND.
HWND AddControl(HWND box, LPCTSTR cls, LPCTSTR text, DWORD style, const RECT& r, int id) {
    HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                            nullptr);
    // Behind the others made before it: the order made is the tab order.
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(platform::gui::DialogFont(box)), FALSE);
    return c;
}

// Sizes the box to its text and buttons, centres it and makes its controls.
void Build(HWND hwnd, const Box& box) {
    RECT work = platform::gui::Screen::Get().WorkArea();
    int m = S(kMargin);
    // The box takes the full work area less a margin on both sides. At scale 1 a 480 wide area
    // gives 480 - 24 = 456, and without an icon the text gets 456 - 2 - 8 - 8 = 438.
    int width = work.right - work.left - 2 * S(kScreenMargin);
    LPCTSTR iconName = IconOf(box.type);
    HICON icon = iconName ? LoadIcon(nullptr, iconName) : nullptr;
    int iconSize = icon ? GetSystemMetrics(SM_CXICON) : 0;
    int textLeft = m + (icon ? iconSize + m : 0);
    int textWidth = std::max(S(40), width - 2 - textLeft - m);
    HDC hdc = GetDC(hwnd);
    // Measuring needs the same font that AddControl gives the controls, or the text would wrap
    // differently from its measured height.
    HGDIOBJ old = SelectObject(hdc, platform::gui::DialogFont(hwnd));
    RECT textRect{0, 0, textWidth, 0};
    // Draws nothing, only sets textRect. The flags match the styles of the text control below, so
    // an ampersand counts as a plain character and long words break at the same places.
    DrawText(hdc, box.text, box.text.GetLength(), &textRect,
             DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT);
    int buttonWidth = S(kButtonMinWidth);
    for (int id : box.buttons) {
        RECT r{0, 0, 0, 0};
        DrawText(hdc, LabelOf(id), -1, &r, DT_SINGLELINE | DT_CALCRECT);
        buttonWidth = std::max(buttonWidth, static_cast<int>(r.right) + S(kButtonPadding));
    }
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    int count = static_cast<int>(box.buttons.size());
    // Buttons share the width of the widest label, capped so the row fits. With width 456 and
    // three buttons the cap is (456 - 2 - 16 - 16) / 3 = 140.
    buttonWidth = std::min(buttonWidth, (width - 2 - 2 * m - (count - 1) * m) / count);
    int textHeight = textRect.bottom - textRect.top;
    int bodyHeight = std::max(textHeight, iconSize);
    int height = 2 + m + bodyHeight + m + S(kButtonHeight) + m;
    int x = work.left + (work.right - work.left - width) / 2;
    int y = work.top + std::max(0, static_cast<int>((work.bottom - work.top - height) / 2));
    SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (icon) {
        HWND i =
            AddControl(hwnd, WC_STATIC, nullptr, SS_ICON, RECT{m, m, m + iconSize, m + iconSize}, IDC_STATIC);
        SendMessage(i, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    // Centres text that is lower than the icon: 20 high beside a 32 high icon starts at 8 + 6 =
    // 14.
    int textTop = m + (bodyHeight - textHeight) / 2;
    // A word too long for the line (a link, a path) is broken, not cut off.
    AddControl(hwnd, WC_STATIC, box.text, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL,
               RECT{textLeft, textTop, textLeft + textWidth, textTop + textHeight}, kTextId);
    int rowWidth = count * buttonWidth + (count - 1) * m;
    int bx = (width - 2 - rowWidth) / 2, by = m + bodyHeight + m;
    // The flag bits shifted down give a zero-based index: MB_DEFBUTTON2 gives 1. MB_DEFBUTTON3
    // with two buttons gives 2 and is cut back to 1.
    size_t defIndex = std::min<size_t>(((box.type & MB_DEFMASK) >> 8), box.buttons.size() - 1);
    HWND def = nullptr;
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        int id = box.buttons[i];
        HWND b = AddControl(hwnd, WC_BUTTON, LabelOf(id),
                            WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                            RECT{bx, by, bx + buttonWidth, by + S(kButtonHeight)}, id);
        if (i == defIndex)
            def = b;
        bx += buttonWidth + m;
    }
    SendMessage(hwnd, DM_SETDEFID, static_cast<WPARAM>(box.buttons[defIndex]), 0);
    SetFocus(def);
}

INT_PTR BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<const Box*>(GetWindowLongPtr(hwnd, DWL_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(hwnd, DWL_USER, lParam);
        Build(hwnd, *reinterpret_cast<const Box*>(lParam));
        // FALSE tells the dialog code to keep the focus that Build has just set.
        return FALSE;
    }
    if (message == WM_COMMAND && box) {
        int id = LOWORD(wParam);
        // Ids outside the list do not end the box, so Escape, which arrives as IDCANCEL, does
        // nothing in a Yes/No box. With OK alone it counts as OK.
        if (std::find(box->buttons.begin(), box->buttons.end(), id) != box->buttons.end())
            EndDialog(hwnd, id);
        else if (id == IDCANCEL && box->buttons == std::vector<int>{IDOK})
            EndDialog(hwnd, IDOK);
        return TRUE;
    }
    return FALSE;
}

} // namespace

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    Box box;
    box.text = text ? text : u"";
    box.type = type;
    box.buttons = ButtonsOf(type);
    CString title = caption ? caption : u"Error";
    platform::res::DialogTemplate t;
    t.style = WS_POPUP | WS_BORDER;
    t.caption = std::u16string_view(title.GetString(), static_cast<size_t>(title.GetLength()));
    INT_PTR result = DialogBoxIndirectParam(nullptr, &t, owner, &BoxProc, reinterpret_cast<LPARAM>(&box));
    // Button ids start at 1, so zero and negative results mean that no button was chosen, and both
    // become 0.
    return result > 0 ? static_cast<int>(result) : 0;
}
