/*
 * Implements device contexts: each HDC is looked up in a table and leads to a DeviceContext with
 * its selected objects, colours, origins and clip. Memory contexts draw on the surface of their
 * selected bitmap; window contexts draw on a given surface, limited by a system clip, and gather
 * damage that reaches the surface when they are released or deleted. The application's clip is
 * kept in device coordinates and the system clip in surface coordinates; Clip joins them on demand
 * and caches the result. Code that changes the clip or the surface must therefore call
 * ClipChanged.
 */
#include "platform/gui/dc.h"

#include "platform/core/geometry.h"
#include "platform/gui/gdi.h"
#include "platform/gui/screen.h"

namespace platform::gui {

namespace {

template <class T> std::shared_ptr<T> Stock(int index, DWORD type) {
    return GdiTable::Get().FindAs<T>(GetStockObject(index), type);
}

int RegionType(const Region& r) {
    return r.IsEmpty() ? NULLREGION : r.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

// The current clip region in device coordinates; the whole surface when none.
Region DeviceClip(DeviceContext& dc) {
    // The system clip is left out here; Clip applies it later. Without an application clip, the
    // surface bounds are moved back by the origin: an 800 by 600 surface with origin (10, 20)
    // gives (-10, -20, 790, 580).
    if (dc.state.clip)
        return *dc.state.clip;
    RECT all = dc.surface->Bounds();
    OffsetRect(&all, -dc.surfaceOrigin.x, -dc.surfaceOrigin.y);
    return Region(all);
}

int SetDeviceClip(DeviceContext& dc, std::optional<Region> clip) {
    dc.state.clip = std::move(clip);
    dc.ClipChanged();
    // The answer describes the effective clip, not the region just set: a plain rectangle lying
    // wholly outside the system clip yields NULLREGION.
    return RegionType(dc.Clip());
}

// RGN_COPY has no counterpart here and would fall into Diff, so callers must deal with it first.
Region::Op OpFromMode(int mode) {
    switch (mode) {
    case RGN_AND:
        return Region::Op::And;
    case RGN_OR:
        return Region::Op::Or;
    case RGN_XOR:
        return Region::Op::Xor;
    default:
        return Region::Op::Diff;
    }
}

} // namespace

DeviceContext::DeviceContext(std::shared_ptr<Surface> target, bool isMemory)
    : memory(isMemory), surface(std::move(target)) {
    // Each object is kept twice: the pointer is what the context works with, the handle is what
    // SelectObject and GetCurrentObject give back. The two must change together.
    state.pen = Stock<PenObject>(BLACK_PEN, OBJ_PEN);
    state.penHandle = GetStockObject(BLACK_PEN);
    state.brush = Stock<BrushObject>(WHITE_BRUSH, OBJ_BRUSH);
    state.brushHandle = GetStockObject(WHITE_BRUSH);
    state.font = Stock<FontObject>(SYSTEM_FONT, OBJ_FONT);
    state.fontHandle = GetStockObject(SYSTEM_FONT);
    // Memory contexts are created with a null target; selecting the default bitmap supplies their
    // surface.
    if (memory)
        SelectBitmap(FindBitmap(DefaultBitmap()), DefaultBitmap());
}

const Region& DeviceContext::Clip() {
    if (!m_clipValid) {
        Region r(surface->Bounds());
        if (systemClip)
            r = r.Intersect(*systemClip);
        if (state.clip) {
            // The copy is shifted from device to surface coordinates, leaving the stored clip as
            // it was. With origin (10, 20), a clip of (0, 0, 50, 50) becomes (10, 20, 60, 70).
            Region c = *state.clip;
            c.Offset(surfaceOrigin.x, surfaceOrigin.y);
            r = r.Intersect(c);
        }
        m_clip = std::move(r);
        m_clipValid = true;
    }
    return m_clip;
}

RECT DeviceContext::ToSurface(const RECT& r) const {
    return RECT{r.left + OffsetX(), r.top + OffsetY(), r.right + OffsetX(), r.bottom + OffsetY()};
}

// Damage is one bounding rectangle, so two small marks in opposite corners count as everything
// between them. Memory contexts gather none.
void DeviceContext::Damage(const RECT& surfaceRect) {
    if (!memory)
        UnionRect(&m_damage, &m_damage, &surfaceRect);
}

void DeviceContext::FlushDamage() {
    if (!IsRectEmpty(&m_damage))
        surface->AddDamage(m_damage);
    // Emptied so that a second flush does not report the same area again.
    m_damage = RECT{};
}

// The bitmap must not be null, because its surface is taken at once. State, surface and clip cache
// move together here; setting state.bitmap alone would leave drawing on the old surface.
void DeviceContext::SelectBitmap(std::shared_ptr<BitmapObject> bitmap, HGDIOBJ handle) {
    state.bitmap = std::move(bitmap);
    state.bitmapHandle = handle;
    surface = state.bitmap->surface;
    ClipChanged();
}

DcTable& DcTable::Get() {
    // Never deleted, so the table can still be used by destructors that run at process exit.
    static DcTable* table = new DcTable; // lives until the process ends
    return *table;
}

HDC CreateSurfaceContext(std::shared_ptr<Surface> surface) {
    auto dc = std::make_shared<DeviceContext>(nullptr, true);
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->surface = std::move(surface);
    // Replaces the default bitmap chosen by the constructor. This bitmap has no handle, so
    // GetCurrentObject answers null for OBJ_BITMAP.
    dc->SelectBitmap(std::move(bitmap), nullptr);
    return DcTable::Get().Add(std::move(dc));
}

HDC CreateWindowContext(HWND hwnd, std::shared_ptr<Surface> surface, POINT origin, const Region& clip) {
    auto dc = std::make_shared<DeviceContext>(std::move(surface), false);
    // Origin and system clip are set directly, without ClipChanged; that works because nothing has
    // asked this context for Clip yet.
    dc->hwnd = hwnd;
    dc->surfaceOrigin = origin;
    dc->systemClip = clip;
    return DcTable::Get().Add(std::move(dc));
}

bool ReleaseWindowContext(HDC hdc) {
    auto dc = FindDC(hdc);
    if (!dc || dc->memory)
        return false;
    // Must come before the removal, while the context and its gathered damage are still reachable
    // through the table.
    dc->FlushDamage();
    return DcTable::Get().Remove(hdc);
}

} // namespace platform::gui

using namespace platform::gui;

HDC CreateCompatibleDC(HDC hdc) {
    // A null handle is accepted. A given context is checked for validity, but nothing is copied
    // from it.
    if (hdc && !FindDC(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return DcTable::Get().Add(std::make_shared<DeviceContext>(nullptr, true));
}

BOOL DeleteDC(HDC hdc) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    dc->FlushDamage();
    return DcTable::Get().Remove(hdc);
}

int SaveDC(HDC hdc) {
    auto dc = FindDC(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->state);
    // The level returned is the new depth of the stack, counted from 1, as RestoreDC expects it.
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    int count = static_cast<int>(dc->saved.size());
    // A negative value counts back from the newest level. With three saved, -1 gives level 3 and
    // -3 gives level 1; 0 and -4 both give 0 and are refused.
    int level = saved < 0 ? count + saved + 1 : saved;
    if (level < 1 || level > count)
        return FALSE;
    DcState state = dc->saved[static_cast<size_t>(level - 1)];
    // Drops the restored level and those above it: restoring level 1 of 3 empties the stack.
    dc->saved.resize(static_cast<size_t>(level - 1));
    // Compared before the state is overwritten. The surface is not part of the saved state, so a
    // changed bitmap has to be selected again to switch it.
    bool bitmapChanged = state.bitmapHandle != dc->state.bitmapHandle;
    dc->state = std::move(state);
    if (dc->memory && bitmapChanged && dc->state.bitmap)
        dc->SelectBitmap(dc->state.bitmap, dc->state.bitmapHandle);
    dc->ClipChanged();
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!FindDC(hdc))
        return 0;
    auto& screen = Screen::Get();
    SIZE size = screen.Size();
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Millimetres from pixels, with 25.4 mm to the inch kept in integers: 1920 pixels at 96
        // dpi give 1920 * 254 / 960 = 508.
        return size.cx * 254 / (screen.Dpi() * 10);
    case VERTSIZE:
        return size.cy * 254 / (screen.Dpi() * 10);
    case HORZRES:
        return size.cx;
    case VERTRES:
        return size.cy;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return screen.Dpi();
    default:
        return 0;
    }
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->state.viewportOrg;
    // ClipChanged is not needed, since the stored clip is in device coordinates and does not move
    // with the viewport origin.
    dc->state.viewportOrg = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin) {
    auto dc = FindDC(hdc);
    if (!dc || !origin)
        return FALSE;
    *origin = dc->state.viewportOrg;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    return SetViewportOrgEx(hdc, dc->state.viewportOrg.x + dx, dc->state.viewportOrg.y + dy, previous);
}

// The simple state setters: each returns the old value, or the failure value
// for a handle that is not a context.
#define DC_SETTER(Type, Name, field, failure)                                                                \
    Type Name(HDC hdc, Type value) {                                                                         \
        auto dc = FindDC(hdc);                                                                               \
        if (!dc)                                                                                             \
            return failure;                                                                                  \
        Type old = dc->state.field;                                                                          \
        dc->state.field = value;                                                                             \
        return old;                                                                                          \
    }
#define DC_GETTER(Type, Name, field, failure)                                                                \
    Type Name(HDC hdc) {                                                                                     \
        auto dc = FindDC(hdc);                                                                               \
        return dc ? dc->state.field : failure;                                                               \
    }
// Values are stored unchecked. Colours and text alignment fail with CLR_INVALID because 0 is a
// valid value for them (black, default alignment); the int modes fail with 0.
DC_SETTER(COLORREF, SetTextColor, textColor, CLR_INVALID)
DC_GETTER(COLORREF, GetTextColor, textColor, CLR_INVALID)
DC_SETTER(COLORREF, SetBkColor, bkColor, CLR_INVALID)
DC_GETTER(COLORREF, GetBkColor, bkColor, CLR_INVALID)
DC_SETTER(int, SetBkMode, bkMode, 0)
DC_GETTER(int, GetBkMode, bkMode, 0)
DC_SETTER(int, SetROP2, rop2, 0)
DC_GETTER(int, GetROP2, rop2, 0)
DC_SETTER(int, SetPolyFillMode, polyFillMode, 0)
DC_SETTER(int, SetStretchBltMode, stretchMode, 0)
DC_SETTER(UINT, SetTextAlign, textAlign, CLR_INVALID)
DC_GETTER(UINT, GetTextAlign, textAlign, CLR_INVALID)
#undef DC_SETTER
#undef DC_GETTER

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = FindDC(hdc);
    if (!dc)
        return nullptr;
    HGDIOBJ old = nullptr;
    // Brushes have their own lookup, tried ahead of the general table, which is why the switch
    // below has no case for them.
    if (auto brush = FindBrush(static_cast<HBRUSH>(object))) {
        old = dc->state.brushHandle;
        dc->state.brush = brush;
        dc->state.brushHandle = object;
        return old;
    }
    auto o = GdiTable::Get().Find(object);
    if (!o)
        return nullptr;
    switch (o->type) {
    case OBJ_PEN:
        old = dc->state.penHandle;
        dc->state.pen = std::static_pointer_cast<PenObject>(o);
        dc->state.penHandle = object;
        return old;
    case OBJ_FONT:
        old = dc->state.fontHandle;
        dc->state.font = std::static_pointer_cast<FontObject>(o);
        dc->state.fontHandle = object;
        return old;
    case OBJ_BITMAP:
        // A window context keeps the surface it was created with, so bitmaps are refused there.
        if (!dc->memory)
            return nullptr;
        old = dc->state.bitmapHandle;
        dc->SelectBitmap(std::static_pointer_cast<BitmapObject>(o), object);
        return old;
    case OBJ_REGION:
        // The result is the region type cast to a handle, not a previous object; it must not be
        // selected back or deleted.
        return reinterpret_cast<HGDIOBJ>(
            static_cast<std::intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    default:
        return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = FindDC(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->state.penHandle;
    case OBJ_BRUSH:
        return dc->state.brushHandle;
    case OBJ_FONT:
        return dc->state.fontHandle;
    case OBJ_BITMAP:
        return dc->state.bitmapHandle;
    default:
        return nullptr;
    }
}

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    auto dc = FindDC(hdc);
    if (!dc || mode < RGN_AND || mode > RGN_COPY)
        return RGN_ERROR;
    // Separates a null region, which has a meaning for RGN_COPY, from a handle that names no
    // region, which is an error.
    auto r = region ? FindRegion(region) : nullptr;
    if (region && !r)
        return RGN_ERROR;
    // Copying a null region removes the application's clip, leaving the surface bounds and the
    // system clip. The other modes need a region, hence the check after this one.
    if (mode == RGN_COPY)
        return SetDeviceClip(*dc, r ? std::optional<Region>(r->region) : std::nullopt);
    if (!r)
        return RGN_ERROR;
    return SetDeviceClip(*dc, Region::Combine(DeviceClip(*dc), r->region, OpFromMode(mode)));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc)
        return RGN_ERROR;
    // Only the viewport origin is added, giving device coordinates; Clip adds the surface origin
    // later. With a viewport origin of (5, 5), left 10 becomes 15.
    RECT r{left + dc->state.viewportOrg.x, top + dc->state.viewportOrg.y, right + dc->state.viewportOrg.x,
           bottom + dc->state.viewportOrg.y};
    return SetDeviceClip(*dc, DeviceClip(*dc).Subtract(Region(r)));
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc)
        return RGN_ERROR;
    RECT r{left + dc->state.viewportOrg.x, top + dc->state.viewportOrg.y, right + dc->state.viewportOrg.x,
           bottom + dc->state.viewportOrg.y};
    return SetDeviceClip(*dc, DeviceClip(*dc).Intersect(r));
}

int GetClipBox(HDC hdc, LPRECT rect) {
    auto dc = FindDC(hdc);
    if (!dc || !rect)
        return RGN_ERROR;
    const Region& clip = dc->Clip();
    *rect = clip.Bounds();
    // The box is in surface coordinates and is moved back to the caller's logical ones. The box of
    // an empty clip is not shifted.
    if (!clip.IsEmpty())
        OffsetRect(rect, -dc->OffsetX(), -dc->OffsetY());
    return RegionType(clip);
}

int GetClipRgn(HDC hdc, HRGN region) {
    auto dc = FindDC(hdc);
    auto r = FindRegion(region);
    if (!dc || !r)
        return -1;
    // Reports just the application's clip, in device coordinates and without the system clip. With
    // none set, the answer is 0 and the caller's region stays untouched.
    if (!dc->state.clip)
        return 0;
    r->region = *dc->state.clip;
    return 1;
}
