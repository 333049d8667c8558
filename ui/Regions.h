// Non-rectangular regions made from rectangle lists: rounded rectangles,
// ellipses, polygons and frames along a region's outline. The lists are held
// in the platform's RGNDATA layout, combined with banded set operations, and
// handed to the platform as regions (ExtCreateRegion).
//
// Every region returned here is new and is deleted by the caller; NULL means
// none could be made (no memory, or nothing to make it from).
#pragma once

#include "platform/gui/gdi.h"

// A region in memory: one heap block in the RGNDATA layout, the header and
// then the rectangles. The set operations leave it in y-x banded form:
// rectangles sorted by top and then left, a band's rectangles sharing top and
// bottom and neither overlapping nor touching, bands apart, and two adjacent
// bands with the same spans merged. An empty region has no rectangles and a
// zero bound. A block that could not be allocated is not valid, and every
// operation on it fails.
class CRegionData {
public:
    CRegionData() = default;
    ~CRegionData();
    CRegionData(CRegionData&& other) noexcept;
    CRegionData& operator=(CRegionData&& other) noexcept;
    CRegionData(const CRegionData&) = delete;
    CRegionData& operator=(const CRegionData&) = delete;

    // An empty region with room for the rectangles (at least one).
    BOOL Allocate(DWORD capacity);
    // The region of one rectangle; an empty rectangle gives an empty region.
    BOOL SetRect(const RECT& rect);
    // The banded rectangles of a platform region.
    BOOL ReadRegion(HRGN region);
    BOOL CopyFrom(const CRegionData& other);
    // A new platform region of the rectangles.
    HRGN CreateRegion() const;

    BOOL IsValid() const { return m_pBlock != nullptr; }
    BOOL IsEmpty() const { return GetCount() == 0; }
    DWORD GetCount() const;
    DWORD GetCapacity() const;
    const RECT* GetRects() const;
    const RECT& GetBound() const;
    void SetBound(const RECT& bound);
    // The bound worked out from banded rectangles.
    void ComputeBound();
    void Offset(int dx, int dy);

    // Appends a rectangle, doubling the buffer first when fewer than two free
    // places would remain.
    BOOL Append(LONG left, LONG top, LONG right, LONG bottom);
    RECT* GetRects();
    void Truncate(DWORD count);
    // Gives back the unused room of a result that uses less than half of it.
    void Shrink();

private:
    RGNDATA* m_pBlock = nullptr;
};

// The set operations. The destination may be one of the sources; it is left
// alone when a FALSE result says memory could not be had.
BOOL RegionIntersect(CRegionData& dest, const CRegionData& region1, const CRegionData& region2);
BOOL RegionUnion(CRegionData& dest, const CRegionData& region1, const CRegionData& region2);
BOOL RegionSubtract(CRegionData& dest, const CRegionData& region1, const CRegionData& region2);
BOOL UnionRectWithRegion(const RECT& rect, CRegionData& region);

// A rounded rectangle with corner ellipses of the given width and height,
// which are cut to the rectangle's size; the corners may come in any order.
// Ellipses narrower or lower than 2 pixels give the plain rectangle.
HRGN RgnFromRoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
HRGN RgnFromEllipse(int left, int top, int right, int bottom);

// The fill mode of the polygon regions that selects the winding rule; any
// other value selects the even-odd rule.
constexpr int RGN_WINDING = 100;

// Polygons scan-converted as the platform fills them: each scan line covers
// the pixels from the first pixel at or right of an edge crossing to the pixel
// before the next crossing, so the right and bottom edges stay outside.
HRGN RgnFromPolygon(const POINT* points, int count, int fillMode);
HRGN RgnFromPolyPolygon(const POINT* points, const int* counts, int polygons, int fillMode);

// The band of the given width and height along the inside of the region's
// outline; NULL when the region is empty or its data cannot be read.
HRGN RgnFrame(HRGN region, int frameWidth, int frameHeight);
// Fills the frame of the region with the brush; FALSE without a device
// context or when no frame could be made.
BOOL FillRgnFrame(HDC hdc, HRGN region, HBRUSH brush, int frameWidth, int frameHeight);
