/*
 * Keeps sets of pixels as y-x banded rectangle lists and does set algebra on them by sweeping.
 * FromRects, Combine and Intersect cut the plane into horizontal strips from top to bottom, work
 * out the spans of each strip along x and pass them to one RegionBuilder, which merges equal
 * neighbours and computes the bounds at the end. Since the sweeps share that builder, equal pixel
 * sets get equal lists, and operator== depends on this. The point and rectangle queries use the
 * same order to search by bisection and stop early.
 */
#include "platform/gui/region.h"

#include <algorithm>
#include <limits>

namespace platform::gui {

using Span = std::pair<LONG, LONG>;

// Appends bands from top to bottom, merging a band into the one above it when
// they touch and have the same spans.
class RegionBuilder {
public:
    // Strips must arrive from top to bottom, with their spans sorted and not touching. An empty
    // strip is dropped, and the gap it leaves stops a merge, because the next top no longer equals
    // m_prevBottom. With the span 5 to 9, strips 0 to 10 and 10 to 20 become the single rectangle
    // (5, 0, 9, 20).
    void AddBand(LONG top, LONG bottom, std::span<const Span> spans) {
        if (spans.empty() || top >= bottom)
            return;
        // The count is compared first because SameSpans indexes m_rects by it. On the first call
        // m_prevCount is 0 and spans is not empty, so nothing is read.
        if (m_prevCount == spans.size() && m_prevBottom == top && SameSpans(spans)) {
            for (size_t i = m_prevStart; i < m_rects.size(); ++i)
                m_rects[i].bottom = bottom;
            m_prevBottom = bottom;
            return;
        }
        m_prevStart = m_rects.size();
        m_prevCount = spans.size();
        m_prevBottom = bottom;
        for (const auto& s : spans)
            m_rects.push_back(RECT{s.first, top, s.second, bottom});
    }

    // Moves the list out, so a builder yields one region and is then spent.
    Region Finish() {
        Region r;
        r.m_rects = std::move(m_rects);
        if (!r.m_rects.empty()) {
            // Band order gives top and bottom from the first and last rectangles, but any band may
            // reach furthest left or right, so those two need the scan.
            RECT b{std::numeric_limits<LONG>::max(), r.m_rects.front().top, std::numeric_limits<LONG>::min(),
                   r.m_rects.back().bottom};
            for (const auto& rc : r.m_rects) {
                b.left = std::min(b.left, rc.left);
                b.right = std::max(b.right, rc.right);
            }
            r.m_bounds = b;
        }
        return r;
    }

private:
    bool SameSpans(std::span<const Span> spans) const {
        for (size_t i = 0; i < spans.size(); ++i) {
            const RECT& p = m_rects[m_prevStart + i];
            if (p.left != spans[i].first || p.right != spans[i].second)
                return false;
        }
        return true;
    }

    std::vector<RECT> m_rects;
    size_t m_prevStart = 0;
    size_t m_prevCount = 0;
    LONG m_prevBottom = 0;
};

namespace {

// Stands for the position of a side that has run out, so that std::min picks the other side.
constexpr LONG kInfinity = std::numeric_limits<LONG>::max();

// Walks the bands of a region: rectangles [begin, end) share one top and bottom.
struct BandCursor {
    const std::vector<RECT>& rects;
    size_t begin = 0;
    size_t end = 0;

    // Keeps a reference to the list, so the region must outlive the cursor and stay unchanged
    // meanwhile.
    explicit BandCursor(const std::vector<RECT>& r) : rects(r) { Settle(); }
    bool Done() const { return begin >= rects.size(); }
    LONG Top() const { return Done() ? kInfinity : rects[begin].top; }
    LONG Bottom() const { return Done() ? kInfinity : rects[begin].bottom; }
    void Next() {
        begin = end;
        Settle();
    }
    void Settle() {
        // At the end of the list the loop does not run and begin stays at the size, which is what
        // Done tests.
        end = begin;
        while (end < rects.size() && rects[end].top == rects[begin].top)
            ++end;
    }
    // Edge k of the band: left of span k/2 when k is even, else its right.
    size_t EdgeCount() const { return (end - begin) * 2; }
    // With spans 2 to 5 and 8 to 12, edge 3 is the right side of span 1, which is 12.
    LONG Edge(size_t k) const {
        const RECT& r = rects[begin + k / 2];
        return (k & 1) ? r.right : r.left;
    }
};

bool Apply(Region::Op op, bool a, bool b) {
    switch (op) {
    case Region::Op::And:
        return a && b;
    case Region::Op::Or:
        return a || b;
    case Region::Op::Xor:
        return a != b;
    case Region::Op::Diff:
        return a && !b;
    }
    return false;
}

// Combines the spans of two bands (either may be absent) along x.
void CombineSpans(const BandCursor* a, const BandCursor* b, Region::Op op, std::vector<Span>& out) {
    out.clear();
    size_t na = a ? a->EdgeCount() : 0, nb = b ? b->EdgeCount() : 0;
    size_t ia = 0, ib = 0;
    bool inside = false;
    LONG start = 0;
    while (ia < na || ib < nb) {
        LONG xa = ia < na ? a->Edge(ia) : kInfinity;
        LONG xb = ib < nb ? b->Edge(ib) : kInfinity;
        LONG x = std::min(xa, xb);
        // Edges at the same x are consumed together before the state is judged. For Or on 0 to 5
        // and 5 to 9, both sides change at 5, the result stays inside, and one span 0 to 9 comes
        // out instead of two that touch.
        if (xa == x)
            ++ia;
        if (xb == x)
            ++ib;
        // An odd count of passed edges means x lies inside that side's span. For 0 to 10 and 5 to
        // 15 the edges are 0, 5, 10 and 15: Xor gives 0 to 5 and 10 to 15, And gives 5 to 10.
        bool now = Apply(op, ia & 1, ib & 1);
        if (now && !inside)
            start = x;
        else if (!now && inside)
            out.emplace_back(start, x);
        inside = now;
    }
}

// Right and bottom are exclusive, so rectangles that only share an edge do not overlap.
bool BoundsOverlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

Region::Region(const RECT& r) {
    if (r.left < r.right && r.top < r.bottom) {
        m_rects.push_back(r);
        m_bounds = r;
    }
}

Region Region::FromRects(std::span<const RECT> rects) {
    std::vector<RECT> sorted;
    sorted.reserve(rects.size());
    for (const auto& r : rects)
        if (r.left < r.right && r.top < r.bottom)
            sorted.push_back(r);
    std::sort(sorted.begin(), sorted.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    std::vector<LONG> ys;
    ys.reserve(sorted.size() * 2);
    for (const auto& r : sorted) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    // No rectangle starts or ends between two neighbouring values, so each strip has one fixed set
    // of covering rectangles.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    RegionBuilder builder;
    std::vector<const RECT*> active;
    std::vector<Span> covering, spans;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        LONG top = ys[k], bottom = ys[k + 1];
        // What remains after this covers the whole strip, since every bottom is itself one of the
        // ys. The pointers stay valid because sorted no longer changes.
        std::erase_if(active, [top](const RECT* r) { return r->bottom <= top; });
        while (next < sorted.size() && sorted[next].top <= top)
            active.push_back(&sorted[next++]);
        covering.clear();
        for (const RECT* r : active)
            covering.emplace_back(r->left, r->right);
        std::sort(covering.begin(), covering.end());
        spans.clear();
        for (const auto& s : covering) {
            // Equality joins spans that touch, as the band rules demand: 0 to 5, 5 to 8 and 10 to
            // 12 become 0 to 8 and 10 to 12.
            if (!spans.empty() && s.first <= spans.back().second)
                spans.back().second = std::max(spans.back().second, s.second);
            else
                spans.push_back(s);
        }
        builder.AddBand(top, bottom, spans);
    }
    return builder.Finish();
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
    switch (op) {
    case Op::And:
        if (a.IsEmpty() || b.IsEmpty() || !BoundsOverlap(a.m_bounds, b.m_bounds))
            return Region();
        // The bounds of a one-rectangle region are the region itself, so clipping to them is the
        // whole answer.
        if (b.IsRect())
            return a.Intersect(b.m_bounds);
        if (a.IsRect())
            return b.Intersect(a.m_bounds);
        break;
    case Op::Or:
    case Op::Xor:
        if (a.IsEmpty())
            return b;
        if (b.IsEmpty())
            return a;
        break;
    case Op::Diff:
        if (a.IsEmpty() || b.IsEmpty() || !BoundsOverlap(a.m_bounds, b.m_bounds))
            return a;
        break;
    }

    RegionBuilder builder;
    BandCursor ca(a.m_rects), cb(b.m_rects);
    std::vector<Span> spans;
    LONG y = std::min(ca.Top(), cb.Top());
    while (!ca.Done() || !cb.Done()) {
        bool activeA = !ca.Done() && ca.Top() <= y;
        bool activeB = !cb.Done() && cb.Top() <= y;
        // The next y at which a side changes: the bottom of its current band, or the top of a band
        // not yet reached. For bands 0 to 10 and 5 to 15 the strips are 0 to 5, 5 to 10 and 10 to
        // 15.
        LONG nextA = activeA ? ca.Bottom() : ca.Top();
        LONG nextB = activeB ? cb.Bottom() : cb.Top();
        LONG y2 = std::min(nextA, nextB);
        if (activeA || activeB) {
            CombineSpans(activeA ? &ca : nullptr, activeB ? &cb : nullptr, op, spans);
            builder.AddBand(y, y2, spans);
        }
        y = y2;
        // A band may be cut into several strips, so its cursor moves only once y reaches its
        // bottom. This also keeps each later boundary above y, so the sweep always advances.
        if (!ca.Done() && ca.Bottom() <= y)
            ca.Next();
        if (!cb.Done() && cb.Bottom() <= y)
            cb.Next();
    }
    return builder.Finish();
}

bool Region::Contains(int x, int y) const {
    // Bottoms do not decrease along the list, so bisection finds the first band that is not wholly
    // above y.
    auto it =
        std::partition_point(m_rects.begin(), m_rects.end(), [y](const RECT& r) { return r.bottom <= y; });
    for (; it != m_rects.end() && it->top <= y; ++it) {
        // Spans run left to right, so the rest of the band lies further right still.
        if (x < it->left)
            return false;
        if (x < it->right)
            return true;
    }
    return false;
}

bool Region::Intersects(const RECT& r) const {
    if (r.left >= r.right || r.top >= r.bottom || IsEmpty() || !BoundsOverlap(m_bounds, r))
        return false;
    auto it = std::partition_point(m_rects.begin(), m_rects.end(),
                                   [&r](const RECT& rc) { return rc.bottom <= r.top; });
    for (; it != m_rects.end() && it->top < r.bottom; ++it)
        if (it->left < r.right && r.left < it->right)
            return true;
    return false;
}

void Region::Offset(int dx, int dy) {
    if (IsEmpty())
        return;
    for (auto& r : m_rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    m_bounds.left += dx;
    m_bounds.right += dx;
    m_bounds.top += dy;
    m_bounds.bottom += dy;
}

Region Region::Intersect(const RECT& clip) const {
    if (IsEmpty() || !BoundsOverlap(m_bounds, clip))
        return Region();
    if (clip.left <= m_bounds.left && clip.top <= m_bounds.top && clip.right >= m_bounds.right &&
        clip.bottom >= m_bounds.bottom)
        return *this;
    RegionBuilder builder;
    std::vector<Span> spans;
    for (BandCursor band(m_rects); !band.Done(); band.Next()) {
        LONG top = std::max(band.Top(), clip.top), bottom = std::min(band.Bottom(), clip.bottom);
        if (top >= bottom) {
            // Bands from here on start at or below the clip, while a band above it is merely
            // skipped.
            if (band.Top() >= clip.bottom)
                break;
            continue;
        }
        spans.clear();
        for (size_t i = band.begin; i < band.end; ++i) {
            LONG left = std::max(m_rects[i].left, clip.left), right = std::min(m_rects[i].right, clip.right);
            if (left < right)
                spans.emplace_back(left, right);
        }
        // Clipping can make different bands equal, hence the rebuild: spans 0 to 5 and 0 to 8 in
        // touching bands both become 0 to 4 under a clip ending at 4, and merge.
        builder.AddBand(top, bottom, spans);
    }
    return builder.Finish();
}

bool operator==(const Region& a, const Region& b) {
    if (a.m_rects.size() != b.m_rects.size())
        return false;
    for (size_t i = 0; i < a.m_rects.size(); ++i) {
        const RECT &p = a.m_rects[i], &q = b.m_rects[i];
        if (p.left != q.left || p.top != q.top || p.right != q.right || p.bottom != q.bottom)
            return false;
    }
    return true;
}

} // namespace platform::gui
