/*
 * Draws the small marks of menus and controls through ordinary device-context calls. Each mark is
 * first fitted into the largest centred square of the caller's box, so it keeps its shape in an
 * oblong one, and its points are then integer fractions of that square's side. Polygon marks go
 * through one shared fill helper, while the dot is an ellipse drawn with the same select, draw,
 * restore and delete order.
 */
#include "platform/gui/glyphs.h"

#include <algorithm>

#include "platform/gui/gdi.h"

namespace platform::gui {

namespace {

// The largest square centred in the box.
RECT Square(const RECT& box) {
    // A box 20 wide and 13 high at the origin gives side 13, x 3 and y 0; the odd spare pixel
    // falls on the right.
    int side = std::min(box.right - box.left, box.bottom - box.top);
    int x = box.left + (box.right - box.left - side) / 2;
    int y = box.top + (box.bottom - box.top - side) / 2;
    return RECT{x, y, x + side, y + side};
}

// The pen has the brush's colour, so outline and inside look like one shape. The old objects are
// selected back before the deletes, or the device context would be left holding deleted handles.
void FillPolygon(HDC hdc, const POINT* points, int count, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    Polygon(hdc, points, count);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

} // namespace

void DrawCheckMark(HDC hdc, const RECT& box, COLORREF color) {
    RECT s = Square(box);
    int side = s.right - s.left;
    if (side < 4)
        return;
    // A tick: down from the left third, then up to the top right, as a band
    // of about an eighth of the box.
    int t = std::max(1, side / 8);
    // The last three points are the first three in reverse, moved down by 2 * t. For side 16 at
    // the origin, t is 2 and the points are (2,8), (6,12), (14,4), (14,8), (6,16), (2,12).
    POINT p[6] = {
        {s.left + side / 8, s.top + side / 2},
        {s.left + side * 3 / 8, s.top + side * 3 / 4},
        {s.right - side / 8, s.top + side / 4},
        {s.right - side / 8, s.top + side / 4 + 2 * t},
        {s.left + side * 3 / 8, s.top + side * 3 / 4 + 2 * t},
        {s.left + side / 8, s.top + side / 2 + 2 * t},
    };
    FillPolygon(hdc, p, 6, color);
}

void DrawRadioDot(HDC hdc, const RECT& box, COLORREF color) {
    RECT s = Square(box);
    // A quarter is cut from every side, so a 16-pixel square leaves an 8-pixel dot.
    int inset = (s.right - s.left) / 4;
    InflateRect(&s, -inset, -inset);
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    Ellipse(hdc, s.left, s.top, s.right, s.bottom);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void DrawArrow(HDC hdc, const RECT& box, ArrowDirection direction, COLORREF color) {
    RECT s = Square(box);
    int side = s.right - s.left;
    // The triangle's base is about half the side and its height a quarter. For side 16, Up has its
    // base at y 10 from x 4 to 12 and its tip at (8,6).
    int q = side / 4, h = side / 2;
    POINT p[3];
    switch (direction) {
    case ArrowDirection::Up:
        p[0] = {s.left + q, s.top + h + q / 2};
        p[1] = {s.right - q, s.top + h + q / 2};
        p[2] = {s.left + h, s.top + q + q / 2};
        break;
    case ArrowDirection::Down:
        p[0] = {s.left + q, s.top + q + q / 2};
        p[1] = {s.right - q, s.top + q + q / 2};
        p[2] = {s.left + h, s.top + h + q / 2};
        break;
    case ArrowDirection::Left:
        p[0] = {s.left + h + q / 2, s.top + q};
        p[1] = {s.left + h + q / 2, s.bottom - q};
        p[2] = {s.left + q + q / 2, s.top + h};
        break;
    case ArrowDirection::Right:
        p[0] = {s.left + q + q / 2, s.top + q};
        p[1] = {s.left + q + q / 2, s.bottom - q};
        p[2] = {s.left + h + q / 2, s.top + h};
        break;
    }
    FillPolygon(hdc, p, 3, color);
}

HFONT InterfaceFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

} // namespace platform::gui
