// Drawing on small bitmaps: raster operations, clipping against a pixel
// oracle, regions, shapes, stretching and the drawing objects' lifetime.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/gui/window.h"

namespace {

// The shapes drawn in these tests have to fall on pixels 0 to 31 to be counted, and the checks
// that read a whole bitmap cost 32 * 32 = 1024 calls of GetPixel.
constexpr int kSize = 32;

// A memory context holding a bitmap of kSize by kSize pixels.
struct Canvas {
    // The order of these three members matters, since they are initialised as declared: the bitmap
    // is made to match dc, and old keeps what dc held before the bitmap was selected.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kSize, kSize);
    HGDIOBJ old = SelectObject(dc, bitmap);
    explicit Canvas(COLORREF fill = RGB(255, 255, 255)) { Clear(fill); }
    ~Canvas() {
        // The first bitmap goes back into the context before the deletions, so that neither object
        // is deleted while the two are still tied together.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Clear(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT all{0, 0, kSize, kSize};
        // A clip left by the test would limit the fill, so it is dropped first. A test that clears
        // in the middle therefore loses its clip, while a moved viewport origin stays.
        SelectClipRgn(dc, nullptr);
        FillRect(dc, &all, b);
        DeleteObject(b);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // Adds one for each pixel that matches c exactly. The tests use the total to check a shape's
    // area, which also shows stray pixels outside it.
    int Count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                n += At(x, y) == c;
        return n;
    }
};

constexpr COLORREF kInk = RGB(10, 20, 30);

} // namespace

TEST(Gdi, RasterOperationsCombinePatternSourceAndDestination) {
    // Each colour has three different bytes, so a mix-up of channels shows as well as a wrong
    // operation. In the red channel SRCAND gives 0xCC & 0x3C = 0x0C.
    const COLORREF P = RGB(0xF0, 0x0F, 0x33), S = RGB(0xCC, 0xAA, 0x55), D = RGB(0x3C, 0x99, 0x0F);
    // Works out the expected colours with plain integer operators on the packed values. The
    // inversions also set the top byte, which the comparison below masks off.
    auto ops = [](DWORD p, DWORD s, DWORD d) {
        return std::vector<std::pair<DWORD, DWORD>>{
            {SRCCOPY, s},         {SRCAND, s & d},      {SRCPAINT, s | d},       {SRCINVERT, s ^ d},
            {NOTSRCCOPY, ~s},     {SRCERASE, s & ~d},   {NOTSRCERASE, ~(s | d)}, {MERGECOPY, p & s},
            {MERGEPAINT, ~s | d}, {PATCOPY, p},         {PATINVERT, p ^ d},      {DSTINVERT, ~d},
            {BLACKNESS, 0},       {WHITENESS, 0xFFFFFF}};
    };
    Canvas src(S);
    for (auto [rop, expected] : ops(P, S, D)) {
        Canvas dest(D);
        HBRUSH brush = CreateSolidBrush(P);
        // The pattern operand P comes from the brush selected in the destination, which MERGECOPY,
        // PATCOPY and PATINVERT read.
        HGDIOBJ oldBrush = SelectObject(dest.dc, brush);
        // The block covers pixels 4 to 11 both ways, so (5, 5) lies inside it and (12, 12) is the
        // first pixel past its lower right corner.
        ASSERT_TRUE(BitBlt(dest.dc, 4, 4, 8, 8, src.dc, 0, 0, rop));
        SelectObject(dest.dc, oldBrush);
        DeleteObject(brush);
        EXPECT_EQ(dest.At(5, 5), expected & 0xFFFFFF) << std::hex << rop;
        EXPECT_EQ(dest.At(12, 12), D) << "outside the block";
    }
}

TEST(Gdi, FillsStayInsideEveryKindOfClip) {
    // The fixed seed repeats the same rectangles on each run, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 rng(7);
    // Both ends are included, giving -4 to 36, so rectangles can start before the bitmap and end
    // beyond it.
    std::uniform_int_distribution<int> coord(-4, kSize + 4);
    for (int round = 0; round < 40; ++round) {
        Canvas canvas;
        // Any list of rectangles, some overlapping, in no order.
        std::vector<RECT> rects;
        for (int i = 0; i < 5; ++i) {
            // Sorting each pair keeps left <= right and top <= bottom. Equal values give an empty
            // rectangle, which covers no pixel in the oracle either.
            int a = coord(rng), b = coord(rng), c = coord(rng), d = coord(rng);
            rects.push_back(RECT{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)});
        }
        // The region data is one block of bytes, the header and then the rectangles straight after
        // it, so the size passed on has to count both parts.
        std::vector<char> block(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
        RGNDATAHEADER header;
        header.nCount = static_cast<DWORD>(rects.size());
        std::memcpy(block.data(), &header, sizeof header);
        std::memcpy(block.data() + sizeof header, rects.data(), rects.size() * sizeof(RECT));
        HRGN clip = ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()),
                                    reinterpret_cast<RGNDATA*>(block.data()));
        ASSERT_NE(clip, nullptr);
        SelectClipRgn(canvas.dc, clip);
        // These corners are not sorted. When left is not below right, or top not below bottom,
        // inHole below is false everywhere, so such a hole is expected to remove nothing.
        RECT hole{coord(rng), coord(rng), coord(rng), coord(rng)};
        ExcludeClipRect(canvas.dc, hole.left, hole.top, hole.right, hole.bottom);
        IntersectClipRect(canvas.dc, 2, 2, 30, 30);
        // Logical coordinates are moved by the viewport origin; clips are not.
        SetViewportOrgEx(canvas.dc, 3, -2, nullptr);
        HBRUSH ink = CreateSolidBrush(kInk);
        // With the origin at (3, -2) this rectangle lands on x -7 to 53 and y -12 to 48. It still
        // covers the whole bitmap, so the clip alone decides which pixels are inked.
        RECT all{-10, -10, 50, 50};
        FillRect(canvas.dc, &all, ink);
        DeleteObject(ink);
        // GetPixel works in logical coordinates and respects the clip, so both are reset before
        // reading. Otherwise the oracle would be compared with shifted or unreadable pixels.
        SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
        SelectClipRgn(canvas.dc, nullptr);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // The oracle decides each pixel from the raw numbers: inside at least one
                // rectangle, outside the hole and within 2 to 29. Right and bottom edges are
                // excluded throughout.
                bool inRects = false;
                for (const RECT& r : rects)
                    inRects = inRects || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                bool inHole = x >= hole.left && x < hole.right && y >= hole.top && y < hole.bottom;
                bool want = inRects && !inHole && x >= 2 && x < 30 && y >= 2 && y < 30;
                ASSERT_EQ(canvas.At(x, y) == kInk, want) << "round " << round << " at " << x << "," << y;
            }
        DeleteObject(clip);
    }
}

TEST(Gdi, RegionHandlesReportTheirData) {
    // Unsorted, overlapping rectangles; the bound in the header is wrong on purpose.
    RECT rects[] = {{10, 10, 20, 20}, {0, 0, 15, 15}, {5, 30, 6, 31}};
    std::vector<char> block(sizeof(RGNDATAHEADER) + sizeof rects);
    RGNDATAHEADER header;
    header.nCount = 3;
    header.rcBound = RECT{100, 100, 101, 101};
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + sizeof header, rects, sizeof rects);
    HRGN r =
        ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), reinterpret_cast<RGNDATA*>(block.data()));
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    // The union runs from 0 to 20 across and from 0 to 31 down, the 31 coming from the small third
    // rectangle. Trusting the header would have given 100 to 101.
    RECT expected{0, 0, 20, 31};
    EXPECT_TRUE(EqualRect(&box, &expected));
    // The point (12, 12) lies in both large rectangles, so an overlap must not cancel out. The
    // point (17, 5) is inside the bounding box but in neither of them.
    EXPECT_TRUE(PtInRegion(r, 12, 12));
    EXPECT_FALSE(PtInRegion(r, 17, 5));

    // A call with a null buffer returns the number of bytes needed. One byte less than that makes
    // the next call return 0.
    DWORD size = GetRegionData(r, 0, nullptr);
    EXPECT_EQ(GetRegionData(r, size - 1, reinterpret_cast<RGNDATA*>(block.data())), 0u);
    std::vector<char> out(size);
    ASSERT_EQ(GetRegionData(r, size, reinterpret_cast<RGNDATA*>(out.data())), size);
    RGNDATAHEADER got;
    std::memcpy(static_cast<void*>(&got), out.data(), sizeof got);
    EXPECT_EQ(got.iType, RDH_RECTANGLES);
    // nRgnSize counts the bytes of the rectangles alone, without the header.
    EXPECT_EQ(got.nCount * sizeof(RECT), got.nRgnSize);
    // The rectangles read back need not be the three put in, because a region may be cut up
    // differently. EqualRgn therefore compares the areas covered.
    HRGN copy = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(out.data()));
    EXPECT_TRUE(EqualRgn(r, copy));

    // A broken header makes no region.
    header.nCount = 1000;
    // The header now promises 1000 rectangles, while the block still has room for three.
    std::memcpy(block.data(), &header, sizeof header);
    EXPECT_EQ(
        ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), reinterpret_cast<RGNDATA*>(block.data())),
        nullptr);

    // CombineRgn writes into a region that already exists, so c starts out empty just to supply a
    // handle, and each call replaces its contents.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 20, 30, 30), c = CreateRectRgn(0, 0, 0, 0);
    // The two squares do not touch: their intersection is empty, their union needs two rectangles,
    // and taking b away from a leaves a whole.
    EXPECT_EQ(CombineRgn(c, a, b, RGN_AND), NULLREGION);
    EXPECT_EQ(CombineRgn(c, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(c, a, b, RGN_DIFF), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(c, a));

    // A frame one pixel wide along the inside of a 10 by 10 square.
    Canvas canvas;
    HBRUSH ink = CreateSolidBrush(kInk);
    FrameRgn(canvas.dc, a, ink, 1, 1);
    // The square has 100 pixels and the inside of the frame 8 * 8 = 64, which leaves 36. Region b
    // lies apart from it, so filling b adds its full 100.
    EXPECT_EQ(canvas.Count(kInk), 36);
    FillRgn(canvas.dc, b, ink);
    EXPECT_EQ(canvas.Count(kInk), 36 + 100);
    for (HGDIOBJ o : {HGDIOBJ(r), HGDIOBJ(copy), HGDIOBJ(a), HGDIOBJ(b), HGDIOBJ(c), HGDIOBJ(ink)})
        DeleteObject(o);
}

TEST(Gdi, ShapesAndLines) {
    Canvas canvas;
    HPEN pen = CreatePen(PS_SOLID, 1, kInk);
    HBRUSH fill = CreateSolidBrush(RGB(0, 200, 0));
    // Both objects stay selected through the whole test, also across Clear, which fills with a
    // brush of its own.
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, fill);

    // A rectangle's outline lies inside it; right and bottom are outside.
    Rectangle(canvas.dc, 2, 2, 12, 8);
    // The rectangle is 10 wide and 6 high. Two full rows of 10 and two sides of the 4 rows between
    // them make the outline, leaving 8 by 4 for the brush.
    EXPECT_EQ(canvas.Count(kInk), 2 * 10 + 2 * 4);
    EXPECT_EQ(canvas.Count(RGB(0, 200, 0)), 8 * 4);
    EXPECT_EQ(canvas.At(12, 5), RGB(255, 255, 255));

    // A line leaves out its last point.
    canvas.Clear(RGB(255, 255, 255));
    MoveToEx(canvas.dc, 0, 20, nullptr);
    LineTo(canvas.dc, 10, 20);
    EXPECT_EQ(canvas.Count(kInk), 10);
    EXPECT_EQ(canvas.At(10, 20), RGB(255, 255, 255));
    // This line paints rows 20 to 29 of column 10, beginning with the point the first line left
    // out, so the total is 10 + 10.
    LineTo(canvas.dc, 10, 30); // goes on from the current position
    EXPECT_EQ(canvas.Count(kInk), 20);

    // An ellipse is symmetric and stays in its rectangle.
    canvas.Clear(RGB(255, 255, 255));
    // Without a pen only the brush marks pixels, so the symmetry checks and the polygon counts
    // below see the filled area alone.
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    Ellipse(canvas.dc, 4, 6, 24, 18);
    auto inked = [&](int x, int y) { return canvas.At(x, y) != RGB(255, 255, 255); };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            bool inRect = x >= 4 && x < 24 && y >= 6 && y < 18;
            if (!inRect) {
                ASSERT_FALSE(inked(x, y)) << x << "," << y;
                continue;
            }
            // The columns run from 4 to 23, so the mirror image of x is 27 - x and column 4 pairs
            // with 23. Rows 6 to 17 pair up as 23 - y.
            ASSERT_EQ(inked(x, y), inked(4 + 23 - x, y)) << x << "," << y;
            ASSERT_EQ(inked(x, y), inked(x, 6 + 17 - y)) << x << "," << y;
        }
    EXPECT_NE(canvas.At(14, 12), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(4, 6), RGB(255, 255, 255)); // the corner is cut

    // A triangle covers the same pixels in either direction and under either rule;
    // a star's centre is filled by the winding rule only.
    std::vector<std::vector<POINT>> triangles{{{2, 2}, {20, 4}, {8, 18}}, {{8, 18}, {20, 4}, {2, 2}}};
    std::vector<int> counts;
    for (int mode : {ALTERNATE, WINDING})
        for (const auto& t : triangles) {
            canvas.Clear(RGB(255, 255, 255));
            SetPolyFillMode(canvas.dc, mode);
            Polygon(canvas.dc, t.data(), 3);
            counts.push_back(canvas.Count(RGB(0, 200, 0)));
        }
    // The triangle's area is (18 * 16 - 2 * 6) / 2 = 138, so this loose bound mainly rules out
    // four equal counts of nothing.
    EXPECT_GT(counts[0], 50);
    EXPECT_EQ(std::vector<int>(4, counts[0]), counts);
    // The points are joined by skipping neighbours, so the outline crosses itself. To the right of
    // (16, 17) two edges pass, both going down: an even count for ALTERNATE, but a winding number
    // of 2.
    POINT star[] = {{16, 1}, {25, 30}, {1, 11}, {31, 11}, {7, 30}};
    canvas.Clear(RGB(255, 255, 255));
    SetPolyFillMode(canvas.dc, ALTERNATE);
    Polygon(canvas.dc, star, 5);
    EXPECT_EQ(canvas.At(16, 17), RGB(255, 255, 255));
    SetPolyFillMode(canvas.dc, WINDING);
    // Drawn over the first star without clearing, so the centre turning green is due to the
    // changed mode.
    Polygon(canvas.dc, star, 5);
    EXPECT_EQ(canvas.At(16, 17), RGB(0, 200, 0));

    // Stock objects replace the pen and brush so that nothing in the context refers to them when
    // they are deleted.
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(fill);
}

TEST(Gdi, StretchingMirroringTransparencyAndScrolling) {
    Canvas src;
    // Four quadrants of a 4 by 4 block.
    COLORREF q[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(src.dc, x, y, q[(y / 2) * 2 + x / 2]);
    Canvas dest;
    // Each source pixel becomes a 2 by 2 square, so pixel 3 still comes from source 1, while 4
    // comes from source 2 and belongs to the next quadrant.
    StretchBlt(dest.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(dest.At(0, 0), q[0]);
    EXPECT_EQ(dest.At(7, 0), q[1]);
    EXPECT_EQ(dest.At(3, 3), q[0]);
    EXPECT_EQ(dest.At(4, 4), q[3]);
    // The negative width reads leftwards from source column 3: destination 10 takes column 3 and
    // destination 13 takes column 0.
    StretchBlt(dest.dc, 10, 0, 4, 4, src.dc, 3, 0, -4, 4, SRCCOPY); // mirrored
    EXPECT_EQ(dest.At(10, 0), q[1]);
    EXPECT_EQ(dest.At(13, 0), q[0]);

    // TransparentImage leaves the key colour's pixels alone.
    dest.Clear(RGB(9, 9, 9));
    TransparentImage(dest.dc, 0, 0, 4, 4, src.dc, 0, 0, 4, 4, q[1]);
    EXPECT_EQ(dest.At(0, 0), q[0]);
    EXPECT_EQ(dest.At(3, 0), RGB(9, 9, 9));
    // The source may also be a bitmap handle. This one still belongs to src and stays selected
    // there, so it must not be deleted here.
    HBITMAP b = static_cast<HBITMAP>(GetCurrentObject(src.dc, OBJ_BITMAP));
    TransparentImage(dest.dc, 20, 0, 8, 8, b, 0, 0, 4, 4, q[0]);
    EXPECT_EQ(dest.At(20, 0), RGB(9, 9, 9));
    EXPECT_EQ(dest.At(27, 7), q[3]);

    // A copy within one bitmap onto an overlapping place (scrolling down).
    src.Clear(RGB(255, 255, 255));
    for (int y = 0; y < 8; ++y)
        SetPixel(src.dc, 0, y, RGB(y * 30, 0, 0));
    // Source rows 0 to 7 and target rows 2 to 9 overlap. Copying from the top down would overwrite
    // row 2 before it was read, and row 4 would then get row 0's colour.
    BitBlt(src.dc, 0, 2, 1, 8, src.dc, 0, 0, SRCCOPY);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(src.At(0, y + 2), RGB(y * 30, 0, 0));
}

TEST(Gdi, ObjectsAreCountedAndOutliveTheirHandleWhileSelected) {
    // The counts are compared with these starting values, so objects that already exist do not
    // disturb the test.
    size_t pens = platform::gui::CountGdiObjects(OBJ_PEN),
           brushes = platform::gui::CountGdiObjects(OBJ_BRUSH);
    size_t contexts = platform::gui::CountGdiObjects(OBJ_DC);
    {
        // The inner scope makes the canvas release its context and bitmap before the final counts
        // are taken.
        Canvas canvas;
        HPEN pen = CreatePen(PS_SOLID, 3, kInk);
        HBRUSH brush = CreateSolidBrush(kInk);
        EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_PEN), pens + 1);
        EXPECT_EQ(SelectObject(canvas.dc, brush), GetStockObject(WHITE_BRUSH));
        EXPECT_EQ(SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH)), brush);
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        // Deleting succeeds although the pen is selected, and the count drops at once. The handle
        // is then dead, which is why the second deletion further down fails.
        EXPECT_TRUE(DeleteObject(pen));
        EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_PEN), pens);
        // The context still holds the pen and draws with it.
        MoveToEx(canvas.dc, 5, 5, nullptr);
        LineTo(canvas.dc, 20, 5);
        EXPECT_EQ(canvas.At(10, 5), kInk);
        SelectObject(canvas.dc, old);
        EXPECT_FALSE(DeleteObject(pen));
        EXPECT_TRUE(DeleteObject(brush));

        // Restoring has to undo both changes: the text colour returns to black, and the clip box
        // reaches the full 32 pixels again instead of 1.
        int saved = SaveDC(canvas.dc);
        SetTextColor(canvas.dc, kInk);
        IntersectClipRect(canvas.dc, 0, 0, 1, 1);
        RestoreDC(canvas.dc, saved);
        EXPECT_EQ(GetTextColor(canvas.dc), RGB(0, 0, 0));
        RECT box;
        EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
        EXPECT_EQ(box.right, kSize);
    }
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_PEN), pens);
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_BRUSH), brushes);
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_DC), contexts);
    // Stock objects are never deleted and never counted.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
}

TEST(Gdi, EdgesAndSystemColours) {
    Canvas canvas;
    RECT r{2, 2, 20, 10};
    DrawEdge(canvas.dc, &r, BDR_SUNKENOUTER, BF_BOTTOM | BF_FLAT);
    // The rectangle's bottom of 10 is outside it, so the edge lies on row 9. Row 2 stays white
    // because BF_BOTTOM asks for no other side.
    EXPECT_EQ(canvas.At(10, 9), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(canvas.At(10, 2), RGB(255, 255, 255));
    RECT inner{2, 12, 20, 20};
    // EDGE_SUNKEN is an outer and an inner line, and BF_ADJUST moves the rectangle past both: left
    // goes from 2 to 4 and bottom from 20 to 18.
    DrawEdge(canvas.dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(inner.left, 4);
    EXPECT_EQ(inner.bottom, 18);
    EXPECT_EQ(canvas.At(2, 15), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(canvas.At(19, 15), GetSysColor(COLOR_3DHILIGHT));

    // A system-colour brush paints the colour as it is now.
    COLORREF before = GetSysColor(COLOR_HIGHLIGHT);
    int index = COLOR_HIGHLIGHT;
    COLORREF changed = RGB(1, 2, 3);
    SetSysColors(1, &index, &changed);
    RECT all{0, 0, 4, 4};
    FillRect(canvas.dc, &all, GetSysColorBrush(COLOR_HIGHLIGHT));
    EXPECT_EQ(canvas.At(1, 1), changed);
    // FillRect also takes a system colour index plus one in place of a brush. The added one keeps
    // index 0 apart from a null handle.
    FillRect(canvas.dc, &all, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    EXPECT_EQ(canvas.At(1, 1), GetSysColor(COLOR_WINDOW));
    // System colours are shared beyond this canvas, so the old value has to go back or later
    // drawing would use the changed one.
    SetSysColors(1, &index, &before);
}

TEST(Gdi, DibSectionsShareTheirBitsWithDrawing) {
    for (LONG height : {4L, -4L}) { // bottom-up, then top-down
        BITMAPINFO info{};
        info.bmiHeader.biWidth = 3;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        ASSERT_NE(bits, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        SetPixel(dc, 1, 0, RGB(10, 20, 30)); // the top row
        // Three pixels of 32 bits fill a row without padding, so pixel (x, row) is at row * 3 + x.
        auto* pixels = static_cast<std::uint32_t*>(bits);
        int topRow = height > 0 ? 3 : 0; // a bottom-up bitmap keeps its top row last
        // The index is 3 * 3 + 1 = 10 for the bottom-up bitmap and 1 for the other. In memory red
        // is the high byte, the reverse of COLORREF, so (10, 20, 30) reads 0x0A141E.
        EXPECT_EQ(pixels[topRow * 3 + 1] & 0xFFFFFF, 0x0A141Eu);
        pixels[topRow * 3 + 2] = 0x00FF8000; // written through the bits
        EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0xFF, 0x80, 0));
        BITMAP bm;
        GetObject(dib, sizeof bm, &bm);
        EXPECT_EQ(bm.bmBits, bits);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
    }
    BITMAPINFO wrong{};
    wrong.bmiHeader.biWidth = 3;
    wrong.bmiHeader.biHeight = 3;
    wrong.bmiHeader.biBitCount = 24;
    EXPECT_EQ(CreateDIBSection(nullptr, &wrong, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}
