/*
 * Draws in software on surfaces of 32-bit pixels, with alpha in the top byte, then red, green and
 * blue. The drawing functions pass a rectangle and the clip region to ForEachClipped and work row
 * by row on the pieces it yields; the surface is not part of that call, so the clip region has to
 * lie within the destination. Blit and Stretch first copy the source when it is also the
 * destination. Blending takes an integer path at equal size and samples in floating point
 * otherwise. Fills and raster operations write whole pixels, while blends keep the destination's
 * alpha bits.
 */
#include "platform/gui/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/geometry.h"

namespace platform::gui::raster {

namespace {

// x / 255, rounded, for x up to 255 * 255.
inline std::uint32_t Div255(std::uint32_t x) {
    // Divides without a division: 255 * 128 = 32640 becomes 32768, and (32768 + 128) >> 8 is 128.
    // The largest input, 65025, gives 255.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Mixes one 8-bit channel of a toward b by weight w (0 to 255).
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // The two weights add up to 255, so the sum stays in the range of Div255, and the ends are
    // exact: 0 gives a, 255 gives b. Mixing 200 toward 100 by 128 gives 38200 / 255, rounded to
    // 150.
    return Div255(a * (255 - w) + b * w);
}

inline Pixel MixPixel(Pixel d, Pixel c, std::uint32_t wr, std::uint32_t wg, std::uint32_t wb) {
    std::uint32_t r = Mix((d >> 16) & 0xFF, (c >> 16) & 0xFF, wr);
    std::uint32_t g = Mix((d >> 8) & 0xFF, (c >> 8) & 0xFF, wg);
    std::uint32_t b = Mix(d & 0xFF, c & 0xFF, wb);
    return (d & kAlphaMask) | (r << 16) | (g << 8) | b;
}

// A copy of part of a surface, for transfers whose source is their destination.
std::unique_ptr<Surface> CopyOut(const Surface& src, const RECT& part) {
    // The copy has the full size of the source although just the part is filled, so callers can go
    // on using the source's coordinates. The part must lie within the source.
    auto copy = std::make_unique<Surface>(src.Width(), src.Height());
    for (int y = part.top; y < part.bottom; ++y)
        std::memcpy(copy->Row(y) + part.left, src.Row(y) + part.left,
                    static_cast<size_t>(part.right - part.left) * sizeof(Pixel));
    return copy;
}

// Maps destination index i of n onto a source span of m pixels (pixel centres).
inline int MapIndex(int i, int n, int m) { return static_cast<int>((2LL * i + 1) * m / (2LL * n)); }

} // namespace

Pixel Rop2(int mode, Pixel p, Pixel d) {
    // Modes run from 1 to 16, and mode - 1 is a truth table with one bit for each pairing of pen
    // and destination bits. Mode 7 gives binary 0110, the exclusive or; mode 13 gives 1100, the
    // pen alone.
    unsigned table = static_cast<unsigned>(mode - 1) & 0xF;
    Pixel r = 0;
    if (table & 1)
        r |= ~p & ~d;
    if (table & 2)
        r |= ~p & d;
    if (table & 4)
        r |= p & ~d;
    if (table & 8)
        r |= p & d;
    return r;
}

void Fill(Surface& s, const Region& clip, const RECT& r, Pixel value) {
    ForEachClipped(clip, r, [&](const RECT& p) {
        for (int y = p.top; y < p.bottom; ++y)
            std::fill(s.Row(y) + p.left, s.Row(y) + p.right, value);
    });
}

void FillRects(Surface& s, const Region& clip, std::span<const RECT> rects, Pixel value) {
    for (const RECT& r : rects)
        Fill(s, clip, r, value);
}

void FillRectsRop2(Surface& s, const Region& clip, std::span<const RECT> rects, Pixel value, int mode) {
    // Mode 13 yields the pen value whatever the destination holds, so the pixels need not be read.
    if (mode == 13) {
        FillRects(s, clip, rects, value);
        return;
    }
    // Rectangles are handled one after another, so the operation is applied twice where two
    // overlap: with mode 7 the overlap returns to its old value.
    for (const RECT& r : rects)
        ForEachClipped(clip, r, [&](const RECT& p) {
            for (int y = p.top; y < p.bottom; ++y) {
                Pixel* row = s.Row(y);
                for (int x = p.left; x < p.right; ++x)
                    row[x] = Rop2(mode, value, row[x]);
            }
        });
}

void PatternFill(Surface& s, const Region& clip, const RECT& r, Pixel pattern, unsigned table) {
    // The three tables named here do not depend on the destination and become plain fills. Others,
    // such as 0x5A (pattern exclusive-or destination), combine pixel by pixel, with 0 standing in
    // for the source.
    switch (table) {
    case 0xF0:
        Fill(s, clip, r, pattern);
        return;
    case 0x00:
        Fill(s, clip, r, 0);
        return;
    case 0xFF:
        Fill(s, clip, r, 0x00FFFFFF);
        return;
    default:
        ForEachClipped(clip, r, [&](const RECT& p) {
            for (int y = p.top; y < p.bottom; ++y) {
                Pixel* row = s.Row(y);
                for (int x = p.left; x < p.right; ++x)
                    row[x] = Rop3(table, pattern, 0, row[x]);
            }
        });
    }
}

void Blit(Surface& dest, const Region& clip, const RECT& r, const Surface& src, int sx, int sy,
          unsigned table, Pixel pattern) {
    // dx and dy lead from destination to source coordinates. Moving the source's bounds back by
    // them shows which destination pixels have a source: for r.left 10, sx 0 and a source 50 wide,
    // columns 10 to 60. The rest of r is left untouched.
    int dx = sx - r.left, dy = sy - r.top;
    RECT available = src.Bounds();
    OffsetRect(&available, -dx, -dy);
    RECT area;
    if (!IntersectRect(&area, &r, &available))
        return;
    // Copying a surface onto itself could overwrite rows before they are read; moving a picture
    // down one row would repeat its first row. The second call has a different source, so it does
    // not come here again.
    if (&dest == &src) {
        RECT part = area;
        OffsetRect(&part, dx, dy);
        auto copy = CopyOut(src, part);
        Blit(dest, clip, area, *copy, area.left + dx, area.top + dy, table, pattern);
        return;
    }
    ForEachClipped(clip, area, [&](const RECT& p) {
        for (int y = p.top; y < p.bottom; ++y) {
            const Pixel* s = src.Row(y + dy) + p.left + dx;
            Pixel* d = dest.Row(y) + p.left;
            int n = p.right - p.left;
            // Table 0xCC is the plain source copy. Source and destination are different surfaces
            // by now, as memcpy requires.
            if (table == 0xCC) {
                std::memcpy(d, s, static_cast<size_t>(n) * sizeof(Pixel));
            } else {
                for (int i = 0; i < n; ++i)
                    d[i] = Rop3(table, pattern, s[i], d[i]);
            }
        }
    });
}

void Stretch(Surface& dest, const Region& clip, const Surface& src, const StretchSpec& spec) {
    const RECT& D = spec.dest;
    const RECT& S = spec.src;
    int dw = D.right - D.left, dh = D.bottom - D.top, sw = S.right - S.left, sh = S.bottom - S.top;
    // Both rectangles must have a positive size. Mirroring is asked for by the flags in spec, not
    // by swapped edges, and MapIndex would divide by zero for an empty destination.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    if (&dest == &src) {
        RECT part;
        RECT bounds = src.Bounds();
        if (!IntersectRect(&part, &S, &bounds))
            return;
        // The copy keeps the source's coordinates, so the same spec serves for the second call.
        auto copy = CopyOut(src, part);
        Stretch(dest, clip, *copy, spec);
        return;
    }
    // The source column is worked out once for each destination column, over the full width, so
    // clipping does not shift the mapping. A -1 marks columns outside the source, whose
    // destination pixels stay as they are.
    std::vector<int> columns(static_cast<size_t>(dw));
    for (int i = 0; i < dw; ++i) {
        // Enlarging 2 pixels to 4 picks 0, 0, 1, 1; shrinking 4 to 2 picks 1 and 3.
        int k = MapIndex(i, dw, sw);
        int x = spec.mirrorX ? S.right - 1 - k : S.left + k;
        columns[i] = (x >= 0 && x < src.Width()) ? x : -1;
    }
    ForEachClipped(clip, D, [&](const RECT& p) {
        for (int y = p.top; y < p.bottom; ++y) {
            int k = MapIndex(y - D.top, dh, sh);
            int srcY = spec.mirrorY ? S.bottom - 1 - k : S.top + k;
            if (srcY < 0 || srcY >= src.Height())
                continue;
            const Pixel* s = src.Row(srcY);
            Pixel* d = dest.Row(y);
            for (int x = p.left; x < p.right; ++x) {
                int sx = columns[x - D.left];
                if (sx < 0)
                    continue;
                Pixel v = s[sx];
                // The top byte is left out of the comparison, so a pixel matches the transparent
                // colour whatever its alpha.
                if (spec.transparent && ((v ^ *spec.transparent) & 0x00FFFFFF) == 0)
                    continue;
                d[x] = spec.table == 0xCC ? v : Rop3(spec.table, spec.pattern, v, d[x]);
            }
        }
    });
}

namespace {

// Samples of a picture's part, resampled to dw by dh (bilinear at pixel
// centres): premultiplied red, green, blue and alpha, 0 to 255.
class Sampler {
public:
    Sampler(const Surface& src, const RECT& part, int dw, int dh)
        : m_src(src), m_part(part), m_dw(dw), m_dh(dh), m_sw(part.right - part.left),
          m_sh(part.bottom - part.top) {}

    void At(int i, int j, float out[4]) const {
        // At equal size a sample falls exactly on one pixel, so no neighbours are mixed in.
        if (m_sw == m_dw && m_sh == m_dh) {
            Premultiplied(m_src.At(m_part.left + i, m_part.top + j), 1.f, out, true);
            return;
        }
        // Pixel centres are matched, hence the two halves. Enlarging 2 pixels to 4, index 1 gives
        // 1.5 * 2 / 4 - 0.5 = 0.25: three quarters of pixel 0 and one quarter of pixel 1. Index 0
        // gives -0.25 and is clamped to 0.
        float fx =
            (static_cast<float>(i) + 0.5f) * static_cast<float>(m_sw) / static_cast<float>(m_dw) - 0.5f;
        float fy =
            (static_cast<float>(j) + 0.5f) * static_cast<float>(m_sh) / static_cast<float>(m_dh) - 0.5f;
        fx = std::clamp(fx, 0.f, static_cast<float>(m_sw - 1));
        fy = std::clamp(fy, 0.f, static_cast<float>(m_sh - 1));
        int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        // The second neighbour stops at the last pixel of the part, so pixels beside it in the
        // source do not bleed into the edge.
        int x1 = std::min(x0 + 1, m_sw - 1), y1 = std::min(y0 + 1, m_sh - 1);
        float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        // The four calls below add to out, so it has to start at zero.
        out[0] = out[1] = out[2] = out[3] = 0;
        Premultiplied(m_src.At(m_part.left + x0, m_part.top + y0), (1 - tx) * (1 - ty), out, false);
        Premultiplied(m_src.At(m_part.left + x1, m_part.top + y0), tx * (1 - ty), out, false);
        Premultiplied(m_src.At(m_part.left + x0, m_part.top + y1), (1 - tx) * ty, out, false);
        Premultiplied(m_src.At(m_part.left + x1, m_part.top + y1), tx * ty, out, false);
    }

private:
    // Colours are scaled by alpha before averaging, so that transparent pixels lend no colour.
    // Opaque red and fully transparent green, half each, give red 127.5, green 0 and alpha 127.5.
    // With assign set, the weight is not used.
    static void Premultiplied(Pixel v, float weight, float out[4], bool assign) {
        float a = static_cast<float>(v >> 24);
        float c[4] = {static_cast<float>((v >> 16) & 0xFF) * a / 255.f,
                      static_cast<float>((v >> 8) & 0xFF) * a / 255.f,
                      static_cast<float>(v & 0xFF) * a / 255.f, a};
        for (int k = 0; k < 4; ++k)
            out[k] = assign ? c[k] : out[k] + weight * c[k];
    }

    // Held by reference: the surface must outlive the sampler.
    const Surface& m_src;
    RECT m_part;
    int m_dw, m_dh, m_sw, m_sh;
};

// A part that is empty or reaches outside the source is refused whole, not cut down: AlphaBlend
// then draws nothing and Resample returns its new surface without writing to it.
bool PartInside(const Surface& src, const RECT& S) {
    return S.left >= 0 && S.top >= 0 && S.right <= src.Width() && S.bottom <= src.Height() &&
           S.left < S.right && S.top < S.bottom;
}

Pixel Channel8(float v, int shift) {
    // Clamped before the shift, since a value rounding above 255 would spill into the next
    // channel.
    return static_cast<Pixel>(std::clamp(std::lround(v), 0L, 255L)) << shift;
}

} // namespace

// The same-size case of AlphaBlend, in integers.
void BlendOver(Surface& dest, const Region& clip, const RECT& D, const Surface& src, const RECT& S,
               std::uint32_t k) {
    ForEachClipped(clip, D, [&](const RECT& p) {
        for (int y = p.top; y < p.bottom; ++y) {
            // The pointer is shifted by the distance between the two rectangles, so both rows can
            // be indexed with the destination's x.
            const Pixel* s = src.Row(S.top + y - D.top) + S.left - D.left;
            Pixel* d = dest.Row(y);
            for (int x = p.left; x < p.right; ++x) {
                Pixel v = s[x];
                std::uint32_t a = v >> 24;
                // The constant alpha scales the pixel's own: 128 with k at 128 gives 64. The
                // source colours are not premultiplied, so the mix below applies this alpha to
                // them.
                if (k != 255)
                    a = Div255(a * k);
                if (a == 0)
                    continue;
                if (a == 255) {
                    d[x] = (d[x] & kAlphaMask) | (v & 0x00FFFFFF);
                    continue;
                }
                d[x] = MixPixel(d[x], v, a, a, a);
            }
        }
    });
}

void AlphaBlend(Surface& dest, const Region& clip, const RECT& D, const Surface& src, const RECT& S,
                int constAlpha) {
    int dw = D.right - D.left, dh = D.bottom - D.top;
    // A constant alpha of 0 or less draws nothing; values above 255 count as 255 in both paths
    // below.
    if (dw <= 0 || dh <= 0 || constAlpha <= 0 || !PartInside(src, S))
        return;
    if (dw == S.right - S.left && dh == S.bottom - S.top) {
        BlendOver(dest, clip, D, src, S, static_cast<std::uint32_t>(std::min(constAlpha, 255)));
        return;
    }
    float k = static_cast<float>(std::min(constAlpha, 255)) / 255.f;
    Sampler sampler(src, S, dw, dh);
    ForEachClipped(clip, D, [&](const RECT& p) {
        for (int y = p.top; y < p.bottom; ++y) {
            Pixel* d = dest.Row(y);
            for (int x = p.left; x < p.right; ++x) {
                float c[4];
                sampler.At(x - D.left, y - D.top, c);
                // The sample's alpha and the constant alpha together, as a fraction from 0 to 1.
                float a = c[3] * k / 255.f;
                if (a <= 0.f)
                    continue;
                Pixel v = d[x];
                auto mix = [&](int shift, float premultiplied) {
                    // The sample already carries its alpha, so it is scaled by k alone, and the
                    // destination by what remains. A premultiplied 100 at half cover over 200
                    // gives 100 + 100 = 200.
                    return Channel8(premultiplied * k + static_cast<float>((v >> shift) & 0xFF) * (1.f - a),
                                    shift);
                };
                d[x] = (v & kAlphaMask) | mix(16, c[0]) | mix(8, c[1]) | mix(0, c[2]);
            }
        }
    });
}

std::shared_ptr<Surface> Resample(const Surface& src, const RECT& S, int width, int height) {
    auto out = std::make_shared<Surface>(width, height);
    if (width <= 0 || height <= 0 || !PartInside(src, S))
        return out;
    Sampler sampler(src, S, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float c[4];
            sampler.At(x, y, c);
            // Skipping here also keeps the division below from meeting an alpha of zero.
            if (c[3] <= 0.f)
                continue;
            // The result is stored without premultiplication, as BlendOver and Sampler expect.
            // Premultiplied red 127.5 with alpha 127.5 becomes red 255 with alpha 128, so a soft
            // edge keeps its full colour.
            float unpremultiply = 255.f / c[3];
            out->At(x, y) = Channel8(c[3], 24) | Channel8(c[0] * unpremultiply, 16) |
                            Channel8(c[1] * unpremultiply, 8) | Channel8(c[2] * unpremultiply, 0);
        }
    return out;
}

void PaintCoverage(Surface& dest, const Region& clip, int x, int y, const Coverage& cov, Pixel color) {
    RECT r{x, y, x + cov.width, y + cov.height};
    const std::uint32_t cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
    // Coverage serves as the weight of the text colour, separately for each channel. The alpha
    // byte of color is not used.
    auto blend = [&](Pixel d, std::uint32_t wr, std::uint32_t wg, std::uint32_t wb) {
        std::uint32_t r8 = Div255(((d >> 16) & 0xFF) * (255 - wr) + cr * wr);
        std::uint32_t g8 = Div255(((d >> 8) & 0xFF) * (255 - wg) + cg * wg);
        std::uint32_t b8 = Div255((d & 0xFF) * (255 - wb) + cb * wb);
        return (d & kAlphaMask) | (r8 << 16) | (g8 << 8) | b8;
    };
    ForEachClipped(clip, r, [&](const RECT& p) {
        for (int row = p.top; row < p.bottom; ++row) {
            // Counted from y, not from the top of the piece, because clipping may have cut off the
            // first rows.
            const std::uint8_t* c = cov.bits + static_cast<std::ptrdiff_t>(row - y) * cov.pitch;
            Pixel* d = dest.Row(row);
            if (cov.subpixel) {
                for (int col = p.left; col < p.right; ++col) {
                    // Subpixel masks hold three bytes for each pixel, used as the weights of red,
                    // green and blue in that order, while cov.width still counts pixels.
                    const std::uint8_t* s = c + (col - x) * 3;
                    if (s[0] | s[1] | s[2])
                        d[col] = blend(d[col], s[0], s[1], s[2]);
                }
                continue;
            }
            for (int col = p.left; col < p.right;) {
                int i = col - x;
                // Most of a glyph's box is empty: skip it eight pixels at a time.
                if (col + 8 <= p.right) {
                    // memcpy reads the eight bytes without needing alignment, and the test above
                    // keeps the read within this piece's row. If a byte is nonzero, just one pixel
                    // is handled and the next column tries again.
                    std::uint64_t eight;
                    std::memcpy(&eight, c + i, sizeof eight);
                    if (!eight) {
                        col += 8;
                        continue;
                    }
                }
                // Full coverage stores the colour directly, the same result as blending by 255 but
                // without the arithmetic.
                if (std::uint32_t w = c[i])
                    d[col] = w == 255 ? (d[col] & kAlphaMask) | (color & 0x00FFFFFF) : blend(d[col], w, w, w);
                ++col;
            }
        }
    });
}

} // namespace platform::gui::raster
