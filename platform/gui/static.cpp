// The STATIC class: text (left, centred or right, word-wrapped unless
// SS_LEFTNOWORDWRAP or SS_SIMPLE), icons and bitmaps, rectangles, frames and
// etched lines. With SS_NOTIFY a tap tells the parent STN_CLICKED.
#include "platform/gui/control_base.h"
#include "platform/gui/controls.h"
#include "platform/gui/resource_images.h"
#include "platform/gui/text.h"

namespace platform::gui {

namespace {

class Static : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONDOWN:
            // Without SS_NOTIFY the press ends here: it returns 0 and doesn't reach Default.
            if (Style() & SS_NOTIFY)
                Notify(STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (Style() & SS_NOTIFY)
                Notify(STN_DBLCLK);
            return 0;
        case WM_SETTEXT: {
            // The text must be stored before the redraw, because PaintText reads it back from the
            // window.
            LRESULT r = Default(message, wParam, lParam);
            Redraw();
            return r;
        }
        case STM_SETICON:
            // The older icon messages are the image messages with the type fixed to IMAGE_ICON,
            // and share the same two fields.
            return reinterpret_cast<LRESULT>(SetImage(IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(m_imageType == IMAGE_ICON ? m_image : nullptr);
        case STM_SETIMAGE:
            return reinterpret_cast<LRESULT>(
                SetImage(static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
        case STM_GETIMAGE:
            // Asking for a type other than the one held gives null, not the handle of the other
            // kind.
            return reinterpret_cast<LRESULT>(m_imageType == wParam ? m_image : nullptr);
        default:
            return Default(message, wParam, lParam);
        }
    }

private:
    // The type is a number in the low style bits, not a set of flags, so it has to be masked out
    // and compared whole.
    DWORD Kind() const { return Style() & SS_TYPEMASK; }

    // Returns the replaced handle only when its type matches: setting an icon over a bitmap
    // returns null. Neither the old nor the new picture is deleted here, so the caller still owns
    // both and must keep the new one alive while it is shown.
    HANDLE SetImage(UINT type, HANDLE image) {
        HANDLE old = m_imageType == type ? m_image : nullptr;
        m_imageType = type;
        m_image = image;
        Redraw();
        return old;
    }

    void Paint() {
        ControlPaint paint(m_hwnd, Font());
        HDC hdc = paint.dc();
        RECT r = Client();
        // Called before the switch because it is given the DC, and text drawn later uses the
        // colours set there. The brush fills the background of all kinds except the solid
        // rectangles, which cover the whole client area themselves.
        HBRUSH back = Colors(hdc, WM_CTLCOLORSTATIC, COLOR_STATIC, COLOR_STATICTEXT);
        switch (Kind()) {
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
            FillRect(hdc, &r,
                     GetSysColorBrush(Kind() == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                                      : Kind() == SS_GRAYRECT ? COLOR_BTNSHADOW
                                                              : COLOR_WINDOW));
            return;
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
            FillRect(hdc, &r, back);
            FrameRect(hdc, &r,
                      GetSysColorBrush(Kind() == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                                       : Kind() == SS_GRAYFRAME ? COLOR_BTNSHADOW
                                                                : COLOR_WINDOW));
            return;
        case SS_ETCHEDHORZ:
        case SS_ETCHEDVERT:
        case SS_ETCHEDFRAME:
            FillRect(hdc, &r, back);
            // A horizontal line is just the top side of an etched frame and a vertical one just
            // the left side; the rest of the client area stays background.
            DrawEdge(hdc, &r, EDGE_ETCHED,
                     Kind() == SS_ETCHEDHORZ   ? BF_TOP
                     : Kind() == SS_ETCHEDVERT ? BF_LEFT
                                               : BF_RECT);
            return;
        case SS_ICON:
        case SS_BITMAP:
            FillRect(hdc, &r, back);
            PaintImage(hdc, r);
            return;
        default:
            // Plain left-aligned text and all kinds not named above end up here.
            FillRect(hdc, &r, back);
            PaintText(hdc, r);
            return;
        }
    }

    void PaintImage(HDC hdc, const RECT& r) {
        // With no picture set, the background already filled by Paint is all that shows.
        if (!m_image)
            return;
        if (m_imageType == IMAGE_ICON) {
            // Icons show at the system's icon size unless SS_REALSIZEIMAGE
            // asks for the picture's own; centred with SS_CENTERIMAGE.
            bool real = (Style() & SS_REALSIZEIMAGE) != 0;
            // A size of 0 without DI_DEFAULTSIZE makes DrawIconEx use the picture's own size. At
            // the system size, a 32-pixel icon centred in a client area 100 wide starts at x = 34.
            int w = real ? 0 : GetSystemMetrics(SM_CXICON), h = real ? 0 : GetSystemMetrics(SM_CYICON);
            int x = (Style() & SS_CENTERIMAGE) ? (r.left + r.right - w) / 2 : r.left;
            int y = (Style() & SS_CENTERIMAGE) ? (r.top + r.bottom - h) / 2 : r.top;
            DrawIconEx(hdc, x, y, static_cast<HICON>(m_image), w, h, 0, nullptr, DI_NORMAL);
            return;
        }
        HDC memory = CreateCompatibleDC(hdc);
        // BitBlt copies between DCs, so the bitmap has to be selected into one first. It is taken
        // out again before that DC is deleted, leaving the caller's bitmap free for use elsewhere.
        HGDIOBJ old = SelectObject(memory, m_image);
        BITMAP bm;
        GetObject(m_image, sizeof bm, &bm);
        BitBlt(hdc, r.left, r.top, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }

    void PaintText(HDC hdc, RECT r) {
        int n = GetWindowTextLength(m_hwnd);
        CString text;
        GetWindowText(m_hwnd, text.GetBuffer(n + 1), n + 1);
        text.ReleaseBuffer();
        UINT format = 0;
        DWORD style = Style();
        switch (Kind()) {
        case SS_CENTER:
            format = DT_CENTER | DT_WORDBREAK;
            break;
        case SS_RIGHT:
            format = DT_RIGHT | DT_WORDBREAK;
            break;
        case SS_LEFTNOWORDWRAP:
        case SS_SIMPLE:
            format = DT_LEFT | DT_SINGLELINE;
            break;
        default:
            format = DT_LEFT | DT_WORDBREAK;
        }
        if (style & SS_CENTERIMAGE)
            format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        if (style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        if (style & SS_EDITCONTROL)
            format |= DT_EDITCONTROL;
        if ((style & SS_WORDELLIPSIS) != 0)
            format |= DT_END_ELLIPSIS;
        SetBkMode(hdc, TRANSPARENT);
        DrawText(hdc, text, text.GetLength(), &r, format);
    }

    UINT m_imageType = IMAGE_ICON;
    HANDLE m_image = nullptr;
};

} // namespace

void RegisterStaticClass() { RegisterControlClass<Static>(WC_STATIC); }

} // namespace platform::gui
