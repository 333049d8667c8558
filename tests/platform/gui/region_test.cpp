/*
 * Checks the region type against a plain grid of pixels that is slow but easy to trust as a model.
 * Random rectangles are turned both into regions and into pixel sets, each set operation is
 * computed both ways, and the results are compared pixel by pixel. Every region produced there
 * also has its rectangle list checked for the canonical form, on which comparing regions for
 * equality relies. Two further tests use fixed inputs for merging, empty rectangles and offsets.
 */
#include "platform/gui/region.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/core/geometry.h"

using platform::gui::Region;

namespace {

// Small enough that random edges often coincide, which brings up touching and equal spans.
constexpr int kSize = 24;

// A pixel-set oracle over a small grid.
struct PixelSet {
    std::vector<bool> bits = std::vector<bool>(kSize * kSize);
    // Neither accessor checks its range: x and y must lie in 0 to kSize - 1.
    bool Has(int x, int y) const { return bits[y * kSize + x]; }
    void Set(int x, int y, bool v) { bits[y * kSize + x] = v; }
    // Overlapping rectangles just set a pixel twice, and empty ones set none, so the input needs
    // no preparation.
    static PixelSet Of(const std::vector<RECT>& rects) {
        PixelSet s;
        for (const auto& r : rects)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    s.Set(x, y, true);
        return s;
    }
    // Asks the region about each grid point, so pixels outside the grid go unnoticed.
    static PixelSet Of(const Region& r) {
        PixelSet s;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                s.Set(x, y, r.Contains(x, y));
        return s;
    }
};

std::vector<RECT> RandomRects(std::mt19937& rng, int count) {
    // Includes kSize itself, because right and bottom edges are exclusive.
    std::uniform_int_distribution<int> coord(0, kSize);
    std::vector<RECT> rects;
    for (int i = 0; i < count; ++i) {
        int x1 = coord(rng), x2 = coord(rng), y1 = coord(rng), y2 = coord(rng);
        // Sorting the coordinates prevents inverted rectangles, but equal ones still give empty
        // rectangles that the region has to ignore.
        rects.push_back(RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    }
    return rects;
}

// The banded form: bands sorted and disjoint, spans sorted and not touching,
// equal adjacent bands merged, and the bound exact.
void ExpectCanonical(const Region& r) {
    const auto& rects = r.Rects();
    RECT bound{};
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& c = rects[i];
        ASSERT_LT(c.left, c.right);
        ASSERT_LT(c.top, c.bottom);
        UnionRect(&bound, &bound, &c);
        if (i == 0)
            continue;
        const RECT& p = rects[i - 1];
        // An equal top marks the same band, whose rectangles must then share their bottom as well.
        if (p.top == c.top) {
            ASSERT_EQ(p.bottom, c.bottom);
            ASSERT_LT(p.right, c.left) << "spans of a band touch or overlap";
        } else {
            ASSERT_LE(p.bottom, c.top) << "bands overlap";
        }
    }
    // No two adjacent bands with the same spans.
    size_t start = 0;
    std::vector<std::pair<size_t, size_t>> bands;
    // Runs one step past the last rectangle to close the final band, and tests the size first so
    // that rects[i] is never read there. With no rectangles the loop does not run and no band is
    // recorded.
    for (size_t i = 1; i <= rects.size(); ++i)
        if (i == rects.size() || rects[i].top != rects[start].top) {
            bands.emplace_back(start, i);
            start = i;
        }
    for (size_t b = 1; b < bands.size(); ++b) {
        auto [s0, e0] = bands[b - 1];
        auto [s1, e1] = bands[b];
        // Only bands that touch and have equally many spans could have been merged. For example,
        // {0,0,10,5} and {0,5,10,10} must not both appear, but with a gap between them they may.
        if (rects[s0].bottom != rects[s1].top || e0 - s0 != e1 - s1)
            continue;
        bool same = true;
        for (size_t k = 0; k < e0 - s0; ++k)
            same = same && rects[s0 + k].left == rects[s1 + k].left &&
                   rects[s0 + k].right == rects[s1 + k].right;
        EXPECT_FALSE(same) << "adjacent equal bands were not merged";
    }
    EXPECT_TRUE(EqualRect(&bound, &r.Bounds()));
}

} // namespace

TEST(Region, SetOperationsMatchThePixelOracle) {
    // A fixed seed repeats the same rectangles on every run, so the round number in a failure is
    // enough to find the case again.
    std::mt19937 rng(1234);
    const Region::Op ops[] = {Region::Op::And, Region::Op::Or, Region::Op::Xor, Region::Op::Diff};
    for (int round = 0; round < 300; ++round) {
        // Gives 1 to 6 and 1 to 5 rectangles. As 6 and 5 share no factor, the 300 rounds meet each
        // of the 30 pairs of counts ten times.
        auto ra = RandomRects(rng, 1 + round % 6), rb = RandomRects(rng, 1 + round % 5);
        Region a = Region::FromRects(ra), b = Region::FromRects(rb);
        PixelSet pa = PixelSet::Of(ra), pb = PixelSet::Of(rb);
        ASSERT_EQ(PixelSet::Of(a).bits, pa.bits);
        ExpectCanonical(a);
        for (auto op : ops) {
            Region c = Region::Combine(a, b, op);
            ExpectCanonical(c);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    bool ia = pa.Has(x, y), ib = pb.Has(x, y);
                    bool want = op == Region::Op::And   ? ia && ib
                                : op == Region::Op::Or  ? ia || ib
                                : op == Region::Op::Xor ? ia != ib
                                                        : ia && !ib;
                    ASSERT_EQ(c.Contains(x, y), want)
                        << "round " << round << " op " << int(op) << " at " << x << "," << y;
                }
        }
        RECT clip = RandomRects(rng, 1)[0];
        Region clipped = a.Intersect(clip);
        ExpectCanonical(clipped);
        EXPECT_EQ(clipped, Region::Combine(a, Region(clip), Region::Op::And));
        // The clip may be empty, and then both sides must be false.
        EXPECT_EQ(a.Intersects(clip), !clipped.IsEmpty());
    }
}

TEST(Region, SamePixelsGiveTheSameRectangles) {
    // Two halves stacked, and a rectangle inside another, each reduce to one rectangle.
    Region stacked = Region::FromRects(std::vector<RECT>{{0, 0, 10, 5}, {0, 5, 10, 10}});
    // The halves meet at y 5 with the same span, so their bands merge into one.
    EXPECT_EQ(stacked, Region(RECT{0, 0, 10, 10}));
    Region inner = Region(RECT{0, 0, 10, 10}).Union(Region(RECT{2, 2, 5, 5}));
    EXPECT_EQ(inner.Rects().size(), 1u);
    EXPECT_TRUE(Region(RECT{0, 0, 4, 4}).Intersect(Region(RECT{5, 5, 9, 9})).IsEmpty());
    // Subtracting something that lies apart leaves the rectangle as it was.
    EXPECT_EQ(Region(RECT{0, 0, 4, 4}).Subtract(Region(RECT{5, 5, 9, 9})), Region(RECT{0, 0, 4, 4}));
}

TEST(Region, EmptyInputsAndOffsets) {
    Region empty;
    EXPECT_TRUE(empty.IsEmpty());
    RECT zero{};
    EXPECT_TRUE(EqualRect(&empty.Bounds(), &zero));
    // Left equals right, so the rectangle has no pixels in spite of its height of 4.
    EXPECT_TRUE(Region(RECT{5, 5, 5, 9}).IsEmpty());
    EXPECT_TRUE(Region::FromRects(std::vector<RECT>{{3, 3, 1, 1}, {0, 0, 0, 0}}).IsEmpty());
    Region r = Region::FromRects(std::vector<RECT>{{0, 0, 2, 2}, {4, 0, 6, 2}});
    // The spans become x 10 to 12 and 14 to 16, with y from -1 to 1. So x 12 falls into the gap,
    // while the bound below runs across it.
    r.Offset(10, -1);
    EXPECT_TRUE(r.Contains(10, -1));
    EXPECT_FALSE(r.Contains(12, -1));
    EXPECT_TRUE(r.Contains(15, 0));
    RECT expected{10, -1, 16, 1};
    EXPECT_TRUE(EqualRect(&r.Bounds(), &expected));
}
