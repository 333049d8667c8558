// Region handles.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/gui/gdi_objects.h"

using namespace platform::gui;

namespace {

int TypeOf(const Region& r) { return r.IsEmpty() ? NULLREGION : r.IsRect() ? SIMPLEREGION : COMPLEXREGION; }

// Accepts corners in any order: (10, 0, 2, 5) becomes (2, 0, 10, 5). Without this, Region would
// take such a rectangle as empty.
RECT Ordered(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

HRGN AddRegion(Region region) {
    auto o = std::make_shared<RegionObject>();
    o->region = std::move(region);
    return static_cast<HRGN>(GdiTable::Get().Add(o));
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return AddRegion(Region(Ordered(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN ExtCreateRegion(const void* transform, DWORD size, const RGNDATA* data) {
    RGNDATAHEADER header;
    if (transform || !data || size < sizeof header) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Copied out because the caller's block need not be aligned for the header type.
    std::memcpy(static_cast<void*>(&header), data, sizeof header);
    // The order of the tests matters: dwSize is known to be at most size before the subtraction,
    // so that cannot wrap, and dividing avoids an overflow in nCount times the rectangle size. The
    // rectangles are read from offset dwSize, so a longer header is skipped over. If a rectangle
    // takes 16 bytes, a size of 64 with a 32-byte header allows two.
    if (header.dwSize < sizeof header || header.dwSize > size || header.iType != RDH_RECTANGLES ||
        header.nCount > (size - header.dwSize) / sizeof(RECT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<RECT> rects(header.nCount);
    if (header.nCount)
        std::memcpy(static_cast<void*>(rects.data()), reinterpret_cast<const char*>(data) + header.dwSize,
                    header.nCount * sizeof(RECT));
    // FromRects sorts and merges, so the caller's rectangles may overlap, be empty or come in any
    // order.
    return AddRegion(Region::FromRects(rects));
}

DWORD GetRegionData(HRGN region, DWORD size, LPRGNDATA data) {
    auto r = FindRegion(region);
    if (!r)
        return 0;
    const auto& rects = r->region.Rects();
    DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // A null buffer is a request for the size needed; the size argument is then ignored.
    if (!data)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    RGNDATAHEADER header;
    header.nCount = static_cast<DWORD>(rects.size());
    header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    header.rcBound = r->region.Bounds();
    std::memcpy(static_cast<void*>(data), &header, sizeof header);
    if (!rects.empty())
        std::memcpy(reinterpret_cast<char*>(data) + sizeof header, rects.data(), rects.size() * sizeof(RECT));
    // Success returns the size passed in, which can exceed the number of bytes written.
    return size;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = FindRegion(dest), a = FindRegion(src1);
    if (!d || !a)
        return RGN_ERROR;
    // A copy returns before src2 is looked up, so that handle may be null here.
    if (mode == RGN_COPY) {
        d->region = a->region;
        return TypeOf(d->region);
    }
    auto b = FindRegion(src2);
    if (!b)
        return RGN_ERROR;
    Region::Op op;
    switch (mode) {
    case RGN_AND:
        op = Region::Op::And;
        break;
    case RGN_OR:
        op = Region::Op::Or;
        break;
    case RGN_XOR:
        op = Region::Op::Xor;
        break;
    case RGN_DIFF:
        op = Region::Op::Diff;
        break;
    default:
        return RGN_ERROR;
    }
    // Combine builds a separate result before the assignment, so dest may also be one of the
    // sources. It must already exist as a region, since this call fills it and does not create
    // one.
    d->region = Region::Combine(a->region, b->region, op);
    return TypeOf(d->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
    auto r = FindRegion(region);
    if (!r)
        return RGN_ERROR;
    r->region.Offset(dx, dy);
    return TypeOf(r->region);
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto ra = FindRegion(a), rb = FindRegion(b);
    return ra && rb && ra->region == rb->region;
}

int GetRgnBox(HRGN region, LPRECT rect) {
    auto r = FindRegion(region);
    // RGN_ERROR covers a bad handle or null rect; an empty region is a success that reports
    // NULLREGION and its zero bounds.
    if (!r || !rect)
        return RGN_ERROR;
    *rect = r->region.Bounds();
    return TypeOf(r->region);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    auto r = FindRegion(region);
    if (!r)
        return FALSE;
    // Replaces the value inside the existing object, so the handle stays the same.
    r->region = Region(Ordered(left, top, right, bottom));
    return TRUE;
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto r = FindRegion(region);
    return r && r->region.Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    auto r = FindRegion(region);
    // Intersects uses exclusive right and bottom edges, so a rectangle that only touches the
    // region gives FALSE.
    return r && rect && r->region.Intersects(Ordered(rect->left, rect->top, rect->right, rect->bottom));
}
