// What a window does with a message it leaves to the system, and the frame
// (non-client area) that its style asks for.
#include <algorithm>

#include "platform/gui/gdi.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"
#include "platform/gui/window_manager.h"

using namespace platform::gui;

namespace {

// Gives a window message its default effect: measures, paints and hit-tests the frame, keeps the
// text, erases the background and passes a position change on as size and move. DefWindowProc
// offers frame messages to the installed handler first and reaches its own switch only when that
// declines. Window fields are read under the window manager's lock, while painting works on copies
// after the lock is released. The insets taken off for WM_NCCALCSIZE must agree with the edges
// PaintFrame draws.
NonClientHandler g_nonClient = nullptr;

WindowManager& Manager() { return WindowManager::Get(); }

// WM_NCCREATE and WM_NCACTIVATE are outside this set, so they go straight to the switch in
// DefWindowProc.
bool IsNonClientMessage(UINT message) {
    return message == WM_NCCALCSIZE || message == WM_NCPAINT || message == WM_NCHITTEST ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCLBUTTONDBLCLK);
}

// The frame's width on each side for a style; scroll bars are part of it.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    RECT in{};
    int edge = 0;
    if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME))
        edge += 1;
    // The client edge wins over the static edge, and either adds to the border: WS_BORDER with
    // WS_EX_CLIENTEDGE gives 1 + 2 = 3 pixels a side.
    if (exStyle & WS_EX_CLIENTEDGE)
        edge += 2;
    else if (exStyle & WS_EX_STATICEDGE)
        edge += 1;
    in = RECT{edge, edge, edge, edge};
    if (style & WS_VSCROLL)
        in.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        in.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return in;
}

void PaintFrame(HWND hwnd) {
    DWORD style, exStyle;
    RECT window, client;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return;
        style = w->style;
        exStyle = w->exStyle;
        // In window coordinates, where (0, 0) is the window's corner, to match the context from
        // GetWindowDC.
        window = RECT{0, 0, w->Width(), w->Height()};
        client = w->client;
    }
    HDC hdc = GetWindowDC(hwnd);
    RECT r = window;
    if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) {
        FrameRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
    }
    if (exStyle & WS_EX_CLIENTEDGE)
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else if (exStyle & WS_EX_STATICEDGE)
        DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // What lies between the edges and the client area (the scroll bars'
    // place) is painted in the scroll-bar colour; the scroll bars draw
    // themselves over it through the non-client handler.
    HRGN rest = CreateRectRgnIndirect(&r);
    HRGN inner = CreateRectRgnIndirect(&client);
    // Cutting out the client area leaves only the scroll bars' strips and the corner between them,
    // so the fill cannot touch what the window drew.
    CombineRgn(rest, rest, inner, RGN_DIFF);
    FillRgn(hdc, rest, GetSysColorBrush(COLOR_SCROLLBAR));
    DeleteObject(rest);
    DeleteObject(inner);
    ReleaseDC(hwnd, hdc);
}

LRESULT HitTestFrame(HWND hwnd, LPARAM lParam) {
    // The SHORT casts keep the sign of points left of or above the screen's origin: 0xFFF6 is -10,
    // not 65526.
    POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w)
        return HTNOWHERE;
    RECT c = ScreenClientRect(w);
    if (PtInRect(&c, p))
        return HTCLIENT;
    POINT o = ScreenOrigin(w);
    // The strip is only as high as the client area, so the corner between two scroll bars falls
    // through to HTBORDER.
    if ((w->style & WS_VSCROLL) && p.x >= c.right && p.x < o.x + w->Width() && p.y >= c.top && p.y < c.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && p.y >= c.bottom && p.y < o.y + w->Height() && p.x >= c.left &&
        p.x < c.right)
        return HTHSCROLL;
    return HTBORDER;
}

void StoreText(HWND hwnd, LPCTSTR text) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w)
        return;
    // An integer resource id passed as a pointer is not readable text, so it is stored as empty,
    // like null.
    w->text = (text && !IS_INTRESOURCE(text)) ? CString(text) : CString();
    if (!w->parent)
        Screen::Get().InvalidateTitleBar();
}

} // namespace

namespace platform::gui {

// Null takes the handler out again; DefWindowProc tests for it.
void SetNonClientHandler(NonClientHandler handler) { g_nonClient = handler; }

} // namespace platform::gui

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_nonClient && IsNonClientMessage(message)) {
        LRESULT result = 0;
        if (g_nonClient(hwnd, message, wParam, lParam, &result))
            return result;
    }
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        StoreText(hwnd, cs ? cs->lpszName : nullptr);
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the one to
        // shrink; otherwise it is the RECT itself.
        RECT* r =
            wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        DWORD style, exStyle;
        {
            auto lock = Manager().Lock();
            Window* w = Manager().Find(hwnd);
            if (!w)
                return 0;
            style = w->style;
            exStyle = w->exStyle;
        }
        RECT in = FrameInsets(style, exStyle);
        r->left += in.left;
        r->top += in.top;
        // Keeps a tiny window's client area empty instead of inverted: from 0 to 4 with insets of
        // 3, left becomes 3 and right max(3, 1) = 3.
        r->right = std::max(r->left, r->right - in.right);
        r->bottom = std::max(r->top, r->bottom - in.bottom);
        return 0;
    }
    case WM_NCPAINT:
        PaintFrame(hwnd);
        return 0;
    case WM_NCHITTEST:
        return HitTestFrame(hwnd, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair validates the update region; without it WM_PAINT would keep coming back.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush;
        {
            auto lock = Manager().Lock();
            Window* w = Manager().Find(hwnd);
            brush = w ? w->cls->wc.hbrBackground : nullptr;
        }
        if (!brush)
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_SETTEXT:
        StoreText(hwnd, reinterpret_cast<LPCTSTR>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPTSTR>(lParam);
        int max = static_cast<int>(wParam);
        if (!buffer || max <= 0)
            return 0;
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        // Leaves room for the terminator: "Hello" with max 4 copies "Hel" and returns 3. A window
        // that is gone yields an empty string.
        int n = w ? std::min(w->text.GetLength(), max - 1) : 0;
        if (n > 0)
            std::copy_n(w->text.GetString(), n, buffer);
        buffer[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH: {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        return w ? w->text.GetLength() : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        // The SWP_NO flags say what did not change, hence the negations. A window that handles
        // this message without passing it on here skips this call.
        if (pos)
            SendSizeAndMove(hwnd, !(pos->flags & SWP_NOMOVE), !(pos->flags & SWP_NOSIZE));
        return 0;
    }
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_NCACTIVATE:
        return TRUE;
    default:
        return 0;
    }
}
