// The BUTTON class: push buttons (the default one with a heavier frame),
// check boxes, radio buttons (the automatic kinds check themselves, a radio
// clearing the others of its group) and group boxes.
#include <algorithm>

#include "platform/gui/control_base.h"
#include "platform/gui/controls.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/text.h"

namespace platform::gui {

namespace {

constexpr int kBoxSize = 13; // check box and radio circle, at 96 dots per inch
constexpr int kBoxGap = 5;

// Three fields carry the state: m_check, m_pushed and m_tracking. Pointer, space key and BM_CLICK
// input all end in Click, which changes the check state where the kind calls for it and then
// notifies the parent. The setters redraw only on a real change, and painting reads the fields
// without altering them.
class Button : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_NCCREATE:
            // Drawn around other controls, which show and take the stylus
            // through it.
            if (Kind() == BS_GROUPBOX)
                SetWindowLong(m_hwnd, GWL_EXSTYLE,
                              static_cast<LONG>(GetWindowLong(m_hwnd, GWL_EXSTYLE) | WS_EX_TRANSPARENT));
            return Default(message, wParam, lParam);
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            return DialogCode();
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click; treating it like a plain
        // press lets two fast taps count as two clicks.
        case WM_LBUTTONDBLCLK:
            if (Kind() == BS_GROUPBOX)
                return 0;
            SetFocus(m_hwnd);
            SetCapture(m_hwnd);
            // Set after SetCapture, because WM_CAPTURECHANGED clears this flag.
            m_tracking = true;
            SetPushed(true);
            return 0;
        case WM_MOUSEMOVE:
            if (m_tracking) {
                // With the capture held, the pointer may be left of or above the button, so the
                // coordinates are signed: a low word of 0xFFFB means -5. Sliding off releases the
                // pressed look, and sliding back restores it.
                POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
                RECT r = Client();
                SetPushed(PtInRect(&r, p) != FALSE);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (!m_tracking)
                return 0;
            m_tracking = false;
            // Saved before the state is reset and the capture released, since ReleaseCapture
            // brings WM_CAPTURECHANGED, which clears m_pushed as well. It is false when the
            // pointer was lifted outside the button, and then no click follows.
            bool click = m_pushed;
            SetPushed(false);
            if (GetCapture() == m_hwnd)
                ReleaseCapture();
            if (click)
                Click();
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Losing the capture in mid-press cancels the press: a later WM_LBUTTONUP finds
            // m_tracking false and does nothing.
            m_tracking = false;
            SetPushed(false);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE)
                SetPushed(true);
            return 0;
        case WM_KEYUP:
            // A key release counts only if the button is pushed, so a space pressed in another
            // window and released here does not click. Repeated key-down messages are harmless, as
            // SetPushed ignores an unchanged state.
            if (wParam == VK_SPACE && m_pushed) {
                SetPushed(false);
                Click();
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (Style() & BS_NOTIFY)
                Notify(message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
            Redraw();
            return 0;
        case BM_GETCHECK:
            return static_cast<LRESULT>(m_check);
        case BM_SETCHECK:
            SetCheck(wParam);
            return 0;
        case BM_GETSTATE:
            // The check state takes the values 0 to 2 and the flags use higher bits, so they
            // combine freely: checked (1) with the focus (8) gives 9.
            return static_cast<LRESULT>(m_check | (m_pushed ? BST_PUSHED : 0) | (Focused() ? BST_FOCUS : 0));
        case BM_SETSTATE:
            SetPushed(wParam != 0);
            return 0;
        case BM_SETSTYLE:
            // Only the low 16 bits, which hold the button styles, are replaced. The window styles
            // above them, such as WS_VISIBLE and WS_GROUP, survive: 0x50010000 with wParam 1
            // becomes 0x50010001.
            SetWindowLong(m_hwnd, GWL_STYLE, static_cast<LONG>((Style() & ~0xFFFFu) | (wParam & 0xFFFF)));
            if (LOWORD(lParam))
                Redraw();
            return 0;
        case BM_CLICK:
            Click();
            return 0;
        case WM_SETTEXT: {
            LRESULT r = Default(message, wParam, lParam);
            Redraw();
            return r;
        }
        default:
            return Default(message, wParam, lParam);
        }
    }

private:
    // Read from the window style each time, so a BM_SETSTYLE takes effect at once and no copy has
    // to be kept in step.
    DWORD Kind() const { return Style() & BS_TYPEMASK; }
    bool IsPush() const {
        return Kind() == BS_PUSHBUTTON || Kind() == BS_DEFPUSHBUTTON || Kind() == BS_OWNERDRAW;
    }
    bool IsRadio() const { return Kind() == BS_RADIOBUTTON || Kind() == BS_AUTORADIOBUTTON; }
    bool IsCheck() const {
        DWORD k = Kind();
        return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
    }

    LRESULT DialogCode() const {
        if (Kind() == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadio())
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        // Tested before IsPush, which is also true for the default button and would report it as
        // an ordinary one.
        if (Kind() == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPush())
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    }

    void SetPushed(bool pushed) {
        if (m_pushed == pushed)
            return;
        m_pushed = pushed;
        Redraw();
    }

    void SetCheck(WPARAM check) {
        if (!IsCheck() && !IsRadio())
            return;
        // Limits the value to what the kind can show: 2 sent to a two-state box is stored as 1,
        // while a three-state box keeps it as indeterminate.
        WPARAM most = (Kind() == BS_3STATE || Kind() == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
        check = std::min(check, most);
        if (m_check == check)
            return;
        m_check = check;
        Redraw();
    }

    // What a tap does: the automatic kinds change their state first, then the
    // parent hears BN_CLICKED.
    void Click() {
        switch (Kind()) {
        case BS_AUTOCHECKBOX:
            SetCheck(m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked, checked, indeterminate: 0, 1, 2, then 0 again.
            SetCheck((m_check + 1) % 3);
            break;
        case BS_AUTORADIOBUTTON:
            CheckInGroup();
            break;
        default:
            break;
        }
        // Sent last, so a parent that asks for BM_GETCHECK in its handler gets the new state. The
        // kinds that are not automatic only notify and leave their check state to the parent.
        Notify(BN_CLICKED);
    }

    // Checks this radio button and clears the other automatic radio buttons
    // of its group (the siblings from the one with WS_GROUP to the next).
    void CheckInGroup() {
        HWND parent = GetParent(m_hwnd);
        HWND first = m_hwnd;
        // Walks back to the group's start, or to the first sibling if none has WS_GROUP. With
        // siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on C stops at A; the loop below
        // then clears A and B and ends at D.
        while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
            HWND previous = GetWindow(first, GW_HWNDPREV);
            if (!previous)
                break;
            first = previous;
        }
        for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (h != first && (GetWindowLong(h, GWL_STYLE) & WS_GROUP))
                break;
            // The dialog code is asked first because the low style bits mean something else in
            // other window classes. BM_SETCHECK sends no BN_CLICKED, so clearing the others stays
            // silent.
            if (h != m_hwnd && GetParent(h) == parent &&
                (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
                (GetWindowLong(h, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        SetCheck(BST_CHECKED);
    }

    CString Text() const {
        int n = GetWindowTextLength(m_hwnd);
        CString t;
        // One more than the length leaves room for the terminating null.
        GetWindowText(m_hwnd, t.GetBuffer(n + 1), n + 1);
        t.ReleaseBuffer();
        return t;
    }

    void Paint() {
        ControlPaint paint(m_hwnd, Font());
        HDC hdc = paint.dc();
        RECT r = Client();
        if (IsPush())
            PaintPush(hdc, r);
        else if (Kind() == BS_GROUPBOX)
            PaintGroup(hdc, r);
        else
            PaintMarked(hdc, r);
    }

    void PaintPush(HDC hdc, RECT r) {
        HBRUSH back = Colors(hdc, WM_CTLCOLORBTN, COLOR_BTNFACE, COLOR_BTNTEXT);
        if (m_pushed) {
            // Replaces the brush and text colour obtained just above, so it has to follow the
            // Colors call.
            back = GetSysColorBrush(COLOR_HIGHLIGHT);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        FillRect(hdc, &r, back);
        HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
        int thickness = Kind() == BS_DEFPUSHBUTTON ? 2 : 1;
        RECT f = r;
        // Each pass draws a one-pixel frame and shrinks f by one pixel per side. A 100 by 30
        // default button leaves f at 2, 2, 98, 28, which then bounds the text and the focus
        // rectangle.
        for (int i = 0; i < thickness; ++i) {
            FrameRect(hdc, &f, frame);
            InflateRect(&f, -1, -1);
        }
        SetBkMode(hdc, TRANSPARENT);
        CString text = Text();
        DrawText(hdc, text, text.GetLength(), &f, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (Focused()) {
            InflateRect(&f, -S(2), -S(2));
            DrawFocusRect(hdc, &f);
        }
    }

    void PaintMarked(HDC hdc, RECT r) {
        HBRUSH back = Colors(hdc, WM_CTLCOLORSTATIC, COLOR_STATIC, COLOR_STATICTEXT);
        FillRect(hdc, &r, back);
        int box = S(kBoxSize);
        bool leftText = (Style() & BS_LEFTTEXT) != 0;
        // Centres the mark vertically: a box of 13 in a height of 20 starts at 3 and ends at 16.
        int top = (r.top + r.bottom - box) / 2;
        RECT mark = leftText ? RECT{r.right - box, top, r.right, top + box}
                             : RECT{r.left, top, r.left + box, top + box};
        COLORREF ink = GetSysColor(Enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        HBRUSH face = GetSysColorBrush(m_pushed ? COLOR_BTNFACE : COLOR_WINDOW);
        HBRUSH inkBrush = CreateSolidBrush(ink);
        if (IsRadio()) {
            HPEN pen = CreatePen(PS_SOLID, 1, ink);
            HGDIOBJ oldPen = SelectObject(hdc, pen);
            HGDIOBJ oldBrush = SelectObject(hdc, face);
            Ellipse(hdc, mark.left, mark.top, mark.right, mark.bottom);
            // The pen must be out of the device context before it is deleted. The face brush
            // belongs to the system and is not deleted.
            SelectObject(hdc, oldBrush);
            SelectObject(hdc, oldPen);
            DeleteObject(pen);
            if (m_check)
                DrawRadioDot(hdc, mark, ink);
        } else {
            FillRect(hdc, &mark, face);
            FrameRect(hdc, &mark, inkBrush);
            RECT inside = mark;
            InflateRect(&inside, -S(2), -S(2));
            if (m_check == BST_CHECKED)
                DrawCheckMark(hdc, inside, ink);
            else if (m_check == BST_INDETERMINATE)
                FillRect(hdc, &inside, GetSysColorBrush(COLOR_GRAYTEXT));
        }
        DeleteObject(inkBrush);
        RECT text = leftText ? RECT{r.left, r.top, mark.left - S(kBoxGap), r.bottom}
                             : RECT{mark.right + S(kBoxGap), r.top, r.right, r.bottom};
        SetBkMode(hdc, TRANSPARENT);
        CString t = Text();
        UINT format = DT_VCENTER | ((Style() & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
        DrawText(hdc, t, t.GetLength(), &text, format | (leftText ? DT_RIGHT : DT_LEFT));
        if (Focused() && !t.IsEmpty()) {
            RECT focus = text;
            // DT_CALCRECT draws nothing and only fits the rectangle to the text. The shift then
            // centres it like the text itself: a measured height of 14 in 20 moves it down by 3.
            DrawText(hdc, t, t.GetLength(), &focus, format | DT_CALCRECT);
            int shift = (text.bottom - text.top - (focus.bottom - focus.top)) / 2;
            OffsetRect(&focus, 0, shift);
            InflateRect(&focus, 1, 1);
            DrawFocusRect(hdc, &focus);
        }
    }

    void PaintGroup(HDC hdc, RECT r) {
        HBRUSH back = Colors(hdc, WM_CTLCOLORSTATIC, COLOR_STATIC, COLOR_STATICTEXT);
        FillRect(hdc, &r, back);
        CString t = Text();
        RECT label{r.left + S(6), r.top, r.right - S(6), r.bottom};
        DrawText(hdc, t, t.GetLength(), &label, DT_SINGLELINE | DT_CALCRECT);
        // The frame's top edge runs through the middle of the caption: a label from 0 to 16 puts
        // it at 8. Without a caption the frame starts at the top of the control.
        int line = (label.top + label.bottom) / 2;
        RECT frame{r.left, t.IsEmpty() ? r.top : line, r.right, r.bottom};
        FrameRect(hdc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        if (!t.IsEmpty()) {
            RECT gap = label;
            InflateRect(&gap, S(2), 0);
            // Erases the stretch of frame behind the caption, so it must come after FrameRect and
            // before the text is drawn.
            FillRect(hdc, &gap, back);
            SetBkMode(hdc, TRANSPARENT);
            DrawText(hdc, t, t.GetLength(), &label, DT_SINGLELINE);
        }
    }

    // Stays BST_UNCHECKED for push buttons and group boxes, because SetCheck ignores them.
    WPARAM m_check = BST_UNCHECKED;
    bool m_pushed = false;
    // True from a pointer press until its release or the loss of the capture, even while the
    // pointer is outside and m_pushed is false. The space key does not set it.
    bool m_tracking = false;
};

} // namespace

void RegisterButtonClass() { RegisterControlClass<Button>(WC_BUTTON); }

} // namespace platform::gui
