/*
 * Keeps range, page and position of the scroll bars per window, draws them and turns the stylus on
 * them into WM_VSCROLL and WM_HSCROLL. A window's own bars arrive through NonClient, a control's
 * through Handle; both use Layout, Paint and Track, and differ in coordinates and in who gets the
 * messages. Track only reports: the position changes when the owner's handler calls SetScrollInfo
 * or SetScrollPos. g_lock guards the state and is not recursive, so it must be released before a
 * message or redraw that can lead back here.
 */
#include "platform/gui/scroll_bar.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gui/control_base.h"
#include "platform/gui/controls.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/message_queue.h"
#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"

namespace platform::gui {

namespace {

constexpr UINT_PTR kRepeatTimer = 0xBA55;
// The first wait is longer, so a short tap gives one step. Holding for 600 ms sends at 0, 400, 480
// and 560.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 80;

// min and max are both positions of the range, so it holds max - min + 1 units. A page of 0 means
// no page size was given. trackPos counts only while tracking is set; pos stays as it was during a
// drag until the owner sets it.
struct BarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;
    bool keepWhenIdle = false; // SIF_DISABLENOSCROLL
    bool disabled = false;
};

struct Bars {
    BarState vert, horz, ctl;
    // Every value other than SB_VERT and SB_HORZ falls to ctl, SB_BOTH too, so callers sort that
    // one out first.
    BarState& Of(int bar) { return bar == SB_VERT ? vert : bar == SB_HORZ ? horz : ctl; }
};

std::mutex g_lock;

std::map<HWND, Bars>& States() {
    static auto* states = new std::map<HWND, Bars>; // lives until the process ends
    return *states;
}

// The state of a bar, made on first use; entries of windows that are gone
// are dropped as new ones come.
BarState& StateOf(HWND hwnd, int bar) {
    // The caller holds g_lock, and may use the returned reference only as long as it does: a later
    // call can erase the entry once its window is gone.
    auto& states = States();
    auto it = states.find(hwnd);
    if (it == states.end()) {
        std::erase_if(states, [](const auto& e) { return !IsWindow(e.first); });
        it = states.emplace(hwnd, Bars{}).first;
    }
    return it->second.Of(bar);
}

// The highest position still fills a whole page: 0 to 99 with a page of 25 ends at 75. Pages of 0
// and 1 both end at max, and the result does not fall below min.
int LastPos(const BarState& s) { return std::max(s.min, s.max - std::max(0, static_cast<int>(s.page) - 1)); }

// There is something to scroll only when the page is smaller than the range: for 0 to 9 a page of
// 9 scrolls and a page of 10 does not.
bool Scrolls(const BarState& s) { return s.max > s.min && static_cast<long long>(s.page) <= s.max - s.min; }

bool IsVertical(HWND hwnd, int bar) {
    return bar == SB_VERT || (bar == SB_CTL && (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT));
}

// ---- Geometry, in window coordinates of the window that draws the bar.

struct Geometry {
    RECT bar{};
    RECT less{}; // the up or left arrow
    RECT more{}; // the down or right arrow
    RECT thumb{};
    bool vertical = true;
};

RECT WindowRelativeClient(HWND hwnd) {
    RECT client = {}, window = {};
    GetClientRect(hwnd, &client);
    // A RECT is passed as its two corner points, hence the count of 2.
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(hwnd, &window);
    OffsetRect(&client, -window.left, -window.top);
    return client;
}

// Works from the state it is given and does not take g_lock, so Track can call it with the lock
// held. A control's bar is its client area; a window's bar lies just outside the client area, at
// the right or the bottom.
Geometry Layout(HWND hwnd, int bar, const BarState& s) {
    Geometry g;
    g.vertical = IsVertical(hwnd, bar);
    if (bar == SB_CTL) {
        GetClientRect(hwnd, &g.bar);
    } else {
        RECT c = WindowRelativeClient(hwnd);
        g.bar = g.vertical ? RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom}
                           : RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    }
    RECT b = g.bar;
    int length = g.vertical ? b.bottom - b.top : b.right - b.left;
    int breadth = g.vertical ? b.right - b.left : b.bottom - b.top;
    // Arrows are square until the bar is shorter than two of them; then each gets half and no
    // track is left.
    int arrow = std::min(breadth, length / 2);
    if (g.vertical) {
        g.less = RECT{b.left, b.top, b.right, b.top + arrow};
        g.more = RECT{b.left, b.bottom - arrow, b.right, b.bottom};
    } else {
        g.less = RECT{b.left, b.top, b.left + arrow, b.bottom};
        g.more = RECT{b.right - arrow, b.top, b.right, b.bottom};
    }
    int track = length - 2 * arrow;
    // The thumb stays empty here, which Paint and PartAt take as the sign that there is nothing to
    // drag.
    if (!Scrolls(s) || s.disabled || track <= 0)
        return g;
    long long range = static_cast<long long>(s.max) - s.min + 1;
    // The thumb is to the track as the page is to the range: a track of 200, range 0 to 99 and
    // page 25 give 50. Without a page it is as long as the bar is broad, which is also the least
    // length where the track allows.
    int thumb = s.page ? static_cast<int>(track * static_cast<long long>(s.page) / range) : breadth;
    thumb = std::clamp(thumb, std::min(breadth, track), track);
    // During a drag the thumb follows the stylus, even if the owner leaves pos alone.
    int pos = s.tracking ? s.trackPos : s.pos;
    long long span = static_cast<long long>(LastPos(s)) - s.min;
    // Continuing the example, LastPos is 75, so position 30 puts the thumb at 150 * 30 / 75 = 60
    // along the track. The product is taken in 64 bits so that large ranges do not overflow.
    int offset =
        span > 0 ? static_cast<int>((track - thumb) * (static_cast<long long>(pos) - s.min) / span) : 0;
    offset = std::clamp(offset, 0, track - thumb);
    if (g.vertical)
        g.thumb = RECT{b.left, g.less.bottom + offset, b.right, g.less.bottom + offset + thumb};
    else
        g.thumb = RECT{g.less.right + offset, b.top, g.less.right + offset + thumb, b.bottom};
    return g;
}

// The position whose thumb starts at the offset along the track.
int PosAt(const Geometry& g, const BarState& s, int thumbStart) {
    // The reverse of Layout's offset, rounded to the nearest position: with 150 pixels free and a
    // span of 75, offset 61 gives (75 * 61 + 75) / 150 = 31. Offsets past either end are clamped,
    // so a drag beyond the track stops at min or LastPos.
    int track = g.vertical ? g.more.top - g.less.bottom : g.more.left - g.less.right;
    int thumb = g.vertical ? g.thumb.bottom - g.thumb.top : g.thumb.right - g.thumb.left;
    int free = track - thumb;
    if (free <= 0)
        return s.min;
    int offset = std::clamp(thumbStart - (g.vertical ? g.less.bottom : g.less.right), 0, free);
    long long span = static_cast<long long>(LastPos(s)) - s.min;
    return s.min + static_cast<int>((span * offset + free / 2) / free);
}

void Paint(HDC hdc, const Geometry& g, const BarState& s) {
    FillRect(hdc, &g.bar, GetSysColorBrush(COLOR_SCROLLBAR));
    bool active = Scrolls(s) && !s.disabled;
    COLORREF ink = GetSysColor(active ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (const RECT* r : {&g.less, &g.more}) {
        FillRect(hdc, r, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(hdc, r, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    DrawArrow(hdc, g.less, g.vertical ? ArrowDirection::Up : ArrowDirection::Left, ink);
    DrawArrow(hdc, g.more, g.vertical ? ArrowDirection::Down : ArrowDirection::Right, ink);
    if (!IsRectEmpty(&g.thumb)) {
        FillRect(hdc, &g.thumb, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(hdc, &g.thumb, GetSysColorBrush(COLOR_BTNSHADOW));
    }
}

// Paints in window coordinates through the window's DC. The state is copied first so that no
// drawing happens under g_lock. Where both bars show, the corner between them belongs to neither
// rectangle and is not painted here.
void PaintWindowBars(HWND hwnd) {
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    HDC hdc = GetWindowDC(hwnd);
    for (int bar : {SB_VERT, SB_HORZ}) {
        if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)))
            continue;
        BarState s;
        {
            std::lock_guard guard(g_lock);
            s = StateOf(hwnd, bar);
        }
        Paint(hdc, Layout(hwnd, bar, s), s);
    }
    ReleaseDC(hwnd, hdc);
}

void RedrawBar(HWND hwnd, int bar) {
    if (bar == SB_CTL)
        InvalidateRect(hwnd, nullptr, FALSE);
    else
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME);
}

// Shows or hides a window's bar by its style; the client area changes, and
// the window hears WM_SIZE when it did.
void SetBarShown(HWND hwnd, int bar, bool shown) {
    DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    // Also ends a recursion: a WM_SIZE handler that sets the same range again finds the style
    // already changed and goes no further.
    if (((style & flag) != 0) == shown)
        return;
    RECT before;
    GetClientRect(hwnd, &before);
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(shown ? style | flag : style & ~flag));
    // Nothing moves; SWP_FRAMECHANGED has the client area worked out again for the new style.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT after;
    GetClientRect(hwnd, &after);
    if (!EqualRect(&before, &after))
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.right, after.bottom));
}

// ---- Tracking the stylus.

enum class Part { None, Less, More, PageLess, PageMore, Thumb };

Part PartAt(const Geometry& g, POINT p) {
    // The arrows are tested first because they still take a hit when there is no thumb. The rest
    // of the track is split by the thumb's start into a page back and a page forward.
    if (PtInRect(&g.less, p))
        return Part::Less;
    if (PtInRect(&g.more, p))
        return Part::More;
    if (IsRectEmpty(&g.thumb) || !PtInRect(&g.bar, p))
        return Part::None;
    if (PtInRect(&g.thumb, p))
        return Part::Thumb;
    bool before = g.vertical ? p.y < g.thumb.top : p.x < g.thumb.left;
    return before ? Part::PageLess : Part::PageMore;
}

void Send(HWND hwnd, int bar, WORD code, int pos) {
    bool vertical = IsVertical(hwnd, bar);
    UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    // The message has 16 bits for the position, so 70000 arrives as 4464. While a drag lasts,
    // GetScrollInfo with SIF_TRACKPOS gives the full number.
    WPARAM w = MAKEWPARAM(code, static_cast<WORD>(pos));
    // A control reports to its parent and names itself in lParam; a window's own bar reports to
    // the window with 0 there.
    if (bar == SB_CTL)
        SendMessage(GetParent(hwnd), message, w, reinterpret_cast<LPARAM>(hwnd));
    else
        SendMessage(hwnd, message, w, 0);
}

WORD CodeOf(Part part) {
    // Horizontal bars use the same codes, as Win32 gives left and right the values of up and down.
    // The thumb has codes of its own, sent by Track.
    switch (part) {
    case Part::Less:
        return SB_LINEUP;
    case Part::More:
        return SB_LINEDOWN;
    case Part::PageLess:
        return SB_PAGEUP;
    default:
        return SB_PAGEDOWN;
    }
}

// The point in the coordinates the bar's geometry uses.
POINT BarPoint(HWND hwnd, int bar, POINT screen) {
    if (bar == SB_CTL) {
        ScreenToClient(hwnd, &screen);
        return screen;
    }
    RECT window;
    GetWindowRect(hwnd, &window);
    return POINT{screen.x - window.left, screen.y - window.top};
}

// A copy, so that the caller can lay out, paint and send messages without holding g_lock.
BarState Snapshot(HWND hwnd, int bar) {
    std::lock_guard guard(g_lock);
    return StateOf(hwnd, bar);
}

// Runs a message loop of its own from the press until the stylus lifts, the capture goes
// elsewhere, the window dies or the thread quits. Arrows and page areas send at once and then by
// timer; the thumb sends as it moves. `screen` is in screen coordinates for both kinds of bar.
void Track(HWND hwnd, int bar, POINT screen) {
    BarState s = Snapshot(hwnd, bar);
    Geometry g = Layout(hwnd, bar, s);
    POINT at = BarPoint(hwnd, bar, screen);
    Part part = PartAt(g, at);
    if (part == Part::None || !Scrolls(s) || s.disabled)
        return;
    // How far into the thumb the stylus landed. Subtracted from each later point, it keeps the
    // thumb from jumping to put its edge under the stylus.
    int grab = g.vertical ? at.y - g.thumb.top : at.x - g.thumb.left;
    if (part == Part::Thumb) {
        std::lock_guard guard(g_lock);
        BarState& live = StateOf(hwnd, bar);
        live.tracking = true;
        // Starts at the current position so the thumb stays put until the first move.
        live.trackPos = live.pos;
    } else {
        Send(hwnd, bar, CodeOf(part), 0);
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
    }
    SetCapture(hwnd);
    POINT last = at;
    for (;;) {
        MSG msg;
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // GetMessage has removed WM_QUIT from the queue; it is posted again so that the outer
            // loop ends too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // A handler run by an earlier message may have destroyed the window, and then there is no
        // one left to tell.
        if (!IsWindow(hwnd))
            return;
        if (msg.message == WM_LBUTTONUP || GetCapture() != hwnd)
            break;
        if (msg.message == WM_MOUSEMOVE) {
            last = BarPoint(hwnd, bar, msg.pt);
            if (part == Part::Thumb) {
                int pos;
                {
                    // The new position is stored under the lock, but the redraw and the message
                    // wait until it is released: a handler that calls SetScrollPos would otherwise
                    // block on g_lock.
                    std::lock_guard guard(g_lock);
                    BarState& live = StateOf(hwnd, bar);
                    live.trackPos =
                        PosAt(Layout(hwnd, bar, live), live, (g.vertical ? last.y : last.x) - grab);
                    pos = live.trackPos;
                }
                RedrawBar(hwnd, bar);
                Send(hwnd, bar, SB_THUMBTRACK, pos);
            }
            continue;
        }
        if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == kRepeatTimer) {
            // The same timer id replaces the first, longer wait with the short one.
            SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
            // A page repeats only while the thumb has not reached the stylus.
            if (PartAt(Layout(hwnd, bar, Snapshot(hwnd, bar)), last) == part)
                Send(hwnd, bar, CodeOf(part), 0);
            continue;
        }
        // Other stylus messages are swallowed for the length of the press; everything else is
        // dispatched, so timers and painting go on.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (part == Part::Thumb) {
        int pos;
        {
            std::lock_guard guard(g_lock);
            BarState& live = StateOf(hwnd, bar);
            // Cleared before SB_THUMBPOSITION goes out, so the thumb is drawn from pos again: an
            // owner that ignores the message sees it return to where it was.
            live.tracking = false;
            pos = live.trackPos;
        }
        Send(hwnd, bar, SB_THUMBPOSITION, pos);
    }
    Send(hwnd, bar, SB_ENDSCROLL, 0);
    RedrawBar(hwnd, bar);
}

// The frame's part for the window's bars: painting over what the default
// frame painting leaves, and the stylus on them.
thread_local bool t_paintingFrame = false;

BOOL NonClient(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_NCPAINT) {
        // The nested DefWindowProc call below is not to be handled here again; answering FALSE
        // leaves it to the default painting, which must finish before the bars go on top.
        if (t_paintingFrame)
            return FALSE;
        t_paintingFrame = true;
        DefWindowProc(hwnd, WM_NCPAINT, wParam, lParam);
        t_paintingFrame = false;
        PaintWindowBars(hwnd);
        *result = 0;
        return TRUE;
    }
    if (message == WM_NCLBUTTONDOWN && (wParam == HTVSCROLL || wParam == HTHSCROLL)) {
        // The halves are signed, so 0xFFFB means -5 and not 65531.
        POINT screen{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        Track(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ, screen);
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

// Evaluated for its side effect: the handler is installed when this static object is initialised.
const bool g_installed = (SetNonClientHandler(&NonClient), true);

// The SCROLLBAR control: the whole control is the bar.
class ScrollBarControl : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_PAINT: {
            ControlPaint paint(m_hwnd, Font());
            Paint(paint.dc(), Layout(m_hwnd, SB_CTL, Snapshot(m_hwnd, SB_CTL)), Snapshot(m_hwnd, SB_CTL));
            return 0;
        }
        case WM_LBUTTONDOWN: {
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            // The message carries client coordinates, while Track expects screen coordinates.
            ClientToScreen(m_hwnd, &p);
            Track(m_hwnd, SB_CTL, p);
            return 0;
        }
        default:
            return Default(message, wParam, lParam);
        }
    }
};

} // namespace

void RegisterScrollBarClass() { RegisterControlClass<ScrollBarControl>(WC_SCROLLBAR); }

} // namespace platform::gui

using namespace platform::gui;

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    // The range check also turns away SB_BOTH; one bar is set at a time.
    if (!info || !IsWindow(hwnd) || bar < SB_HORZ || bar > SB_CTL)
        return 0;
    // Only a new range or page decides anew whether the bar shows.
    bool layout = (info->fMask & (SIF_RANGE | SIF_PAGE)) != 0;
    BarState s;
    {
        std::lock_guard guard(g_lock);
        BarState& live = StateOf(hwnd, bar);
        // Order matters: the page is cut to the new range, and the position is clamped last,
        // against both. Range 0 to 99 with page 25 turns a position of 90 into 75. A maximum below
        // the minimum is raised to it.
        if (info->fMask & SIF_RANGE) {
            live.min = info->nMin;
            live.max = std::max(info->nMin, info->nMax);
        }
        if (info->fMask & SIF_PAGE)
            live.page = static_cast<UINT>(
                std::min<long long>(info->nPage, static_cast<long long>(live.max) - live.min + 1));
        if (info->fMask & SIF_POS)
            live.pos = info->nPos;
        live.pos = std::clamp(live.pos, live.min, LastPos(live));
        if (layout)
            live.keepWhenIdle = (info->fMask & SIF_DISABLENOSCROLL) != 0;
        s = live;
    }
    // Done on the copy after the lock is released, since SetBarShown can send WM_SIZE and its
    // handler may call back here. With SIF_DISABLENOSCROLL an idle bar stays visible without a
    // thumb.
    if (bar != SB_CTL && layout)
        SetBarShown(hwnd, bar, Scrolls(s) || s.keepWhenIdle);
    if (redraw)
        RedrawBar(hwnd, bar);
    return s.pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!info || !IsWindow(hwnd) || bar < SB_HORZ || bar > SB_CTL)
        return FALSE;
    // A bar that was not set up before reads as 0 to 100 at position 0. Only the fields named in
    // fMask are written.
    BarState s = Snapshot(hwnd, bar);
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.min;
        info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.tracking ? s.trackPos : s.pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    // Read before the change, because SetScrollInfo returns the new, clamped position instead.
    int old = GetScrollPos(hwnd, bar);
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si;
    // Without SIF_DISABLENOSCROLL in the mask the bar is hidden when the new range does not
    // scroll, as with 0 to 0.
    si.fMask = SIF_RANGE;
    si.nMin = minPos;
    si.nMax = maxPos;
    return IsWindow(hwnd) && (SetScrollInfo(hwnd, bar, &si, redraw), TRUE);
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    // On failure neither output is touched.
    if (!GetScrollInfo(hwnd, bar, &si))
        return FALSE;
    if (minPos)
        *minPos = si.nMin;
    if (maxPos)
        *maxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!IsWindow(hwnd))
        return FALSE;
    if (bar == SB_CTL)
        return ShowWindow(hwnd, show ? SW_SHOWNOACTIVATE : SW_HIDE), TRUE;
    // Changes only the style, not the stored range; the next SetScrollInfo with a range or page
    // decides again whether the bar shows.
    if (bar == SB_VERT || bar == SB_BOTH)
        SetBarShown(hwnd, SB_VERT, show != FALSE);
    if (bar == SB_HORZ || bar == SB_BOTH)
        SetBarShown(hwnd, SB_HORZ, show != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
    if (!IsWindow(hwnd))
        return FALSE;
    for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
        // SB_BOTH stands for the window's two bars and leaves the control's state alone.
        if (b != bar && !(bar == SB_BOTH && b != SB_CTL))
            continue;
        {
            std::lock_guard guard(g_lock);
            // The bar is switched as a whole: ESB_DISABLE_BOTH disables it and any other value
            // enables it.
            StateOf(hwnd, b).disabled = arrows == ESB_DISABLE_BOTH;
        }
        RedrawBar(hwnd, b);
    }
    return TRUE;
}
