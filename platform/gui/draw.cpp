// Fills, lines, shapes, region painting, edges and pixels.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/gui/dc.h"
#include "platform/gui/gdi.h"
#include "platform/gui/raster.h"
#include "platform/gui/shapes.h"

using namespace platform::gui;

namespace {

// UnionRect ignores empty rectangles, so the zero start does not pull the origin in: {10,10,20,20}
// alone gives itself, not {0,0,20,20}.
RECT BoundsOf(const std::vector<RECT>& rects) {
    RECT b{};
    for (const RECT& r : rects)
        UnionRect(&b, &b, &r);
    return b;
}

// Paints rectangles given in surface coordinates with the pen mode.
void PaintRects(DeviceContext& dc, const std::vector<RECT>& rects, COLORREF color, int rop2) {
    if (rects.empty())
        return;
    const Region& clip = dc.Clip();
    raster::FillRectsRop2(*dc.surface, clip, rects, PixelFromColor(color), rop2);
    RECT b = BoundsOf(rects);
    RECT c = clip.Bounds();
    // Nothing outside the clip was painted, so the damage is cut down to it.
    IntersectRect(&b, &b, &c);
    dc.Damage(b);
}

// Works in place, so a list in logical coordinates must pass through here exactly once before
// PaintRects.
void Translate(std::vector<RECT>& rects, int dx, int dy) {
    for (RECT& r : rects)
        OffsetRect(&r, dx, dy);
}

// A shape given as spans in logical coordinates: outline in the pen, inside
// in the brush.
void PaintShape(DeviceContext& dc, std::vector<RECT> outline, std::vector<RECT> inside) {
    Translate(outline, dc.OffsetX(), dc.OffsetY());
    Translate(inside, dc.OffsetX(), dc.OffsetY());
    // A null brush or pen skips its own part only, and the other is still painted in the current
    // mode.
    if (!dc.state.brush->Null())
        PaintRects(dc, inside, dc.state.brush->Color(), dc.state.rop2);
    if (!dc.state.pen->Null())
        PaintRects(dc, outline, dc.state.pen->pen.lopnColor, dc.state.rop2);
}

// The outline of a shape made by a span function: the shape less the same
// shape shrunk by the pen's width.
template <class SpanFn> void OutlinedShape(DeviceContext& dc, RECT r, int ew, int eh, SpanFn spans) {
    // A null pen counts as width 0, and the brush then fills the shape right up to its edge.
    int pw = dc.state.pen->Null() ? 0 : dc.state.pen->Width();
    std::vector<RECT> outer = spans(r, ew, eh);
    if (pw == 0) {
        PaintShape(dc, {}, std::move(outer));
        return;
    }
    RECT in = r;
    // The outline lies wholly within the given rectangle: {0,0,10,10} with a pen of 2 leaves
    // {2,2,8,8} for the brush.
    InflateRect(&in, -pw, -pw);
    std::vector<RECT> inner;
    // A pen of half the shape's size or more leaves nothing inside, so inner stays empty and the
    // ring is the whole shape. The corner ellipse shrinks on both sides too: 10 with a pen of 2
    // becomes 6, and it stops at 0.
    if (in.left < in.right && in.top < in.bottom)
        inner = spans(in, std::max(ew - 2 * pw, 0), std::max(eh - 2 * pw, 0));
    // Subtracting keeps ring and inside apart, so no pixel is painted by both under a mode such as
    // R2_XORPEN. It has to happen before inner is moved away below.
    Region ring = Region::FromRects(outer).Subtract(Region::FromRects(inner));
    PaintShape(dc, ring.Rects(), std::move(inner));
}

// Takes logical points and leaves the current position alone; LineTo moves that itself.
void DrawLine(DeviceContext& dc, POINT from, POINT to) {
    const auto& pen = *dc.state.pen;
    if (pen.Null())
        return;
    std::vector<RECT> on, off;
    // Width is tested before style, so a dashed pen wider than 1 draws a solid line.
    if (pen.Width() > 1) {
        on = shapes::ThickLine(from, to, pen.Width());
    } else if (pen.pen.lopnStyle == PS_DASH) {
        // The gaps come back in a list of their own, since they take the background color and not
        // the pen's.
        shapes::DashedLine(from, to, 6, 3, on, off);
    } else {
        on = shapes::ThinLine(from, to);
    }
    Translate(on, dc.OffsetX(), dc.OffsetY());
    PaintRects(dc, on, pen.pen.lopnColor, dc.state.rop2);
    // In transparent mode the gaps keep what lies under them. For solid lines off is empty.
    if (dc.state.bkMode == OPAQUE && !off.empty()) {
        Translate(off, dc.OffsetX(), dc.OffsetY());
        PaintRects(dc, off, dc.state.bkColor, dc.state.rop2);
    }
}

// Both members are indexes for GetSysColor, not colors.
struct EdgeColors {
    int topLeft;
    int bottomRight;
};

// Paints one layer a pixel wide and then shrinks r on the sides it drew, so whatever comes next
// lands inside it. Sides missing from the flags are neither drawn nor taken off.
void PaintEdgeLayer(DeviceContext& dc, RECT& r, UINT flags, EdgeColors colors) {
    COLORREF tl = GetSysColor(colors.topLeft), br = GetSysColor(colors.bottomRight);
    std::vector<RECT> light, dark;
    if (flags & BF_LEFT)
        light.push_back(RECT{r.left, r.top, r.left + 1, r.bottom});
    if (flags & BF_TOP)
        light.push_back(RECT{r.left, r.top, r.right, r.top + 1});
    if (flags & BF_RIGHT)
        dark.push_back(RECT{r.right - 1, r.top, r.right, r.bottom});
    if (flags & BF_BOTTOM)
        dark.push_back(RECT{r.left, r.bottom - 1, r.right, r.bottom});
    Translate(light, dc.OffsetX(), dc.OffsetY());
    Translate(dark, dc.OffsetX(), dc.OffsetY());
    PaintRects(dc, light, tl, R2_COPYPEN);
    // The dark sides go last and so own the two corner pixels they share with the light ones, at
    // the top right and bottom left.
    PaintRects(dc, dark, br, R2_COPYPEN);
    r.left += (flags & BF_LEFT) ? 1 : 0;
    r.top += (flags & BF_TOP) ? 1 : 0;
    r.right -= (flags & BF_RIGHT) ? 1 : 0;
    r.bottom -= (flags & BF_BOTTOM) ? 1 : 0;
}

} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    // The old position is handed out before it is overwritten.
    if (previous)
        *previous = dc->state.current;
    dc->state.current = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    DrawLine(*dc, dc->state.current, POINT{x, y});
    // The position moves even when a null pen made DrawLine paint nothing.
    dc->state.current = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = FindDC(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    // The segments run between the given points only; the current position is neither used nor
    // changed.
    for (int i = 1; i < count; ++i)
        DrawLine(*dc, points[i - 1], points[i]);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    auto dc = FindDC(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    std::vector<POINT> pts(points, points + count);
    std::vector<RECT> inside = shapes::PolygonSpans(pts, dc->state.polyFillMode == WINDING);
    // The spans are passed as inside with no outline, because the sides are drawn over them as
    // lines afterwards.
    PaintShape(*dc, {}, std::move(inside));
    // The remainder closes the figure: with 3 points the last side runs from point 2 to (2 + 1) %
    // 3 = 0.
    for (int i = 0; i < count; ++i)
        DrawLine(*dc, pts[i], pts[(i + 1) % count]);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    // The corners may come in any order, so 10,10,0,0 paints the same as 0,0,10,10.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    // The one rectangle is its own span list, and the corner sizes play no part.
    OutlinedShape(*dc, r, 0, 0, [](const RECT& rc, int, int) { return std::vector<RECT>{rc}; });
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    OutlinedShape(*dc, r, std::abs(ellipseWidth), std::abs(ellipseHeight), shapes::RoundRectSpans);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    // An ellipse is a round rectangle whose corner ellipse is as large as the rectangle itself.
    OutlinedShape(*dc, r, r.right - r.left, r.bottom - r.top, shapes::RoundRectSpans);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = FindDC(hdc);
    auto b = FindBrush(brush);
    if (!dc || !rect || !b)
        return 0;
    // The brush handed in is used, not the selected one, and it copies whatever the context's mode
    // is. A null brush paints nothing but still counts as success.
    if (!b->Null())
        PaintRects(*dc, {dc->ToSurface(*rect)}, b->Color(), R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = FindDC(hdc);
    auto b = FindBrush(brush);
    if (!dc || !rect || !b)
        return 0;
    if (b->Null() || IsRectEmpty(rect))
        return 1;
    const RECT& r = *rect;
    // The sides overlap in the corners, which does not show because R2_COPYPEN writes the same
    // color again.
    std::vector<RECT> sides{{r.left, r.top, r.right, r.top + 1},
                            {r.left, r.bottom - 1, r.right, r.bottom},
                            {r.left, r.top, r.left + 1, r.bottom},
                            {r.right - 1, r.top, r.right, r.bottom}};
    Translate(sides, dc->OffsetX(), dc->OffsetY());
    PaintRects(*dc, sides, b->Color(), R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    auto dc = FindDC(hdc);
    if (!dc || !rect)
        return FALSE;
    // XOR undoes itself, so inverting the same rectangle twice brings the old pixels back.
    PaintRects(*dc, {dc->ToSurface(*rect)}, RGB(255, 255, 255), R2_XORPEN);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    auto dc = FindDC(hdc);
    if (!dc || !rect || IsRectEmpty(rect))
        return FALSE;
    // Every other pixel of the outline, inverted, so a second call removes it.
    std::vector<RECT> dots;
    const RECT& r = *rect;
    // Steps of two leave every other pixel alone: from 0 to 5 the dots fall on 0, 2 and 4.
    for (int x = r.left; x < r.right; x += 2) {
        dots.push_back(RECT{x, r.top, x + 1, r.top + 1});
        dots.push_back(RECT{x, r.bottom - 1, x + 1, r.bottom});
    }
    // The rows at the top and bottom belong to the loop above, so the side columns leave them out
    // and the corners are not listed twice.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        dots.push_back(RECT{r.left, y, r.left + 1, y + 1});
        dots.push_back(RECT{r.right - 1, y, r.right, y + 1});
    }
    Translate(dots, dc->OffsetX(), dc->OffsetY());
    PaintRects(*dc, dots, RGB(255, 255, 255), R2_XORPEN);
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    // A negative size reaches back from the start: x 10 with width -4 covers 6 to 10.
    RECT r{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    r = dc->ToSurface(r);
    Pixel pattern = dc->state.brush->Null() ? 0 : PixelFromColor(dc->state.brush->Color());
    // The operation's index sits in bits 16 to 23 of the code; PATCOPY, 0x00F00021, gives 0xF0.
    raster::PatternFill(*dc->surface, dc->Clip(), r, pattern, (rop >> 16) & 0xFF);
    dc->Damage(r);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    int sx = x + dc->OffsetX(), sy = y + dc->OffsetY();
    // The test uses surface coordinates, so the offset has to be added first. A point outside the
    // clip is left alone and reported as CLR_INVALID.
    if (!dc->Clip().Contains(sx, sy))
        return CLR_INVALID;
    dc->surface->At(sx, sy) = PixelFromColor(color);
    dc->Damage(RECT{sx, sy, sx + 1, sy + 1});
    // Clearing the top byte keeps a valid result from looking like CLR_INVALID, which has all bits
    // set.
    return color & 0x00FFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    int sx = x + dc->OffsetX(), sy = y + dc->OffsetY();
    // Reading obeys the clip as well, so a covered pixel cannot be told from an unknown context by
    // the result.
    if (!dc->Clip().Contains(sx, sy))
        return CLR_INVALID;
    return ColorFromPixel(dc->surface->At(sx, sy));
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    auto dc = FindDC(hdc);
    auto r = FindRegion(region);
    auto b = FindBrush(brush);
    if (!dc || !r || !b)
        return FALSE;
    if (!b->Null()) {
        std::vector<RECT> rects = r->region.Rects();
        // Only the copied list is shifted; the region object keeps its logical coordinates.
        Translate(rects, dc->OffsetX(), dc->OffsetY());
        PaintRects(*dc, rects, b->Color(), R2_COPYPEN);
    }
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    auto dc = FindDC(hdc);
    auto r = FindRegion(region);
    auto b = FindBrush(brush);
    if (!dc || !r || !b || width < 0 || height < 0)
        return FALSE;
    // What stays in the region when it is shifted by width to both sides and by height up and down
    // is the inside, and the frame is the rest. A 10 by 10 region with width 2 and height 1 keeps
    // 2 to 8 across and 1 to 9 down. With both 0 nothing is left to frame.
    Region inside = r->region;
    for (auto [dx, dy] : {std::pair{-width, 0}, {width, 0}, {0, -height}, {0, height}}) {
        Region moved = r->region;
        moved.Offset(dx, dy);
        inside = inside.Intersect(moved);
    }
    if (!b->Null()) {
        std::vector<RECT> rects = r->region.Subtract(inside).Rects();
        Translate(rects, dc->OffsetX(), dc->OffsetY());
        PaintRects(*dc, rects, b->Color(), R2_COPYPEN);
    }
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    auto dc = FindDC(hdc);
    if (!dc || !rect)
        return FALSE;
    // The work is done on a copy, and the caller's rectangle changes only with BF_ADJUST.
    RECT r = *rect;
    bool mono = flags & BF_MONO, flat = flags & BF_FLAT;
    UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    // Picks the two colors of a layer. Mono wins over flat, and both ignore whether the layer is
    // raised.
    auto layer = [&](bool raised, bool isOuter) -> EdgeColors {
        if (mono)
            return isOuter ? EdgeColors{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME}
                           : EdgeColors{COLOR_WINDOW, COLOR_WINDOW};
        if (flat)
            return isOuter ? EdgeColors{COLOR_3DSHADOW, COLOR_3DSHADOW}
                           : EdgeColors{COLOR_3DFACE, COLOR_3DFACE};
        if (isOuter)
            return raised ? EdgeColors{COLOR_3DLIGHT, COLOR_3DDKSHADOW}
                          : EdgeColors{COLOR_3DSHADOW, COLOR_3DHILIGHT};
        return raised ? EdgeColors{COLOR_3DHILIGHT, COLOR_3DSHADOW}
                      : EdgeColors{COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    };
    // The outer layer must come first because it shrinks r: with all four sides, {0,0,10,10}
    // leaves {1,1,9,9} for the inner layer and {2,2,8,8} for the middle.
    if (outer)
        PaintEdgeLayer(*dc, r, flags, layer(outer & BDR_RAISEDOUTER, true));
    if (inner)
        PaintEdgeLayer(*dc, r, flags, layer(inner & BDR_RAISEDINNER, false));
    if ((flags & BF_MIDDLE) && !IsRectEmpty(&r))
        PaintRects(*dc, {dc->ToSurface(r)}, GetSysColor(mono ? COLOR_WINDOW : COLOR_3DFACE), R2_COPYPEN);
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}
