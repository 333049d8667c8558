// Polygons scan-converted with an edge table: every edge that is not
// horizontal covers the scan lines from its upper end to the line before its
// lower end, and its crossing moves from line to line with integer
// Bresenham steps (the first pixel at or right of the true crossing). The
// active edges of a line, sorted by crossing, bound its spans by the even-odd
// or the winding rule.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/Regions.h"

namespace {

struct Edge {
    int64_t x;     // crossing on the current scan line
    int64_t yTop;  // first scan line
    int64_t yEnd;  // the line after the last
    bool downward; // runs down in point order (the winding rule counts +1)
    int64_t m, m1, incr1, incr2, error;

    void Step() {
        bool takeLarger = m1 > 0 ? error > 0 : error >= 0;
        if (takeLarger) {
            x += m1;
            error += incr1;
        } else {
            x += m;
            error += incr2;
        }
    }
};

Edge MakeEdge(POINT from, POINT to) {
    const bool downward = from.y < to.y;
    const POINT& upper = downward ? from : to;
    const POINT& lower = downward ? to : from;
    Edge e{};
    e.x = upper.x;
    e.yTop = upper.y;
    e.yEnd = lower.y;
    e.downward = downward;
    const int64_t dy = int64_t(lower.y) - upper.y, dx = int64_t(lower.x) - upper.x;
    e.m = dx / dy;
    if (dx < 0) {
        e.m1 = e.m - 1;
        e.incr1 = -2 * dx + 2 * dy * e.m1;
        e.incr2 = -2 * dx + 2 * dy * e.m;
        e.error = 2 * e.m * dy - 2 * dx - 2 * dy;
    } else {
        e.m1 = e.m + 1;
        e.incr1 = 2 * dx - 2 * dy * e.m1;
        e.incr2 = 2 * dx - 2 * dy * e.m;
        e.error = -2 * e.m * dy + 2 * dx;
    }
    return e;
}

// A single polygon that is an axis-aligned rectangle: four corners (or five
// with the first repeated) whose sides alternate between horizontal and
// vertical.
bool IsRectangle(const POINT* p, int count) {
    if (count == 5 && (p[4].x != p[0].x || p[4].y != p[0].y))
        return false;
    if (count != 4 && count != 5)
        return false;
    bool horizontalFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    bool verticalFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    return horizontalFirst || verticalFirst;
}

// Collects the spans of each scan line as rectangles; a line whose spans are
// those of the line above extends that line's rectangles down.
class SpanCollector {
public:
    void AddLine(int64_t y, const std::vector<std::pair<int64_t, int64_t>>& spans) {
        if (spans.empty())
            return;
        if (m_lineBottom == y && spans == m_lineSpans) {
            for (size_t i = m_lineStart; i < m_rects.size(); ++i)
                m_rects[i].bottom = LONG(y + 1);
        } else {
            m_lineStart = m_rects.size();
            m_lineSpans = spans;
            for (auto [x1, x2] : spans)
                m_rects.push_back(RECT{LONG(x1), LONG(y), LONG(x2), LONG(y + 1)});
        }
        m_lineBottom = y + 1;
    }

    HRGN CreateRegion() const {
        CRegionData data;
        if (!data.Allocate(static_cast<DWORD>(m_rects.size())))
            return nullptr;
        for (const RECT& r : m_rects) {
            if (!data.Append(r.left, r.top, r.right, r.bottom))
                return nullptr;
        }
        return data.CreateRegion();
    }

private:
    std::vector<RECT> m_rects;
    std::vector<std::pair<int64_t, int64_t>> m_lineSpans;
    size_t m_lineStart = 0;
    int64_t m_lineBottom = 0;
};

void Spans(const std::vector<Edge*>& active, bool winding, std::vector<std::pair<int64_t, int64_t>>& spans) {
    spans.clear();
    auto add = [&](int64_t x1, int64_t x2) {
        if (x1 < x2)
            spans.emplace_back(x1, x2);
    };
    if (!winding) {
        for (size_t i = 0; i + 1 < active.size(); i += 2)
            add(active[i]->x, active[i + 1]->x);
        return;
    }
    int count = 0;
    int64_t start = 0;
    for (const Edge* e : active) {
        int before = count;
        count += e->downward ? 1 : -1;
        if (before == 0 && count != 0)
            start = e->x;
        else if (before != 0 && count == 0)
            add(start, e->x);
    }
}

} // namespace

HRGN RgnFromPolyPolygon(const POINT* points, const int* counts, int polygons, int fillMode) {
    if (!points || !counts || polygons <= 0)
        return nullptr;
    if (polygons == 1 && IsRectangle(points, counts[0])) {
        const POINT* end = points + counts[0];
        auto [minX, maxX] = std::minmax_element(points, end, [](POINT a, POINT b) { return a.x < b.x; });
        auto [minY, maxY] = std::minmax_element(points, end, [](POINT a, POINT b) { return a.y < b.y; });
        return CreateRectRgn(minX->x, minY->y, maxX->x, maxY->y);
    }

    std::vector<Edge> edges;
    const POINT* polygon = points;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0)
            return nullptr;
        for (int k = 0; k < counts[i]; ++k) {
            POINT from = polygon[k], to = polygon[(k + 1) % counts[i]];
            if (from.y != to.y)
                edges.push_back(MakeEdge(from, to));
        }
        polygon += counts[i];
    }
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });

    SpanCollector collector;
    std::vector<Edge*> active;
    std::vector<std::pair<int64_t, int64_t>> spans;
    auto byX = [](const Edge* a, const Edge* b) { return a->x < b->x; };
    size_t next = 0;
    int64_t y = edges.empty() ? 0 : edges.front().yTop;
    while (next < edges.size() || !active.empty()) {
        if (active.empty())
            y = std::max(y, edges[next].yTop);
        for (; next < edges.size() && edges[next].yTop == y; ++next)
            active.insert(std::upper_bound(active.begin(), active.end(), &edges[next], byX), &edges[next]);
        Spans(active, fillMode == RGN_WINDING, spans);
        collector.AddLine(y, spans);
        // An edge leaves after its last line; the others step to the next.
        std::erase_if(active, [y](const Edge* e) { return e->yEnd == y + 1; });
        for (Edge* e : active)
            e->Step();
        // Insertion sort: the order changes by little from line to line.
        for (size_t i = 1; i < active.size(); ++i)
            for (size_t k = i; k > 0 && active[k]->x < active[k - 1]->x; --k)
                std::swap(active[k], active[k - 1]);
        ++y;
    }
    return collector.CreateRegion();
}

HRGN RgnFromPolygon(const POINT* points, int count, int fillMode) {
    return RgnFromPolyPolygon(points, &count, 1, fillMode);
}
