// The region library against pixel oracles: shapes row by row, polygons
// against the exact crossings of their edges, the set operations against the
// platform's own region arithmetic, and frames.
#include "ui/Regions.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Every pixel of the square [-4, 40)² that the region holds, row by row.
std::vector<std::vector<int>> Pixels(HRGN region) {
    // One entry for each y from -4 to 39, so row y sits at index y + 4. Rows without pixels stay
    // as empty vectors, which lets two results be compared whole.
    std::vector<std::vector<int>> rows(44);
    for (int y = -4; y < 40; ++y)
        for (int x = -4; x < 40; ++x)
            if (PtInRegion(region, x, y))
                rows[y + 4].push_back(x);
    return rows;
}

// Rows given as inclusive ranges of x from the top row y0.
std::vector<std::vector<int>> Rows(int y0, std::vector<std::pair<int, int>> ranges) {
    // Uses the same 44 rows and the same shift by 4 as Pixels, so the two compare directly. Rows
    // that no range names stay empty, and a stray pixel there fails the comparison too.
    std::vector<std::vector<int>> rows(44);
    for (size_t i = 0; i < ranges.size(); ++i)
        for (int x = ranges[i].first; x <= ranges[i].second; ++x)
            rows[y0 + i + 4].push_back(x);
    return rows;
}

// Deletes its region at the end of the scope, also when an ASSERT leaves the test early. Copying
// is ruled out because two owners would delete the same handle.
struct OwnedRegion {
    HRGN h;
    explicit OwnedRegion(HRGN region) : h(region) {}
    ~OwnedRegion() { DeleteObject(h); }
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;
};

// Adds the rectangles one at a time to an initially empty region. It uses EXPECT because a fatal
// ASSERT returns without a value and so does not compile in a function that returns one.
CRegionData FromRects(std::initializer_list<RECT> rects) {
    CRegionData data;
    EXPECT_TRUE(data.Allocate(1));
    for (const RECT& r : rects)
        EXPECT_TRUE(UnionRectWithRegion(r, data));
    return data;
}

// The banded form: sorted bands that do not overlap, rectangles of a band
// apart and in order, adjacent bands with the same spans merged.
void ExpectBanded(const CRegionData& data) {
    // An ASSERT that fails in here ends only this function; the calling test records the failure
    // and goes on.
    const RECT* r = data.GetRects();
    DWORD n = data.GetCount();
    // Index of the first rectangle of the current band; the later ones of the band are compared
    // with it.
    DWORD bandStart = 0;
    for (DWORD i = 0; i < n; ++i) {
        ASSERT_LT(r[i].left, r[i].right);
        ASSERT_LT(r[i].top, r[i].bottom);
        if (i > bandStart && r[i].top == r[bandStart].top) {
            ASSERT_EQ(r[i].bottom, r[bandStart].bottom);
            // Strictly greater, since right edges are exclusive: spans 0 to 10 and 10 to 20 touch
            // without a gap and belong in one rectangle.
            ASSERT_GT(r[i].left, r[i - 1].right) << "rectangles of a band touch or overlap";
            continue;
        }
        if (i > 0) {
            ASSERT_GE(r[i].top, r[bandStart].bottom) << "bands overlap";
            DWORD prevStart = bandStart, prevCount = i - bandStart;
            // Looks ahead for the end of the new band, because its rectangle count is needed
            // before it can be compared with the previous band.
            DWORD next = i;
            while (next < n && r[next].top == r[i].top)
                ++next;
            // Only bands that meet without a gap and hold equally many rectangles can be merged.
            // For example, {0, 0, 10, 5} above {0, 5, 10, 10} should have become {0, 0, 10, 10}.
            if (r[i].top == r[prevStart].bottom && next - i == prevCount) {
                bool same = true;
                for (DWORD k = 0; k < prevCount; ++k)
                    same = same && r[prevStart + k].left == r[i + k].left &&
                           r[prevStart + k].right == r[i + k].right;
                ASSERT_FALSE(same) << "adjacent bands with the same spans were not merged";
            }
        }
        bandStart = i;
    }
}

TEST(Regions, RoundedShapesCoverTheirRows) {
    struct Case {
        const char* name;
        HRGN region;
        std::vector<std::vector<int>> expected;
    } cases[] = {
        {"ellipse 8x8", RgnFromEllipse(0, 0, 8, 8),
         Rows(0, {{3, 4}, {1, 6}, {1, 6}, {0, 7}, {0, 7}, {1, 6}, {1, 6}, {3, 4}})},
        {"round rect 20x10, 6x6 corners", RgnFromRoundRect(0, 0, 20, 10, 6, 6),
         Rows(0, {{2, 17}, {1, 18}, {0, 19}, {0, 19}, {0, 19}, {0, 19}, {0, 19}, {0, 19}, {1, 18}, {2, 17}})},
        {"swapped corners", RgnFromRoundRect(20, 10, 0, 0, 6, 6),
         Rows(0, {{2, 17}, {1, 18}, {0, 19}, {0, 19}, {0, 19}, {0, 19}, {0, 19}, {0, 19}, {1, 18}, {2, 17}})},
        {"ellipse width 1 is the rectangle", RgnFromRoundRect(2, 3, 6, 5, 1, 6), Rows(3, {{2, 5}, {2, 5}})},
        {"corners cut to the rectangle", RgnFromRoundRect(0, 0, 4, 4, 100, 100),
         Pixels(RgnFromEllipse(0, 0, 4, 4))},
        {"no width", RgnFromRoundRect(5, 0, 5, 10, 6, 6), Rows(0, {})},
    };
    for (auto& c : cases) {
        // Even the shape without width must come back as a real, empty region and not as null.
        ASSERT_NE(c.region, nullptr) << c.name;
        EXPECT_EQ(Pixels(c.region), c.expected) << c.name;
        DeleteObject(c.region);
    }
}

// The x of the edge's crossing on scan line y: the first pixel at or right of
// the true crossing.
long Crossing(POINT upper, POINT lower, int y) {
    // Needs upper.y < lower.y, which keeps the divisor positive; Inside ensures it by skipping
    // level edges and ordering the ends.
    long long num = (long long)(y - upper.y) * (lower.x - upper.x), den = lower.y - upper.y;
    long long q = num / den;
    // Integer division truncates toward zero, which is already the ceiling for a negative
    // quotient, so only positive ones are raised. Over an edge 2 rows high at row 1, a shift of 3
    // gives 1.5 and becomes 2, while a shift of -3 gives -1.5 and stays at -1.
    if (num % den != 0 && num > 0)
        ++q; // ceiling
    return upper.x + q;
}

// Whether pixel (x, y) is inside the polygon by the exact crossings.
bool Inside(const std::vector<POINT>& poly, int x, int y, bool winding) {
    // Counts the edges met at or left of the pixel. In the square from 0 to 10, a pixel at x = 5
    // has passed one edge and is inside; at x = 10 it has passed both and is outside, so right
    // edges are exclusive.
    int count = 0, crossings = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        // The remainder joins the last point back to the first, so the polygon need not repeat its
        // start.
        POINT a = poly[i], b = poly[(i + 1) % poly.size()];
        if (a.y == b.y)
            continue;
        bool down = a.y < b.y;
        // Ordering the ends by y gives an edge the same crossing whichever way it is drawn; its
        // direction survives in down for the winding count.
        POINT upper = down ? a : b, lower = down ? b : a;
        // The lower end is left out so that a corner shared by two edges counts once: with edges
        // over rows 0 to 5 and 5 to 9, row 5 belongs to the second alone.
        if (y < upper.y || y >= lower.y)
            continue;
        if (Crossing(upper, lower, y) <= x) {
            ++crossings;
            count += down ? 1 : -1;
        }
    }
    return winding ? count != 0 : crossings % 2 == 1;
}

TEST(Regions, PolygonsCoverThePixelsOfTheirEdgeCrossings) {
    // The fixed seed gives the same polygons on each run with a given standard library, so a
    // reported round can be reproduced.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(0, 36);
    for (int round = 0; round < 60; ++round) {
        // Between 3 and 6 corners; random points often make edges cross, which is where the two
        // fill modes differ.
        std::vector<POINT> poly(3 + round % 4);
        for (auto& p : poly)
            p = POINT{coord(rng), coord(rng)};
        std::vector<POINT> reversed(poly.rbegin(), poly.rend());
        for (int mode : {RGN_WINDING, ALTERNATE}) {
            OwnedRegion region(RgnFromPolygon(poly.data(), int(poly.size()), mode));
            OwnedRegion back(RgnFromPolygon(reversed.data(), int(reversed.size()), mode));
            ASSERT_NE(region.h, nullptr);
            // Reaches beyond the corner range of 0 to 36 on all sides, so pixels spilled outside
            // the polygon are noticed.
            for (int y = -2; y < 40; ++y)
                for (int x = -2; x < 40; ++x)
                    ASSERT_EQ(bool(PtInRegion(region.h, x, y)), Inside(poly, x, y, mode == RGN_WINDING))
                        << "round " << round << " mode " << mode << " at " << x << "," << y;
            // Reversing the points flips the sign of each winding count but not whether it is
            // zero, so both modes must give the same region.
            EXPECT_TRUE(EqualRgn(region.h, back.h))
                << "the same polygon the other way round, round " << round;
        }
    }
}

TEST(Regions, PolygonRulesAndRectangles) {
    // A five-pointed star drawn in one stroke: its centre is covered twice.
    POINT star[5] = {{20, 0}, {32, 36}, {1, 14}, {39, 14}, {8, 36}};
    // The second region passes the platform's WINDING, not RGN_WINDING, and is therefore filled by
    // even-odd; swapping the constants would change what the test checks.
    OwnedRegion winding(RgnFromPolygon(star, 5, RGN_WINDING)), evenOdd(RgnFromPolygon(star, 5, WINDING));
    EXPECT_TRUE(PtInRegion(winding.h, 20, 20));
    EXPECT_FALSE(PtInRegion(evenOdd.h, 20, 20)) << "only fill mode 100 is the winding rule";
    // The upper tip is covered once: on row 5 its edges cross at 19 and 22, so pixel 20 is inside
    // under either rule.
    EXPECT_TRUE(PtInRegion(evenOdd.h, 20, 5));

    // Two polygons, one inside the other: a ring under even-odd.
    POINT two[8] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    // Points 0 to 3 form the outer square and 4 to 7 the inner. Both run the same way round, so
    // the winding rule would fill the centre with a count of 2; ALTERNATE leaves the hole.
    int counts[2] = {4, 4};
    OwnedRegion ring(RgnFromPolyPolygon(two, counts, 2, ALTERNATE));
    EXPECT_TRUE(PtInRegion(ring.h, 2, 2));
    EXPECT_FALSE(PtInRegion(ring.h, 10, 10));

    OwnedRegion expected(CreateRectRgn(2, 3, 12, 9));
    POINT rect4[4] = {{12, 9}, {2, 9}, {2, 3}, {12, 3}};
    // Runs the other way round from rect4 and repeats its first point, adding an edge of no length
    // that must change nothing.
    POINT rect5[5] = {{2, 3}, {2, 9}, {12, 9}, {12, 3}, {2, 3}};
    OwnedRegion a(RgnFromPolygon(rect4, 4, ALTERNATE)), b(RgnFromPolygon(rect5, 5, RGN_WINDING));
    EXPECT_TRUE(EqualRgn(a.h, expected.h));
    EXPECT_TRUE(EqualRgn(b.h, expected.h));

    EXPECT_EQ(RgnFromPolyPolygon(nullptr, counts, 1, ALTERNATE), nullptr);
    EXPECT_EQ(RgnFromPolyPolygon(two, counts, 0, ALTERNATE), nullptr);
}

TEST(Regions, SetOperationsOnSimpleCases) {
    struct Case {
        const char* name;
        // The destination comes first, then the sources; for RegionSubtract the second source is
        // taken from the first.
        BOOL (*op)(CRegionData&, const CRegionData&, const CRegionData&);
        RECT a, b;
        // Compared in order, rectangle by rectangle, so these must be in banded form: top to
        // bottom, then left to right.
        std::vector<RECT> expected;
    } cases[] = {
        {"union with a rectangle inside", RegionUnion, {0, 0, 20, 20}, {5, 5, 10, 10}, {{0, 0, 20, 20}}},
        {"union of stacked halves", RegionUnion, {0, 0, 10, 5}, {0, 5, 10, 10}, {{0, 0, 10, 10}}},
        {"subtract a disjoint rectangle", RegionSubtract, {0, 0, 10, 10}, {20, 20, 30, 30}, {{0, 0, 10, 10}}},
        {"intersect disjoint rectangles", RegionIntersect, {0, 0, 10, 10}, {10, 0, 20, 10}, {}},
        {"subtract the middle",
         RegionSubtract,
         {0, 0, 30, 10},
         {10, 0, 20, 10},
         {{0, 0, 10, 10}, {20, 0, 30, 10}}},
    };
    for (const auto& c : cases) {
        CRegionData a = FromRects({c.a}), b = FromRects({c.b}), out;
        ASSERT_TRUE(c.op(out, a, b)) << c.name;
        // Stops here on a wrong count, so that the loop below does not read past the result's
        // rectangles.
        ASSERT_EQ(out.GetCount(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(EqualRect(&out.GetRects()[i], &c.expected[i])) << c.name << " rectangle " << i;
    }
}

TEST(Regions, SetOperationsAgreeWithThePlatform) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(0, 40), many(1, 8);
    auto randomRects = [&] {
        std::vector<RECT> rects(many(rng));
        for (auto& r : rects) {
            int x1 = coord(rng), x2 = coord(rng), y1 = coord(rng), y2 = coord(rng);
            // Sorts the corners, but equal coordinates may still give a rectangle without area.
            // Such a one must add nothing, and ExpectBanded would catch it if it were kept.
            r = RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        }
        return rects;
    };
    struct Op {
        BOOL (*ours)(CRegionData&, const CRegionData&, const CRegionData&);
        int mode;
    } ops[] = {{RegionIntersect, RGN_AND}, {RegionUnion, RGN_OR}, {RegionSubtract, RGN_DIFF}};
    for (int round = 0; round < 200; ++round) {
        std::vector<RECT> ra = randomRects(), rb = randomRects();
        CRegionData a, b;
        ASSERT_TRUE(a.Allocate(1) && b.Allocate(1));
        // CombineRgn needs an existing region as its destination, so the platform's side starts
        // from empty ones.
        OwnedRegion pa(CreateRectRgn(0, 0, 0, 0)), pb(CreateRectRgn(0, 0, 0, 0));
        for (const RECT& r : ra) {
            ASSERT_TRUE(UnionRectWithRegion(r, a));
            OwnedRegion one(CreateRectRgnIndirect(&r));
            CombineRgn(pa.h, pa.h, one.h, RGN_OR);
        }
        for (const RECT& r : rb) {
            ASSERT_TRUE(UnionRectWithRegion(r, b));
            OwnedRegion one(CreateRectRgnIndirect(&r));
            CombineRgn(pb.h, pb.h, one.h, RGN_OR);
        }
        ExpectBanded(a);
        for (const Op& op : ops) {
            CRegionData out;
            ASSERT_TRUE(op.ours(out, a, b));
            ExpectBanded(out);
            OwnedRegion ours(out.CreateRegion()), theirs(CreateRectRgn(0, 0, 0, 0));
            CombineRgn(theirs.h, pa.h, pb.h, op.mode);
            ASSERT_TRUE(EqualRgn(ours.h, theirs.h)) << "round " << round << " mode " << op.mode;
            RECT box;
            // Intersecting and subtracting must shrink the bound to the result: {0, 0, 30, 10}
            // less {20, 0, 30, 10} is bounded by {0, 0, 20, 10}.
            GetRgnBox(theirs.h, &box);
            if (op.mode != RGN_OR) { // a union keeps the bound of both sources
                EXPECT_TRUE(EqualRect(&out.GetBound(), &box)) << "round " << round << " mode " << op.mode;
            }
        }
        // The destination may be a source.
        CRegionData expected;
        // Computed while a is still intact; the next call overwrites a, so nothing after it in the
        // round may rely on the old contents.
        ASSERT_TRUE(RegionSubtract(expected, a, b));
        ASSERT_TRUE(RegionSubtract(a, a, b));
        OwnedRegion x(a.CreateRegion()), y(expected.CreateRegion());
        EXPECT_TRUE(EqualRgn(x.h, y.h));
    }
}

TEST(Regions, FramesFollowTheOutlineInside) {
    OwnedRegion square(CreateRectRgn(0, 0, 10, 10));
    OwnedRegion frame(RgnFrame(square.h, 1, 1));
    ASSERT_NE(frame.h, nullptr);
    int pixels = 0;
    for (const auto& row : Pixels(frame.h))
        pixels += int(row.size());
    // The 10 by 10 square less its 8 by 8 inside: 100 - 64 = 36.
    EXPECT_EQ(pixels, 36);
    EXPECT_FALSE(PtInRegion(frame.h, 5, 5));
    EXPECT_TRUE(PtInRegion(frame.h, 0, 5));

    // A rounded shape framed 1 by 2: each pixel is in the frame exactly when
    // it is in the shape and one of its four neighbours at that distance is not.
    OwnedRegion round(RgnFromRoundRect(2, 2, 30, 24, 9, 9));
    OwnedRegion ring(RgnFrame(round.h, 1, 2));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool in = PtInRegion(round.h, x, y);
            // Looking only at the far neighbour is enough because each row and column of this
            // shape is unbroken. In column 15 the shape starts at row 2, so rows 2 and 3 are in
            // the frame and row 4 is not.
            bool edge = in && !(PtInRegion(round.h, x - 1, y) && PtInRegion(round.h, x + 1, y) &&
                                PtInRegion(round.h, x, y - 2) && PtInRegion(round.h, x, y + 2));
            ASSERT_EQ(bool(PtInRegion(ring.h, x, y)), edge) << x << "," << y;
        }

    OwnedRegion empty(CreateRectRgn(0, 0, 0, 0));
    // An empty source gives null, unlike the shape functions, which return an empty region.
    EXPECT_EQ(RgnFrame(empty.h, 1, 1), nullptr);
    EXPECT_EQ(RgnFrame(nullptr, 1, 1), nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    EXPECT_FALSE(FillRgnFrame(nullptr, square.h, brush, 1, 1));
    DeleteObject(brush);
}

TEST(Regions, NothingIsLeftBehind) {
    // Taken before anything is created, so regions that already exist do not disturb the
    // comparisons.
    size_t regions = platform::gui::CountGdiObjects(OBJ_REGION);
    POINT tri[3] = {{0, 0}, {10, 4}, {3, 9}};
    HRGN(*makers[])
    (const POINT*) = {
        [](const POINT*) { return RgnFromRoundRect(0, 0, 30, 20, 6, 6); },
        [](const POINT*) { return RgnFromEllipse(0, 0, 9, 7); },
        [](const POINT* p) { return RgnFromPolygon(p, 3, RGN_WINDING); },
    };
    for (auto make : makers) {
        HRGN r = make(tri);
        HRGN frame = RgnFrame(r, 1, 1);
        // Exactly the shape and its frame may exist now; a working region left behind by either
        // call would raise the count.
        EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_REGION), regions + 2);
        DeleteObject(frame);
        DeleteObject(r);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HRGN r = CreateRectRgn(0, 0, 8, 8);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_TRUE(FillRgnFrame(dc, r, brush, 1, 1));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));
    EXPECT_NE(GetPixel(dc, 4, 4), RGB(1, 2, 3));
    DeleteObject(brush);
    DeleteObject(r);
    // The bitmap must be deselected before it is deleted, since a bitmap still selected into a
    // context cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_REGION), regions);
}

} // namespace
