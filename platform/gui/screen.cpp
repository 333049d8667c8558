/*
 * Composes the windows' surfaces, the title bar and the desktop into one frame and hands it to the
 * display, which also supplies the input. Drawing leaves damage on the surfaces; Idle gathers it
 * into m_dirty, Compose redraws that region from front to back, and m_presentDirty holds what the
 * display has yet to receive. One thread's queue drives the display, and PollInput and Idle leave
 * other threads' calls without effect. The window manager's lock guards this state; nested calls
 * take it again, so it has to be re-entrant. The free functions at the end answer from the same
 * Screen object.
 */
#include "platform/gui/screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/environment.h"
#include "platform/core/time.h"
#include "platform/display/display.h"
#include "platform/gui/dc.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdi_objects.h"
#include "platform/gui/message_queue.h"
#include "platform/gui/raster.h"
#include "platform/gui/shapes.h"
#include "platform/gui/text.h"
#include "platform/gui/window.h"
#include "platform/gui/window_manager.h"

namespace platform::gui {

namespace {

constexpr int kBarHeight = 26; // title bar and menu bar, at 96 dots per inch

std::pair<int, int> ScreenSizeFromEnvironment() {
    // Both numbers must parse and lie in 64 to 8192, or the whole text is dropped: "800x600" gives
    // 800 by 600, while "800" and "800x20" both give 480 by 640.
    int w = 0, h = 0;
    std::string text = EnvOr("BRISVANE_SCREEN", "480x640");
    if (std::sscanf(text.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
        return {480, 640};
    return {w, h};
}

int DpiFromEnvironment() {
    // Text that is no number becomes 0 in atoi, fails the range test and ends as 192.
    int dpi = std::atoi(EnvOr("BRISVANE_DPI", "192").c_str());
    return dpi >= 48 && dpi <= 960 ? dpi : 192;
}

WindowManager& Manager() { return WindowManager::Get(); }

// Makes each cursor once, as a stock object with no picture set. The handle's identity is what
// counts: other code compares m_cursor with SystemCursor(true) to decide whether the wait ring
// shows.
HCURSOR SystemCursor(bool wait) {
    static HCURSOR arrow = [] {
        auto o = std::make_shared<IconObject>();
        o->stock = true;
        return static_cast<HCURSOR>(GdiTable::Get().Add(o));
    }();
    static HCURSOR busy = [] {
        auto o = std::make_shared<IconObject>();
        o->stock = true;
        return static_cast<HCURSOR>(GdiTable::Get().Add(o));
    }();
    return wait ? busy : arrow;
}

} // namespace

Screen& Screen::Get() {
    static Screen* screen = new Screen; // lives until the process ends
    return *screen;
}

// m_dpi is set before the body runs because Scale needs it for the height of the title bar's
// surface.
Screen::Screen() : m_dpi(DpiFromEnvironment()) {
    auto [w, h] = ScreenSizeFromEnvironment();
    m_width = w;
    m_height = h;
    m_frame = std::make_unique<Surface>(w, h);
    m_desktop = std::make_shared<Surface>(w, h);
    m_desktop->Fill(m_desktop->Bounds(), PixelFromColor(GetSysColor(COLOR_BACKGROUND)));
    m_titleBar = std::make_shared<Surface>(w, Scale(kBarHeight));
    m_dirty = Region(Bounds());
    m_cursor = SystemCursor(false);
}

SIZE Screen::Size() const {
    auto lock = Manager().Lock();
    return SIZE{m_width, m_height};
}

int Screen::Scale(int value) const {
    // The magnitude is rounded and the sign put back, so 3 and -3 scale alike: at 120 dots (3 *
    // 120 + 48) / 96 is 4, and -3 gives -4.
    int magnitude = (std::abs(value) * m_dpi + 48) / 96;
    return value < 0 ? -magnitude : magnitude;
}

RECT Screen::Bounds() const {
    auto lock = Manager().Lock();
    return RECT{0, 0, m_width, m_height};
}

RECT Screen::WorkArea() const {
    auto lock = Manager().Lock();
    // The menu bar's strip is taken off whether or not the title bar shows. At 480 by 640 and 192
    // dots a bar is 52 high, so the area is 0, 52, 480, 588, or starts at 0 without a title bar.
    return RECT{0, m_titleBarVisible ? Scale(kBarHeight) : 0, m_width, m_height - Scale(kBarHeight)};
}

RECT Screen::TitleBarRect() const {
    auto lock = Manager().Lock();
    return m_titleBarVisible ? RECT{0, 0, m_width, Scale(kBarHeight)} : RECT{};
}

RECT Screen::MenuBarRect() const {
    auto lock = Manager().Lock();
    return RECT{0, m_height - Scale(kBarHeight), m_width, m_height};
}

RECT Screen::OkButtonRect() const {
    // A hidden title bar takes the button with it. Otherwise, 480 wide at 192 dots, the margin is
    // 6 and the button spans 414 to 474 across and 6 to 46 down.
    RECT bar = TitleBarRect();
    if (IsRectEmpty(&bar))
        return bar;
    int margin = Scale(3);
    return RECT{bar.right - Scale(30) - margin, bar.top + margin, bar.right - margin, bar.bottom - margin};
}

void Screen::SetTitleBarVisible(bool visible) {
    auto lock = Manager().Lock();
    if (m_titleBarVisible == visible)
        return;
    m_titleBarVisible = visible;
    m_titleDirty = true;
    // The strip is composed again either way: to lay the bar over the windows, or to bring back
    // what was under it.
    m_dirty = m_dirty.Union(Region(RECT{0, 0, m_width, Scale(kBarHeight)}));
}

void Screen::SetSize(int width, int height) { ApplySize(width, height, true); }

// Works in two stages: under the lock it swaps the surfaces and notes the windows to move; with
// the lock released it calls into the windows, whose handlers can run code of their own. Handles
// are noted, not Window pointers, since a handler may destroy a window later in the list.
// tellDisplay says whether the display is told to follow.
void Screen::ApplySize(int width, int height, bool tellDisplay) {
    std::vector<std::pair<HWND, RECT>> moves;
    std::vector<HWND> all;
    {
        auto lock = Manager().Lock();
        if (width < 64 || height < 64 || (width == m_width && height == m_height))
            return;
        // Both must be read before m_width and m_height change, as the windows are matched against
        // them below.
        RECT oldWork = WorkArea(), oldFull = Bounds();
        m_width = width;
        m_height = height;
        RECT newWork = WorkArea(), newFull = Bounds();
        m_frame = std::make_unique<Surface>(width, height);
        auto desktop = std::make_shared<Surface>(width, height);
        // The background goes down first, to fill what the old desktop picture does not reach on a
        // larger screen.
        desktop->Fill(desktop->Bounds(), PixelFromColor(GetSysColor(COLOR_BACKGROUND)));
        desktop->CopyFrom(*m_desktop);
        m_desktop = std::move(desktop);
        m_titleBar = std::make_shared<Surface>(width, Scale(kBarHeight));
        m_titleDirty = true;
        m_dirty = Region(newFull);
        for (Window* w : Manager().TopLevel()) {
            if (EqualRect(&w->rect, &oldWork))
                moves.emplace_back(w->hwnd, newWork);
            else if (EqualRect(&w->rect, &oldFull))
                moves.emplace_back(w->hwnd, newFull);
        }
        for (Window* w : Manager().AllWindows())
            all.push_back(w->hwnd);
    }
    if (tellDisplay && m_display)
        m_display->Resize(width, height);
    for (auto& [hwnd, r] : moves)
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND hwnd : all)
        SendMessage(hwnd, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
}

void Screen::SetDisplay(std::unique_ptr<display::Display> display) {
    auto queue = ThreadQueue::Current();
    auto lock = Manager().Lock();
    // The old queue must drop its waiter before the assignment below destroys the display that the
    // waiter points to.
    if (auto old = m_displayQueue.lock())
        old->SetWaiter(nullptr);
    m_display = std::move(display);
    m_displayQueue = queue;
    queue->SetWaiter(m_display.get());
    // The new display has shown nothing yet, so the whole frame is due.
    m_presentDirty = Bounds();
    m_dirty = Region(Bounds());
    m_titleDirty = true;
}

display::Display* Screen::GetDisplay() {
    auto lock = Manager().Lock();
    return m_display.get();
}

// Takes no lock itself; OnDisplayThread calls it with the lock held.
void Screen::EnsureDisplay() {
    if (m_display)
        return;
    m_display = display::CreateDefaultDisplay(m_width, m_height);
    if (auto queue = m_displayQueue.lock())
        queue->SetWaiter(m_display.get());
    m_presentDirty = Bounds();
}

bool Screen::OnDisplayThread(ThreadQueue& queue) {
    auto lock = Manager().Lock();
    auto current = m_displayQueue.lock();
    // A living queue keeps the role. m_displayQueue is weak, so once that queue is gone the
    // pointer is empty and another thread can take over.
    if (current)
        return current.get() == &queue;
    // The first thread that runs a message loop with a top-level window of
    // its own drives the display from then on.
    for (Window* w : Manager().TopLevel())
        if (w->queue.get() == &queue) {
            m_displayQueue = queue.shared_from_this();
            EnsureDisplay();
            // EnsureDisplay returns early when a display is already open, as after a change of
            // thread, so the waiter is set here too.
            queue.SetWaiter(m_display.get());
            return true;
        }
    return false;
}

void Screen::Invalidate(const RECT& screenRect) {
    auto lock = Manager().Lock();
    RECT r;
    RECT bounds{0, 0, m_width, m_height};
    if (IntersectRect(&r, &screenRect, &bounds))
        m_dirty = m_dirty.Union(Region(r));
}

void Screen::InvalidateAll() {
    auto lock = Manager().Lock();
    m_dirty = Region(RECT{0, 0, m_width, m_height});
    m_titleDirty = true;
}

void Screen::InvalidateTitleBar() {
    auto lock = Manager().Lock();
    // Only a flag: GatherDamage adds the strip to m_dirty and Compose repaints it. While the bar
    // is hidden the flag stays set for its return.
    m_titleDirty = true;
}

// Needs the caller to hold the lock. Damage is taken from each window's surface, moved to screen
// coordinates and cut to what is visible; a hidden window's damage is taken and dropped.
void Screen::GatherDamage() {
    for (Window* w : Manager().AllWindows()) {
        RECT d = w->surface->TakeDamage();
        if (IsRectEmpty(&d) || !IsVisibleChain(w))
            continue;
        POINT o = ScreenOrigin(w);
        OffsetRect(&d, o.x, o.y);
        RECT visible = VisibleScreenRect(w);
        if (IntersectRect(&d, &d, &visible))
            m_dirty = m_dirty.Union(Region(d));
    }
    RECT desk = m_desktop->TakeDamage();
    if (!IsRectEmpty(&desk))
        m_dirty = m_dirty.Union(Region(desk));
    if (m_titleDirty && m_titleBarVisible)
        m_dirty = m_dirty.Union(Region(TitleBarRect()));
    // While the wait cursor is set, the ring's square counts as damaged at each pass, so what lies
    // under the ring is composed afresh before the ring goes over it.
    if (m_cursor == SystemCursor(true))
        m_dirty = m_dirty.Union(Region(WaitIndicatorRect()));
}

// Draws a window and its children from front to back. `remaining` holds the pixels not yet
// claimed; what is drawn is subtracted, so windows handled later cannot paint over it.
void Screen::ComposeWindow(Window* w, Region& remaining) {
    RECT visible = VisibleScreenRect(w);
    if (IsRectEmpty(&visible) || !remaining.Intersects(visible))
        return;
    // Children lie above their parent: they take their part first, the
    // transparent ones after their siblings.
    for (bool transparent : {false, true})
        for (Window* c : w->children)
            if (c->Visible() && ((c->exStyle & WS_EX_TRANSPARENT) != 0) == transparent)
                ComposeWindow(c, remaining);
    Region part = remaining.Intersect(visible);
    POINT o = ScreenOrigin(w);
    // The visible part can start inside the window: with an origin of -10 and a visible left of 0,
    // copying begins at column 10 of the surface.
    raster::Blit(*m_frame, part, visible, *w->surface, visible.left - o.x, visible.top - o.y, 0xCC, 0);
    remaining = remaining.Subtract(part);
}

const Surface& Screen::Compose() {
    auto lock = Manager().Lock();
    // Must come before the title bar is painted: it reads m_titleDirty, which is cleared below, to
    // put the strip into m_dirty.
    GatherDamage();
    if (m_titleDirty && m_titleBarVisible) {
        PaintTitleBar();
        m_titleDirty = false;
    }
    if (m_dirty.IsEmpty())
        return *m_frame;
    Region remaining = m_dirty;
    if (m_titleBarVisible) {
        // The bar claims its part ahead of the windows, so a window reaching under it does not
        // cover it.
        RECT bar = TitleBarRect();
        Region part = remaining.Intersect(bar);
        raster::Blit(*m_frame, part, bar, *m_titleBar, 0, 0, 0xCC, 0);
        remaining = remaining.Subtract(part);
    }
    for (Window* top : Manager().TopLevel())
        if (top->Visible() && !remaining.IsEmpty())
            ComposeWindow(top, remaining);
    raster::Blit(*m_frame, remaining, Bounds(), *m_desktop, 0, 0, 0xCC, 0);
    if (m_cursor == SystemCursor(true))
        PaintWaitIndicator();
    // Joined to the earlier rectangle, since Compose can run several times before Idle presents
    // and clears it.
    UnionRect(&m_presentDirty, &m_presentDirty, &m_dirty.Bounds());
    m_dirty = Region();
    return *m_frame;
}

RECT Screen::WaitIndicatorRect() const {
    // At 480 by 640 and 192 dots r is 32, which gives the square 208, 288, 272, 352.
    int r = Scale(16);
    return RECT{m_width / 2 - r, m_height / 2 - r, m_width / 2 + r, m_height / 2 + r};
}

void Screen::PaintWaitIndicator() {
    // A ring in the highlight colour in the middle of the screen.
    RECT outer = WaitIndicatorRect(), inner = outer;
    int thickness = Scale(4);
    InflateRect(&inner, -thickness, -thickness);
    // Corner sizes equal to the full width and height make each rounded rectangle a circle;
    // subtracting the inner one leaves the ring.
    Region ring =
        Region::FromRects(shapes::RoundRectSpans(outer, outer.right - outer.left, outer.bottom - outer.top))
            .Subtract(Region::FromRects(
                shapes::RoundRectSpans(inner, inner.right - inner.left, inner.bottom - inner.top)));
    raster::Fill(*m_frame, ring, outer, PixelFromColor(GetSysColor(COLOR_HIGHLIGHT)));
}

void Screen::PaintTitleBar() {
    // The active window's title at the left, the OK button at the right, in
    // the caption colours and a bold face of the device's.
    CString title;
    if (Window* active = Manager().Find(Manager().active))
        title = active->text;
    // The bar's surface starts at the screen's origin, so OkButtonRect's screen coordinates fit it
    // unchanged.
    HDC hdc = CreateSurfaceContext(m_titleBar);
    auto dc = FindDC(hdc);
    // Made once and kept, as m_dpi does not change after construction. A negative height asks for
    // the height of the characters, here 26 at 192 dots.
    if (!m_titleFont) {
        m_titleFont = std::make_shared<FontObject>();
        m_titleFont->font.lfHeight = -Scale(13);
        m_titleFont->font.lfWeight = FW_BOLD;
    }
    dc->state.font = m_titleFont;
    RECT bar{0, 0, m_titleBar->Width(), m_titleBar->Height()};
    FillRect(hdc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT ok = OkButtonRect();
    if (Manager().active) {
        HBRUSH frame = GetSysColorBrush(COLOR_CAPTIONTEXT);
        FrameRect(hdc, &ok, frame);
        DrawText(hdc, u"ok", 2, &ok, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RECT text{Scale(6), 0, ok.left - Scale(6), bar.bottom};
    DrawText(hdc, title, title.GetLength(), &text,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    DeleteDC(hdc);
}

bool Screen::PollInput(ThreadQueue& queue) {
    if (!OnDisplayThread(queue))
        return false;
    std::vector<display::InputEvent> events;
    {
        // Events are taken under the lock but delivered after it is released.
        auto lock = Manager().Lock();
        m_display->TakeInput(events);
    }
    for (const auto& e : events)
        Deliver(e);
    return !events.empty();
}

int Screen::Idle(ThreadQueue& queue) {
    if (!OnDisplayThread(queue))
        return -1;
    auto lock = Manager().Lock();
    // Windows that drew have only marked their own surfaces; without this step the test below
    // would miss them.
    GatherDamage();
    if (m_dirty.IsEmpty() && IsRectEmpty(&m_presentDirty) && !(m_titleDirty && m_titleBarVisible))
        return -1;
    DWORD now = GetTickCount();
    // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32
    // ms. A gap too large for an int turns negative and counts as due. With an interval of 16 and
    // 5 ms gone, the answer is 11.
    int since = static_cast<int>(now - m_lastPresent);
    int interval = m_display->FrameIntervalMs();
    if (since >= 0 && since < interval)
        return interval - since;
    const Surface& frame = Compose();
    m_display->Present(frame, m_presentDirty);
    m_presentDirty = RECT{};
    m_lastPresent = now;
    return -1;
}

HCURSOR Screen::SetCursor(HCURSOR cursor) {
    auto lock = Manager().Lock();
    HCURSOR old = m_cursor;
    m_cursor = cursor;
    // Only a change to or from the wait cursor touches the screen. On leaving it GatherDamage no
    // longer adds the square, so this is what erases the ring.
    if ((old == SystemCursor(true)) != (cursor == SystemCursor(true)))
        m_dirty = m_dirty.Union(Region(WaitIndicatorRect()));
    return old;
}

} // namespace platform::gui

using namespace platform::gui;

// Border, frame and edge widths are plain pixels; bars, icons and the double-click distance grow
// with the dots per inch. An index not listed gives 0.
int GetSystemMetrics(int index) {
    auto& screen = Screen::Get();
    SIZE size = screen.Size();
    RECT work = screen.WorkArea();
    switch (index) {
    case SM_CXSCREEN:
        return size.cx;
    case SM_CYSCREEN:
        return size.cy;
    case SM_CXFULLSCREEN:
        return work.right - work.left;
    case SM_CYFULLSCREEN:
        return work.bottom - work.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return screen.Scale(13);
    case SM_CYCAPTION:
    case SM_CYMENU:
        return screen.Scale(kBarHeight);
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return screen.Scale(32);
    case SM_CXSMICON:
    case SM_CYSMICON:
        return screen.Scale(16);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return screen.Scale(4);
    default:
        return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, LPVOID value, UINT) {
    // The work area is the one setting answered; other actions, or no place to put it, give FALSE.
    if (action != SPI_GETWORKAREA || !value)
        return FALSE;
    *static_cast<RECT*>(value) = Screen::Get().WorkArea();
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name) {
    if (instance)
        return nullptr;
    // Names are compared as pointers, so only the IDC_ values themselves match, not a text with
    // the same number.
    if (name == IDC_ARROW)
        return SystemCursor(false);
    if (name == IDC_WAIT)
        return SystemCursor(true);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) { return Screen::Get().SetCursor(cursor); }

HCURSOR GetCursor() { return Screen::Get().GetCursor(); }
