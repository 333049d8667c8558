// Block transfers between contexts.
#include <algorithm>
#include <cstdlib>

#include "platform/core/geometry.h"
#include "platform/gui/dc.h"
#include "platform/gui/gdi.h"
#include "platform/gui/raster.h"

using namespace platform::gui;

namespace {

// Copies pixels between device contexts: plainly, stretched, or with one colour left out. The
// entry points look up the handles, shift coordinates to those of the surfaces and leave the pixel
// work to raster::Blit or raster::Stretch, then report the touched rectangle through Damage. The
// operation travels as the eight-bit truth table in bits 16 to 23 of the raster code. BitBlt and
// StretchBlt hand an operation that ignores its source to PatBlt.
unsigned TableOf(DWORD rop) { return (rop >> 16) & 0xFF; }

// A raster operation that does not read its source: swapping the source bit
// leaves the truth table unchanged.
bool UsesSource(unsigned table) { return ((table >> 2) & 0x33) != (table & 0x33); }

Pixel PatternOf(const DeviceContext& dc) {
    return dc.state.brush->Null() ? 0 : PixelFromColor(dc.state.brush->Color());
}

// A negative extent runs back from the given pixel, which it includes: x = 3
// with width -4 covers pixels 0 to 3.
RECT Normalised(int x, int y, int w, int h) {
    RECT r{x, y, x + w, y + h};
    if (w < 0)
        r = RECT{x + w + 1, r.top, x + 1, r.bottom};
    // Keeps the horizontal edges settled above. For example, y = 5 with h = -2 gives top 4 and
    // bottom 6, which is rows 4 and 5.
    if (h < 0)
        r = RECT{r.left, y + h + 1, r.right, y + 1};
    return r;
}

BOOL StretchFrom(DeviceContext& dest, int x, int y, int w, int h, const Surface& src, RECT srcRect,
                 bool mirrorX, bool mirrorY, unsigned table, std::optional<Pixel> transparent) {
    raster::StretchSpec spec;
    spec.dest = dest.ToSurface(Normalised(x, y, w, h));
    spec.src = srcRect;
    spec.mirrorX = mirrorX;
    spec.mirrorY = mirrorY;
    spec.table = table;
    spec.pattern = PatternOf(dest);
    spec.transparent = transparent;
    raster::Stretch(*dest.surface, dest.Clip(), src, spec);
    dest.Damage(spec.dest);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    // Tested before any handle is looked up, so a fill such as PATCOPY does not need a source
    // context.
    if (!UsesSource(TableOf(rop)))
        return PatBlt(dest, x, y, width, height, rop);
    auto d = FindDC(dest), s = FindDC(src);
    if (!d || !s || width < 0 || height < 0)
        return FALSE;
    unsigned table = TableOf(rop);
    RECT r = d->ToSurface(RECT{x, y, x + width, y + height});
    raster::Blit(*d->surface, d->Clip(), r, *s->surface, srcX + s->OffsetX(), srcY + s->OffsetY(), table,
                 PatternOf(*d));
    d->Damage(r);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    if (!UsesSource(TableOf(rop)))
        return PatBlt(dest, x, y, width, height, rop);
    auto d = FindDC(dest), s = FindDC(src);
    if (!d || !s)
        return FALSE;
    // Only equal positive sizes may take the plain copy, because BitBlt refuses negative ones.
    if (width == srcWidth && height == srcHeight && width > 0 && height > 0)
        return BitBlt(dest, x, y, width, height, src, srcX, srcY, rop);
    RECT sr = Normalised(srcX, srcY, srcWidth, srcHeight);
    OffsetRect(&sr, s->OffsetX(), s->OffsetY());
    // An axis is mirrored only when its two signs differ: widths of -4 and -4 cancel out, while 4
    // and -4 flip the picture. Normalised has dropped the signs from the rectangles, so they are
    // read from the arguments.
    return StretchFrom(*d, x, y, width, height, *s->surface, sr, (width < 0) != (srcWidth < 0),
                       (height < 0) != (srcHeight < 0), TableOf(rop), std::nullopt);
}

BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HANDLE src, int srcX, int srcY,
                      int srcWidth, int srcHeight, COLORREF transparent) {
    auto d = FindDC(dest);
    if (!d || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    std::shared_ptr<Surface> surface;
    RECT sr{srcX, srcY, srcX + srcWidth, srcY + srcHeight};
    // Either kind of handle will do, but only a context has an offset to add to the source
    // rectangle.
    if (auto s = FindDC(static_cast<HDC>(src))) {
        surface = s->surface;
        OffsetRect(&sr, s->OffsetX(), s->OffsetY());
    } else if (auto b = FindBitmap(static_cast<HBITMAP>(src))) {
        surface = b->surface;
    } else {
        return FALSE;
    }
    return StretchFrom(*d, x, y, width, height, *surface, sr, false, false, 0xCC,
                       PixelFromColor(transparent));
}
