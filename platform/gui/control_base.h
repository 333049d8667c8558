// What the platform's controls share: an object per control window (made at
// WM_NCCREATE, deleted at WM_NCDESTROY), its font, the colours its parent
// gives through WM_CTLCOLOR*, and its notifications. Internal to the
// user-interface layer.
#pragma once

#include "platform/core/cstring.h"
#include "platform/gui/gdi.h"
#include "platform/gui/window.h"

namespace platform::gui {

class Control {
public:
    explicit Control(HWND hwnd) : m_hwnd(hwnd) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The control's own handling; what it leaves goes to Default.
    virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        return Default(message, wParam, lParam);
    }

    HWND hwnd() const { return m_hwnd; }

protected:
    // The font, focus, enabling and frame handling every control shares.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

    DWORD Style() const { return static_cast<DWORD>(GetWindowLong(m_hwnd, GWL_STYLE)); }
    RECT Client() const;
    bool Focused() const { return GetFocus() == m_hwnd; }
    bool Enabled() const { return IsWindowEnabled(m_hwnd) != FALSE; }
    HFONT Font() const;
    // WM_COMMAND with the code to the parent.
    void Notify(WORD code) const;
    // Asks the parent for the colours (WM_CTLCOLOREDIT, ...); sets the text
    // and background colours of the context and returns the brush for the
    // background: the parent's, or the system colour's.
    HBRUSH Colors(HDC hdc, UINT ctlColorMessage, int defaultBackground,
                  int defaultText = COLOR_WINDOWTEXT) const;
    void Redraw() const { InvalidateRect(m_hwnd, nullptr, TRUE); }
    static int S(int v);
    // The text's height in the control's font.
    int LineHeight() const;

    HWND m_hwnd;
    HFONT m_font = nullptr;
};

// Paints through the control: selects its font, and hands the paint context.
class ControlPaint {
public:
    ControlPaint(HWND hwnd, HFONT font);
    ~ControlPaint();
    ControlPaint(const ControlPaint&) = delete;
    ControlPaint& operator=(const ControlPaint&) = delete;
    HDC dc() const { return m_ps.hdc; }

private:
    HWND m_hwnd;
    PAINTSTRUCT m_ps;
    HGDIOBJ m_oldFont;
};

// The window procedure of a control class whose objects are T.
template <class T> LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<Control*>(GetWindowLongPtr(hwnd, 0));
    if (message == WM_NCCREATE && !control) {
        control = new T(hwnd);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(control));
    }
    if (!control)
        return DefWindowProc(hwnd, message, wParam, lParam);
    LRESULT result = control->Handle(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, 0, 0);
        delete control;
    }
    return result;
}

// Registers a control class whose window procedure is ControlProc<T>.
// Controls draw to their size: a resized control is painted whole.
template <class T>
void RegisterControlClass(LPCTSTR name, UINT classStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW) {
    WNDCLASS wc;
    wc.style = classStyle | CS_GLOBALCLASS;
    wc.lpfnWndProc = &ControlProc<T>;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

// The controls' classes, registered on first use (the class lookup asks).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterComboBoxClass();
void RegisterUpDownClass();
void RegisterProgressClass();
void RegisterScrollBarClass();

} // namespace platform::gui
