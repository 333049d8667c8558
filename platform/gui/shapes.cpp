/*
 * Turns outlines into lists of rectangles that cover their pixels. The line functions either step
 * from end to end or cut the shape row by row; the polygon and the rounded rectangle go down the
 * rows and sample at the height of the pixel centres, y + 0.5. What they find on a row goes
 * through AddSpan, which looks just at the end of the list, so pieces merge when neighbours arrive
 * one after the other. Nothing is kept between calls.
 */
#include "platform/gui/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform::gui::shapes {

namespace {

// Appends one row's span, extending the rectangle above when it has the same
// edges, or the previous span of the same row when they touch.
void AddSpan(std::vector<RECT>& out, int y, int x0, int x1) {
    // Rounding can leave a span without pixels, so callers pass their edges unchecked.
    if (x0 >= x1)
        return;
    if (!out.empty()) {
        RECT& last = out.back();
        // A line running left adds its pixels backwards: [5,6) and then [4,5) on one row become
        // [4,6).
        if (last.top == y && last.bottom == y + 1 && (last.right == x0 || last.left == x1)) {
            last.left = std::min<LONG>(last.left, x0);
            last.right = std::max<LONG>(last.right, x1);
            return;
        }
        // Growing down needs rows in rising order. The size test stops a span that shares its
        // first row with the one before it: after [0,2) and [5,7), a row with just [5,7) starts a
        // new rectangle.
        if (last.bottom == y && last.left == x0 && last.right == x1 &&
            (out.size() < 2 || out[out.size() - 2].bottom <= last.top)) {
            last.bottom = y + 1;
            return;
        }
    }
    out.push_back(RECT{x0, y, x1, y + 1});
}

// The pixels whose centres lie in [lo, hi].
void AddCentres(std::vector<RECT>& out, int y, double lo, double hi) {
    // Pixel x has its centre at x + 0.5, and both limits count as inside: lo = 2.5 and hi = 5.5
    // give pixels 2 to 5.
    int x0 = static_cast<int>(std::ceil(lo - 0.5)), x1 = static_cast<int>(std::floor(hi - 0.5));
    AddSpan(out, y, x0, x1 + 1);
}

// Plots from a up to but not including b, so equal points plot nothing; i counts the pixels from
// 0. From (0,0) to (4,2) it visits (0,0), (1,1), (2,1), (3,2).
template <class Plot> void Bresenham(POINT a, POINT b, Plot plot) {
    int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    for (int i = 0; x != b.x || y != b.y; ++i) {
        plot(x, y, i);
        // Taken before err changes, so both tests judge the same error and a diagonal step can
        // pass both.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Starts as the whole row and shrinks with each Meet, which takes its ends in either order because
// dividing by a negative slope swaps them.
struct Interval {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    bool Empty() const { return lo > hi; }
    void Meet(double a, double b) {
        lo = std::max(lo, std::min(a, b));
        hi = std::min(hi, std::max(a, b));
    }
};

} // namespace

std::vector<RECT> ThinLine(POINT a, POINT b) {
    std::vector<RECT> out;
    Bresenham(a, b, [&](int x, int y, int) { AddSpan(out, y, x, x + 1); });
    return out;
}

void DashedLine(POINT a, POINT b, int on, int off, std::vector<RECT>& dashes, std::vector<RECT>& gaps) {
    // With on = 3 and off = 2, pixels 0 to 2 are dash, 3 and 4 gap, and 5 starts the next dash.
    // The sum must not be zero.
    Bresenham(a, b, [&](int x, int y, int i) { AddSpan(i % (on + off) < on ? dashes : gaps, y, x, x + 1); });
}

// Joins two discs of radius width / 2 and the band between them. That shape is convex, so one
// interval per row is enough; equal ends leave a single disc.
std::vector<RECT> ThickLine(POINT a, POINT b, int width) {
    std::vector<RECT> out;
    double r = width / 2.0;
    double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
    int top = static_cast<int>(std::floor(std::min(ay, by) - r)),
        bottom = static_cast<int>(std::ceil(std::max(ay, by) + r));
    for (int y = top; y <= bottom; ++y) {
        double yc = y + 0.5;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        auto take = [&](const Interval& i) {
            if (!i.Empty()) {
                lo = std::min(lo, i.lo);
                hi = std::max(hi, i.hi);
            }
        };
        for (auto [cx, cy] : {std::pair{ax, ay}, {bx, by}}) {
            double h = r * r - (yc - cy) * (yc - cy);
            if (h >= 0)
                take(Interval{cx - std::sqrt(h), cx + std::sqrt(h)});
        }
        if (len > 0) {
            // The band between the ends: 0 <= t <= 1 along the line and a
            // distance of at most r across it; both are linear in x.
            Interval band;
            // When dx is 0, x has no say in t, so the row is wholly in or out, and lo = 1, hi = 0
            // marks it empty. The distance test does the same for dy.
            double ty = (yc - ay) * dy;
            if (dx != 0)
                band.Meet(ax + (0 - ty) / dx, ax + (len2 - ty) / dx);
            else if (ty < 0 || ty > len2)
                band.lo = 1, band.hi = 0;
            double cross = (yc - ay) * dx;
            if (dy != 0)
                band.Meet(ax + (cross - r * len) / dy, ax + (cross + r * len) / dy);
            else if (std::abs(cross) > r * len)
                band.lo = 1, band.hi = 0;
            take(band);
        }
        if (lo <= hi)
            AddCentres(out, y, lo, hi);
    }
    return out;
}

std::vector<RECT> PolygonSpans(const std::vector<POINT>& points, bool winding) {
    std::vector<RECT> out;
    if (points.size() < 3)
        return out;
    LONG minY = points[0].y, maxY = points[0].y;
    for (const POINT& p : points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    std::vector<std::pair<double, int>> crossings;
    for (LONG y = minY; y < maxY; ++y) {
        double yc = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const POINT& p = points[i];
            const POINT& q = points[(i + 1) % points.size()];
            if (p.y == q.y)
                continue;
            // Corners lie on whole numbers and yc halfway between, so a row never runs through a
            // corner and none is counted twice.
            double y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
            if (yc < y0 || yc >= y1)
                continue;
            double x = p.x + (yc - p.y) * (q.x - p.x) / static_cast<double>(q.y - p.y);
            crossings.emplace_back(x, q.y > p.y ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        int count = 0;
        double start = 0;
        for (size_t i = 0; i < crossings.size(); ++i) {
            // For two nested squares drawn the same way round, the winding count runs 1, 2, 1, 0
            // and gives one span; the even-odd rule gives two with a hole between.
            bool wasInside = winding ? count != 0 : (i % 2) == 1;
            count += crossings[i].second;
            bool inside = winding ? count != 0 : (i % 2) == 0;
            if (inside && !wasInside)
                start = crossings[i].first;
            else if (!inside && wasInside) {
                // Rounding both ends up leaves out a centre lying exactly on the right edge, so
                // polygons sharing an edge don't both claim it.
                int x0 = static_cast<int>(std::ceil(start - 0.5)),
                    x1 = static_cast<int>(std::ceil(crossings[i].first - 0.5));
                AddSpan(out, static_cast<int>(y), x0, x1);
            }
        }
    }
    return out;
}

std::vector<RECT> RoundRectSpans(const RECT& r, int ellipseWidth, int ellipseHeight) {
    std::vector<RECT> out;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return out;
    double ew = std::min(ellipseWidth, w), eh = std::min(ellipseHeight, h);
    if (ew <= 0 || eh <= 0) {
        out.push_back(r);
        return out;
    }
    double ha = ew / 2.0, hb = eh / 2.0;
    double topCentre = r.top + hb, bottomCentre = r.bottom - hb;
    for (LONG y = r.top; y < r.bottom; ++y) {
        double yc = y + 0.5;
        // Distance above or below the corner centres, 0 on the straight part. For a 10 by 10
        // ellipse, row 0 has d = 4.5 and half about 2.18, giving pixels 3 to 6.
        double d = yc < topCentre ? topCentre - yc : yc > bottomCentre ? yc - bottomCentre : 0;
        if (d >= hb)
            continue;
        double half = ha * std::sqrt(1.0 - (d / hb) * (d / hb));
        AddCentres(out, static_cast<int>(y), r.left + ha - half, r.right - ha + half);
    }
    return out;
}

} // namespace platform::gui::shapes
