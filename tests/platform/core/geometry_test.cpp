/*
 * Checks rectangle, point and size arithmetic both through the free functions that take RECT
 * pointers and through the CRect, CPoint and CSize classes. One table feeds both forms of
 * intersection and union, so the two cannot drift apart unnoticed. Other tests run chains of calls
 * where the result of one step is the input of the next, so their order matters. Many of the
 * numbers rest on one rule: left and top belong to a rectangle, right and bottom do not.
 */
#include "platform/core/geometry.h"

#include <gtest/gtest.h>

namespace {

// One pair of operands with the expected return value and output of both operations. Where a BOOL
// is FALSE, the rectangle next to it is all zeros.
struct TwoRectCase {
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    BOOL unites;
    RECT unionRect;
};

// Intersection and union, including touching edges (which do not overlap
// because right and bottom are outside) and empty operands.
const TwoRectCase kTwoRectCases[] = {
    {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
    {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 20, 10}},
    {{0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, TRUE, {0, 0, 10, 10}},
    {{-5, -5, 0, 0}, {20, 20, 30, 30}, FALSE, {0, 0, 0, 0}, TRUE, {-5, -5, 30, 30}},
    {{0, 0, 10, 10}, {50, 50, 50, 60}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 10, 10}},
    {{7, 7, 7, 7}, {3, 3, 3, 9}, FALSE, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}},
};

TEST(Geometry, IntersectAndUnionTable) {
    for (const auto& c : kTwoRectCases) {
        // Starts with values that match no expected result, so an empty intersection passes only
        // if the call really wrote zeros.
        RECT out{1, 2, 3, 4};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
        EXPECT_TRUE(EqualRect(&out, &c.intersection));
        EXPECT_EQ(UnionRect(&out, &c.a, &c.b), c.unites);
        EXPECT_TRUE(EqualRect(&out, &c.unionRect));

        CRect a(c.a);
        EXPECT_EQ(a & c.b, c.intersection);
        EXPECT_EQ(a | c.b, c.unionRect);
        EXPECT_EQ(CRect(c.b) & a, CRect(c.a) & c.b); // both orders agree
    }
}

TEST(Geometry, ResultMayAliasASource) {
    RECT r{0, 0, 10, 10};
    RECT other{5, 5, 20, 20};
    // The output is also the first operand, so storing an edge before all edges are read could
    // spoil the result. The overlap {5, 5, 10, 10} lies inside other, which is why the union below
    // leaves other as it was.
    EXPECT_TRUE(IntersectRect(&r, &r, &other));
    EXPECT_TRUE(EqualRect(&r, CRect(5, 5, 10, 10)));
    EXPECT_TRUE(UnionRect(&other, &r, &other));
    EXPECT_TRUE(EqualRect(&other, CRect(5, 5, 20, 20)));
}

TEST(Geometry, PointInRectExcludesRightAndBottom) {
    const CRect r(10, 20, 30, 40);
    struct {
        POINT p;
        BOOL inside;
    } const cases[] = {
        {{10, 20}, TRUE}, {{29, 39}, TRUE},  {{30, 25}, FALSE}, {{15, 40}, FALSE},
        {{9, 25}, FALSE}, {{15, 19}, FALSE}, {{20, 30}, TRUE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.PtInRect(c.p), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(PtInRect(r, c.p), c.inside);
    }
    EXPECT_FALSE(CRect(5, 5, 5, 10).PtInRect(CPoint(5, 5))); // no width
}

TEST(Geometry, EmptyNullAndNormalize) {
    EXPECT_TRUE(CRect().IsRectNull());
    EXPECT_TRUE(CRect().IsRectEmpty());
    EXPECT_FALSE(CRect(3, 3, 3, 3).IsRectNull());
    EXPECT_TRUE(CRect(3, 3, 3, 3).IsRectEmpty());
    // Left is greater than right and top greater than bottom. The width stays signed, 0 - 10 =
    // -10, and the rectangle counts as empty until normalizing swaps each pair.
    CRect flipped(10, 20, 0, 5);
    EXPECT_TRUE(flipped.IsRectEmpty());
    EXPECT_EQ(flipped.Width(), -10);
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(0, 5, 10, 20));
    EXPECT_FALSE(flipped.IsRectEmpty());
    flipped.SetRectEmpty();
    EXPECT_TRUE(flipped.IsRectNull());
}

TEST(Geometry, MeasuresAndCorners) {
    const CRect r(CPoint(10, 20), CSize(30, 41));
    EXPECT_EQ(r, CRect(10, 20, 40, 61));
    EXPECT_EQ(r.Width(), 30);
    EXPECT_EQ(r.Height(), 41);
    EXPECT_EQ(r.Size(), CSize(30, 41));
    EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
    EXPECT_EQ(r.BottomRight(), CPoint(40, 61));
    // (10 + 40) / 2 is 25, and (20 + 61) / 2 is 40.5, which is cut to 40.
    EXPECT_EQ(r.CenterPoint(), CPoint(25, 40));
    EXPECT_EQ(CRect(r.TopLeft(), r.BottomRight()), r);
}

TEST(Geometry, OffsetInflateAndDeflate) {
    CRect r(0, 0, 10, 10);
    r.OffsetRect(5, -5);
    EXPECT_EQ(r, CRect(5, -5, 15, 5));
    r += CPoint(-5, 5);
    EXPECT_EQ(r, CRect(0, 0, 10, 10));
    r -= CSize(1, 2);
    EXPECT_EQ(r, CRect(-1, -2, 9, 8));
    r.MoveToXY(0, 0);
    EXPECT_EQ(r, CRect(0, 0, 10, 10));

    r.InflateRect(2, 3);
    EXPECT_EQ(r, CRect(-2, -3, 12, 13));
    r.DeflateRect(2, 3);
    EXPECT_EQ(r, CRect(0, 0, 10, 10));
    r.InflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(-1, -2, 13, 14));
    const RECT border{1, 2, 3, 4};
    // The members of the RECT act as four separate border widths: left -1 + 1 = 0, top -2 + 2 = 0,
    // right 13 - 3 = 10, bottom 14 - 4 = 10.
    r -= &border;
    EXPECT_EQ(r, CRect(0, 0, 10, 10));
    r += &border;
    EXPECT_EQ(r, CRect(-1, -2, 13, 14));
    EXPECT_EQ(r + CSize(1, 2) - CPoint(1, 2), r);

    RECT plain{0, 0, 4, 4};
    EXPECT_TRUE(InflateRect(&plain, -1, -1));
    EXPECT_TRUE(EqualRect(&plain, CRect(1, 1, 3, 3)));
    EXPECT_TRUE(OffsetRect(&plain, 10, 20));
    EXPECT_TRUE(EqualRect(&plain, CRect(11, 21, 13, 23)));
}

TEST(Geometry, FreeFunctionsRefuseNullPointers) {
    RECT r{1, 1, 2, 2};
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(SetRectEmpty(nullptr));
    EXPECT_FALSE(CopyRect(nullptr, &r));
    EXPECT_FALSE(CopyRect(&r, nullptr));
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
    EXPECT_FALSE(InflateRect(nullptr, 1, 1));
    EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
    EXPECT_FALSE(UnionRect(&r, nullptr, &r));
    EXPECT_FALSE(PtInRect(nullptr, POINT{1, 1}));
    EXPECT_FALSE(EqualRect(nullptr, &r));
    // Differs from the other null cases: a missing rectangle counts as empty, so the answer is
    // TRUE.
    EXPECT_TRUE(IsRectEmpty(nullptr));
    RECT copy;
    EXPECT_TRUE(CopyRect(&copy, &r));
    EXPECT_TRUE(EqualRect(&copy, &r));
}

TEST(Geometry, PointsAndSizes) {
    CPoint p(3, 4);
    EXPECT_EQ(p + CSize(1, 1), CPoint(4, 5));
    EXPECT_EQ(CPoint(10, 10) - p, CSize(7, 6));
    EXPECT_EQ(-p, CPoint(-3, -4));
    EXPECT_NE(p, CPoint(4, 3));
    EXPECT_EQ(CSize(5, 6) - CSize(1, 2), CSize(4, 4));
    // A packed mouse position: signed 16-bit halves.
    EXPECT_EQ(CPoint(static_cast<LPARAM>(MAKELONG(static_cast<WORD>(-2), 7))), CPoint(-2, 7));
}

} // namespace
