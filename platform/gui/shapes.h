// Scan conversion: the pixels of lines, polygons, ellipses and rounded
// rectangles as rectangles (mostly one row high). A pixel belongs to a shape
// when its centre does. Internal to the user-interface layer.
#pragma once

#include <vector>

#include "platform/core/types.h"

namespace platform::gui::shapes {

// A one-pixel line from a to b, leaving out b.
std::vector<RECT> ThinLine(POINT a, POINT b);
// The same line split into dashes of `on` pixels and gaps of `off` pixels.
void DashedLine(POINT a, POINT b, int on, int off, std::vector<RECT>& dashes, std::vector<RECT>& gaps);
// A line of the given width with round ends.
std::vector<RECT> ThickLine(POINT a, POINT b, int width);
// The inside of a closed polygon, by the even-odd or the winding rule.
std::vector<RECT> PolygonSpans(const std::vector<POINT>& points, bool winding);
// A rectangle with corners cut by quarter ellipses of the given size; an
// ellipse when the size is the rectangle's own.
std::vector<RECT> RoundRectSpans(const RECT& r, int ellipseWidth, int ellipseHeight);

} // namespace platform::gui::shapes
