// Invalid regions, WM_PAINT and the contexts of windows.
#include "platform/core/time.h"
#include "platform/gui/dc.h"
#include "platform/gui/gdi.h"
#include "platform/gui/message_queue.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"
#include "platform/gui/window_manager.h"

using namespace platform::gui;

namespace {

WindowManager& Manager() { return WindowManager::Get(); }

// Adds to (or takes from) a window's update region; the part is in client
// coordinates, NULL meaning the whole client area.
BOOL ChangeUpdate(HWND hwnd, const Region* part, bool add, bool erase) {
    // With no window the part and the add flag are not looked at: each top-level window is
    // invalidated whole, even when the call came from ValidateRect or ValidateRgn.
    if (!hwnd) {
        // The whole screen: every top-level window.
        auto lock = Manager().Lock();
        for (Window* w : Manager().TopLevel())
            InvalidateWhole(w, erase, true);
        return TRUE;
    }
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT all = w->ClientSize();
    // Cutting the part to the client area keeps the update region within it. With a client area of
    // 100 by 50, the part (80, 40, 120, 60) adds just (80, 40, 100, 50).
    Region area = part ? part->Intersect(all) : Region(all);
    if (add) {
        // Parts pile up until painted or validated, and one request to erase holds for the whole
        // region, even if later calls pass erase as false.
        w->update = w->update.Union(area);
        w->erase = w->erase || erase;
        // No message is posted for the change. The owning thread may be asleep in its queue's
        // Wait, so it is woken to look for paint work through FindPaintMessage.
        w->queue->Wake();
    } else {
        w->update = w->update.Subtract(area);
        // The request to erase lasts as long as some part is still invalid; validating one piece
        // of several does not drop it.
        if (w->update.IsEmpty())
            w->erase = false;
    }
    return TRUE;
}

// Returns a copy, so the caller's region can change afterwards. An unknown handle gives an empty
// region, which adds or takes nothing; callers sort out a null handle first, since that means the
// whole client area.
Region RegionOf(HRGN region) {
    auto r = FindRegion(region);
    return r ? r->region : Region();
}

void InvalidateChildren(HWND hwnd, bool erase) {
    auto lock = Manager().Lock();
    if (Window* w = Manager().Find(hwnd))
        for (Window* c : w->children)
            InvalidateWhole(c, erase, true);
}

} // namespace

namespace platform::gui {

// Makes WM_PAINT from the windows' state instead of taking it from a list. Nothing is cleared when
// it is found, so the same window is reported again until BeginPaint or a validation empties its
// update region and internalPaint is off.
bool FindPaintMessage(ThreadQueue& queue, HWND filter, UINT first, UINT last, MSG* out) {
    // A range of 0 to 0 means no filter. A range for keys, such as 0x0100 to 0x0109, leaves out
    // WM_PAINT (0x000F) and ends the search here.
    if (!((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last)))
        return false;
    for (;;) {
        HWND frameOnly = nullptr;
        {
            auto lock = Manager().Lock();
            for (Window* w : Manager().AllWindows()) {
                if (w->queue.get() != &queue || (filter && w->hwnd != filter) || w->destroying ||
                    !IsVisibleChain(w))
                    continue;
                if (!w->update.IsEmpty() || w->internalPaint) {
                    *out = MSG{w->hwnd, WM_PAINT, 0, 0, GetTickCount(), CursorPosition()};
                    return true;
                }
                // The flag is cleared under the lock before the message goes out; otherwise the
                // next round of the loop would find the same frame again and never end.
                if (w->ncDirty) {
                    w->ncDirty = false;
                    frameOnly = w->hwnd;
                    break;
                }
            }
        }
        if (!frameOnly)
            return false;
        // Sent after the lock is released, because the window procedure may call back into this
        // layer. It may also create or destroy windows, so the search starts afresh. A wParam of 1
        // stands for the whole frame.
        SendMessage(frameOnly, WM_NCPAINT, 1, 0);
    }
}

} // namespace platform::gui

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
    if (!rect)
        return ChangeUpdate(hwnd, nullptr, true, erase);
    Region part(*rect);
    return ChangeUpdate(hwnd, &part, true, erase);
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (!region)
        return ChangeUpdate(hwnd, nullptr, true, erase);
    Region part = RegionOf(region);
    return ChangeUpdate(hwnd, &part, true, erase);
}

BOOL ValidateRect(HWND hwnd, LPCRECT rect) {
    if (!rect)
        return ChangeUpdate(hwnd, nullptr, false, false);
    Region part(*rect);
    return ChangeUpdate(hwnd, &part, false, false);
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    if (!region)
        return ChangeUpdate(hwnd, nullptr, false, false);
    Region part = RegionOf(region);
    return ChangeUpdate(hwnd, &part, false, false);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->update.Bounds();
    return !w->update.IsEmpty();
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
    auto r = FindRegion(region);
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w || !r)
        return RGN_ERROR;
    // The caller's region receives a copy and the window's own stays as it was, so the paint
    // remains due.
    r->region = w->update;
    return w->update.IsEmpty() ? NULLREGION : w->update.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

BOOL UpdateWindow(HWND hwnd) {
    bool pending;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return FALSE;
        // Decided under the lock, but sent after it is released. The direct send passes by the
        // posted messages, so the window has handled WM_PAINT when this returns.
        pending = IsVisibleChain(w) && (!w->update.IsEmpty() || w->internalPaint);
    }
    if (pending)
        SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, LPCRECT rect, HRGN region, UINT flags) {
    if (!hwnd)
        return FALSE;
    Region part;
    bool whole = !rect && !region;
    // A region takes precedence over a rectangle when both are given; with neither, the whole
    // client area is meant.
    if (region)
        part = RegionOf(region);
    else if (rect)
        part = Region(*rect);
    if (flags & RDW_INVALIDATE)
        ChangeUpdate(hwnd, whole ? nullptr : &part, true, flags & RDW_ERASE);
    // Runs after the invalidation, so with both flags set the same part is taken out again.
    if (flags & RDW_VALIDATE)
        ChangeUpdate(hwnd, whole ? nullptr : &part, false, false);
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w)
            return FALSE;
        if (flags & RDW_FRAME)
            w->ncDirty = true;
        if (flags & RDW_INTERNALPAINT)
            w->internalPaint = true;
        if (flags & RDW_NOINTERNALPAINT)
            w->internalPaint = false;
    }
    if ((flags & RDW_INVALIDATE) && (flags & RDW_ALLCHILDREN))
        InvalidateChildren(hwnd, flags & RDW_ERASE);
    // Both flags lead to a full WM_PAINT. It comes last so that it sees the changes made above,
    // and the window itself is painted before its direct children.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        UpdateWindow(hwnd);
        if (flags & RDW_ALLCHILDREN)
            for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                UpdateWindow(c);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    bool frame;
    {
        auto lock = Manager().Lock();
        Window* w = Manager().Find(hwnd);
        if (!w || !ps)
            return nullptr;
        frame = w->ncDirty;
        w->ncDirty = false;
    }
    if (frame)
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    Region update;
    bool erase;
    HDC hdc;
    {
        auto lock = Manager().Lock();
        // Looked up again because the WM_NCPAINT handler ran without the lock and may have
        // destroyed the window.
        Window* w = Manager().Find(hwnd);
        if (!w)
            return nullptr;
        // The client area may have shrunk since the region was gathered, so it is cut to the
        // present size.
        update = w->update.Intersect(w->ClientSize());
        erase = w->erase;
        // Emptied before the caller draws: whatever is invalidated during painting then leads to
        // another WM_PAINT instead of being wiped out at the end.
        w->update = Region();
        w->erase = false;
        w->internalPaint = false;
        Region clip = update;
        // The context draws on the surface of the whole window, so the clip moves from client to
        // window coordinates. With the client area at (4, 24), an update of (0, 0, 10, 10) becomes
        // (4, 24, 14, 34).
        clip.Offset(w->client.left, w->client.top);
        hdc = CreateWindowContext(hwnd, w->surface, POINT{w->client.left, w->client.top}, clip);
    }
    ps->hdc = hdc;
    ps->rcPaint = update.Bounds();
    // The window is asked to erase just when an erase is due. A nonzero answer means it did, and
    // fErase is then false; a zero answer leaves the erasing to the caller.
    ps->fErase = erase && !SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) { return ps && ReleaseWindowContext(ps->hdc); }

HDC GetDC(HWND hwnd) {
    if (!hwnd) {
        auto& screen = Screen::Get();
        return CreateWindowContext(nullptr, screen.Desktop(), POINT{}, Region(screen.Bounds()));
    }
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w)
        return nullptr;
    // Clips to the whole client area whatever the update region holds, and leaves that region
    // alone, unlike BeginPaint.
    Region clip(w->client);
    return CreateWindowContext(hwnd, w->surface, POINT{w->client.left, w->client.top}, clip);
}

HDC GetWindowDC(HWND hwnd) {
    if (!hwnd)
        return GetDC(nullptr);
    auto lock = Manager().Lock();
    Window* w = Manager().Find(hwnd);
    if (!w)
        return nullptr;
    // The origin is the window's own corner, so the frame can be drawn as well as the client area.
    return CreateWindowContext(hwnd, w->surface, POINT{}, Region(RECT{0, 0, w->Width(), w->Height()}));
}

int ReleaseDC(HWND, HDC hdc) { return ReleaseWindowContext(hdc) ? 1 : 0; }
