/*
 * Gives the platform's control windows their common behaviour. What a control leaves unhandled
 * ends in Default, which keeps the font and repaints when state changes; the other helpers
 * measure, choose colours and notify, working from the window handle. Painting goes through
 * ControlPaint, whose context is usable only while that object lives.
 */
#include "platform/gui/control_base.h"

#include <mutex>

#include "platform/gui/glyphs.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"
#include "platform/gui/window_internal.h"

namespace platform::gui {

// Repeated or concurrent calls register the classes once; a second caller waits until the first
// has finished.
void RegisterSystemClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterButtonClass();
        RegisterStaticClass();
        RegisterEditClass();
        RegisterComboBoxClass();
        RegisterUpDownClass();
        RegisterProgressClass();
        RegisterScrollBarClass();
    });
}

LRESULT Control::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the sender's wish for an immediate repaint.
        if (LOWORD(lParam))
            Redraw();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font);
    case WM_ENABLE:
        Redraw();
        return 0;
    case WM_ERASEBKGND:
        // Every control paints its whole client area.
        return 1;
    default:
        return DefWindowProc(m_hwnd, message, wParam, lParam);
    }
}

RECT Control::Client() const {
    RECT r{};
    GetClientRect(m_hwnd, &r);
    return r;
}

HFONT Control::Font() const { return m_font ? m_font : InterfaceFont(); }

void Control::Notify(WORD code) const {
    SendMessage(GetParent(m_hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(m_hwnd)), code),
                reinterpret_cast<LPARAM>(m_hwnd));
}

HBRUSH Control::Colors(HDC hdc, UINT ctlColorMessage, int defaultBackground, int defaultText) const {
    // The defaults go in before the parent is asked, so a parent that sets no colours leaves
    // usable ones.
    SetTextColor(hdc, GetSysColor(Enabled() ? defaultText : COLOR_GRAYTEXT));
    SetBkColor(hdc, GetSysColor(defaultBackground));
    HWND parent = GetParent(m_hwnd);
    auto brush =
        parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, ctlColorMessage, reinterpret_cast<WPARAM>(hdc),
                                                      reinterpret_cast<LPARAM>(m_hwnd)))
               : nullptr;
    // The parent may have set its own text colour while answering, so grey is applied again for a
    // disabled control.
    if (!Enabled())
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    return brush ? brush : GetSysColorBrush(defaultBackground);
}

int Control::S(int v) { return Screen::Get().Scale(v); }

int Control::LineHeight() const {
    HDC hdc = GetDC(m_hwnd);
    HGDIOBJ old = SelectObject(hdc, Font());
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(m_hwnd, hdc);
    return tm.tmHeight;
}

ControlPaint::ControlPaint(HWND hwnd, HFONT font) : m_hwnd(hwnd) {
    BeginPaint(hwnd, &m_ps);
    m_oldFont = SelectObject(m_ps.hdc, font);
}

ControlPaint::~ControlPaint() {
    // The old font must go back before EndPaint, which ends the use of the context.
    SelectObject(m_ps.hdc, m_oldFont);
    EndPaint(m_hwnd, &m_ps);
}

} // namespace platform::gui
