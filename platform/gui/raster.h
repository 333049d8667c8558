// Pixel operations on a surface, each limited to a clip region in the
// surface's coordinates. The drawing calls, the compositor and the title bar
// all end here. Internal to the user-interface layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/gui/region.h"
#include "platform/gui/surface.h"

namespace platform::gui::raster {

// Calls f(piece) for every part of r inside the clip, band by band.
template <class F> void ForEachClipped(const Region& clip, const RECT& r, F&& f) {
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    for (const RECT& c : clip.Rects()) {
        if (c.bottom <= r.top)
            continue;
        if (c.top >= r.bottom)
            break;
        RECT piece{c.left > r.left ? c.left : r.left, c.top > r.top ? c.top : r.top,
                   c.right < r.right ? c.right : r.right, c.bottom < r.bottom ? c.bottom : r.bottom};
        if (piece.left < piece.right && piece.top < piece.bottom)
            f(piece);
    }
}

// The result of a ternary raster operation (bits 16 to 23 of the code) on
// pattern, source and destination pixels.
inline Pixel Rop3(unsigned table, Pixel p, Pixel s, Pixel d) {
    Pixel r = 0;
    if (table & 0x01)
        r |= ~p & ~s & ~d;
    if (table & 0x02)
        r |= ~p & ~s & d;
    if (table & 0x04)
        r |= ~p & s & ~d;
    if (table & 0x08)
        r |= ~p & s & d;
    if (table & 0x10)
        r |= p & ~s & ~d;
    if (table & 0x20)
        r |= p & ~s & d;
    if (table & 0x40)
        r |= p & s & ~d;
    if (table & 0x80)
        r |= p & s & d;
    return r;
}

// The pen's binary raster operations (R2_*) on pen and destination.
Pixel Rop2(int mode, Pixel pen, Pixel d);

void Fill(Surface& s, const Region& clip, const RECT& r, Pixel value);
void FillRects(Surface& s, const Region& clip, std::span<const RECT> rects, Pixel value);
// Pen-mode fill: every pixel becomes Rop2(mode, value, pixel).
void FillRectsRop2(Surface& s, const Region& clip, std::span<const RECT> rects, Pixel value, int mode);
// A ternary raster operation with a solid pattern and no source.
void PatternFill(Surface& s, const Region& clip, const RECT& r, Pixel pattern, unsigned table);

// Same-size transfer: dest rectangle r takes source pixels from (sx, sy).
// The source may be the destination itself; overlapping copies are safe.
void Blit(Surface& dest, const Region& clip, const RECT& r, const Surface& src, int sx, int sy,
          unsigned table, Pixel pattern);

// Scaled transfer from srcRect onto destRect (both normalised), mirrored on
// request, nearest source pixel; pixels of the transparent colour are skipped.
struct StretchSpec {
    RECT dest;
    RECT src;
    bool mirrorX = false;
    bool mirrorY = false;
    unsigned table = 0xCC;
    Pixel pattern = 0;
    std::optional<Pixel> transparent;
};
void Stretch(Surface& dest, const Region& clip, const Surface& src, const StretchSpec& spec);

// Blends the source's straight alpha, scaled by constAlpha (0 to 255), over the
// destination; the source is resampled to destRect (bilinear).
void AlphaBlend(Surface& dest, const Region& clip, const RECT& destRect, const Surface& src,
                const RECT& srcRect, int constAlpha);

// A copy of part of a picture at another size, alpha kept (bilinear).
std::shared_ptr<Surface> Resample(const Surface& src, const RECT& srcRect, int width, int height);

// Text: coverage per pixel (8 bits), or three per pixel for subpixel
// rendering (red, green, blue in screen order), painted in a colour.
struct Coverage {
    const std::uint8_t* bits = nullptr;
    int width = 0; // pixels
    int height = 0;
    int pitch = 0; // bytes per row
    bool subpixel = false;
};
void PaintCoverage(Surface& dest, const Region& clip, int x, int y, const Coverage& cov, Pixel color);

} // namespace platform::gui::raster
