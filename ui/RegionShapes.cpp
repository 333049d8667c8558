// Rounded rectangles and ellipses stepped row by row with the midpoint
// ellipse method, and frames along a region's outline.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "ui/Regions.h"

HRGN RgnFromRoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    const RECT asGiven{left, top, right, bottom};
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // Wide enough for the squares and products of any two coordinates.
    const int64_t w = std::min<int64_t>(std::llabs(ellipseWidth), int64_t(right) - left);
    const int64_t h = std::min<int64_t>(std::llabs(ellipseHeight), int64_t(bottom) - top);

    CRegionData region;
    if (w < 2 || h < 2) {
        if (!region.SetRect(RECT{left, top, right, bottom}))
            return nullptr;
        return region.CreateRegion();
    }
    if (!region.Allocate(1))
        return nullptr;

    const int64_t a2 = w * w / 4, b2 = h * h / 4;
    int64_t xd = 0, yd = a2 * h;
    int64_t d = a2 / 4 - yd / 2 + b2;
    int64_t rowLeft = left + w / 2, rowRight = right - w / 2;
    int64_t y1 = top, y2 = bottom;
    bool ok = true;
    auto addRow = [&](int64_t y) {
        ok = ok && UnionRectWithRegion(RECT{LONG(rowLeft), LONG(y), LONG(rowRight), LONG(y + 1)}, region);
    };
    // Adds the current row at the top and at the bottom, moving both inward.
    auto addRows = [&] {
        addRow(y1++);
        addRow(--y2);
    };

    // The upper and lower arcs, while they are flatter than 45 degrees.
    while (xd < yd) {
        if (d > 0) {
            addRows();
            yd -= 2 * a2;
            d -= yd;
        }
        --rowLeft;
        ++rowRight;
        xd += 2 * b2;
        d += b2 + xd;
    }
    // The steep parts at the sides.
    d += (3 * (a2 - b2) / 2 - (xd + yd)) / 2;
    while (yd >= 0) {
        addRows();
        if (d < 0) {
            --rowLeft;
            ++rowRight;
            xd += 2 * b2;
            d += xd;
        }
        yd -= 2 * a2;
        d += a2 - yd;
    }
    if (y1 <= y2)
        ok = ok && UnionRectWithRegion(RECT{LONG(rowLeft), LONG(y1), LONG(rowRight), LONG(y2)}, region);
    if (!ok)
        return nullptr;
    region.SetBound(asGiven);
    return region.CreateRegion();
}

HRGN RgnFromEllipse(int left, int top, int right, int bottom) {
    return RgnFromRoundRect(left, top, right, bottom, right - left, bottom - top);
}

HRGN RgnFrame(HRGN region, int frameWidth, int frameHeight) {
    CRegionData source;
    if (!source.ReadRegion(region) || source.IsEmpty())
        return nullptr;
    // The interior is what stays inside the region when it is moved by the
    // frame's width and height in each of the four directions.
    const POINT shifts[4] = {{-frameWidth, 0}, {frameWidth, 0}, {0, -frameHeight}, {0, frameHeight}};
    CRegionData interior;
    if (!interior.CopyFrom(source))
        return nullptr;
    for (const POINT& shift : shifts) {
        CRegionData moved;
        if (!moved.CopyFrom(source))
            return nullptr;
        moved.Offset(shift.x, shift.y);
        if (!RegionIntersect(interior, interior, moved))
            return nullptr;
    }
    CRegionData frame;
    if (!RegionSubtract(frame, source, interior))
        return nullptr;
    return frame.CreateRegion();
}

BOOL FillRgnFrame(HDC hdc, HRGN region, HBRUSH brush, int frameWidth, int frameHeight) {
    if (!hdc)
        return FALSE;
    HRGN frame = RgnFrame(region, frameWidth, frameHeight);
    if (!frame)
        return FALSE;
    BOOL filled = FillRgn(hdc, frame, brush);
    DeleteObject(frame);
    return filled;
}
