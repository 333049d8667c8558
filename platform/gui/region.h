// A set of pixels held as y-x banded rectangles: the value behind region
// handles, clip regions and update regions.
//
// Bands are sorted top to bottom and do not overlap; the rectangles of a band
// share its top and bottom, are sorted left to right and neither overlap nor
// touch; two adjacent bands with the same spans are merged. So two regions with
// the same pixels have the same rectangles.
#pragma once

#include <span>
#include <vector>

#include "platform/core/types.h"

namespace platform::gui {

class Region {
public:
    enum class Op { And, Or, Xor, Diff };

    Region() = default;
    explicit Region(const RECT& r);

    // The union of any rectangles, in any order, overlapping or not; empty
    // rectangles take no part.
    static Region FromRects(std::span<const RECT> rects);
    static Region Combine(const Region& a, const Region& b, Op op);

    bool IsEmpty() const { return m_rects.empty(); }
    // The bounding rectangle; all zeros when empty.
    const RECT& Bounds() const { return m_bounds; }
    const std::vector<RECT>& Rects() const { return m_rects; }
    bool IsRect() const { return m_rects.size() == 1; }

    bool Contains(int x, int y) const;
    bool Intersects(const RECT& r) const;
    void Offset(int dx, int dy);

    Region Intersect(const RECT& r) const;
    Region Intersect(const Region& r) const { return Combine(*this, r, Op::And); }
    Region Union(const Region& r) const { return Combine(*this, r, Op::Or); }
    Region Subtract(const Region& r) const { return Combine(*this, r, Op::Diff); }

    friend bool operator==(const Region& a, const Region& b);

private:
    friend class RegionBuilder;
    std::vector<RECT> m_rects;
    RECT m_bounds;
};

} // namespace platform::gui
