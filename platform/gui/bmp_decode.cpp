// BMP files: the core, info and later headers; 1, 4, 8, 16, 24 and 32 bits
// per pixel, uncompressed or with bit-field masks. Every offset and length is
// checked against the file before it is used; run-length compression is not
// read (no picture).
#include <bit>
#include <cstring>
#include <optional>

#include "platform/gui/image.h"

namespace platform::gui {

namespace {

// Turns the bytes of a BMP file into a Surface, or returns null when the file is malformed or of a
// kind not handled. Reader fetches little-endian numbers but does not check bounds itself, so
// DecodeBmp calls Has for each block before reading from it. The header is read first, then the
// channel masks, the palette and the rows, since each step depends on sizes found by the one
// before.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : m_bytes(b) {}
    // Subtracts instead of adding offset and length, so a huge length from the file cannot wrap
    // around and pass. The first test keeps the subtraction from going below zero.
    bool Has(size_t offset, size_t length) const {
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    std::uint32_t U32(size_t at) const {
        // The top byte is widened to unsigned before its shift, since 0x80 or more moved up by 24
        // would not fit a signed int.
        return m_bytes[at] | (m_bytes[at + 1] << 8) | (m_bytes[at + 2] << 16) |
               (std::uint32_t(m_bytes[at + 3]) << 24);
    }
    std::uint16_t U16(size_t at) const {
        return static_cast<std::uint16_t>(m_bytes[at] | (m_bytes[at + 1] << 8));
    }
    std::uint8_t U8(size_t at) const { return m_bytes[at]; }

private:
    std::span<const std::uint8_t> m_bytes;
};

constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

// One channel from a pixel value through its mask, scaled to 8 bits.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask) {
    if (!mask)
        return 0;
    int shift = std::countr_zero(mask);
    std::uint32_t bits = mask >> shift;
    std::uint32_t v = (value & mask) >> shift;
    // Scales with rounding to the nearest value: mask 0x7C00 gives bits = 31, so v = 16 becomes
    // (4080 + 15) / 31 = 132. The product needs 64 bits because a mask may be up to 32 bits wide.
    return bits == 0xFF ? v
                        : static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * 255 + bits / 2) / bits);
}

} // namespace

std::shared_ptr<Surface> DecodeBmp(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    // The 18 bytes are the 14-byte file header and the size field that opens the next header.
    if (!r.Has(0, 18) || r.U8(0) != 'B' || r.U8(1) != 'M')
        return nullptr;
    std::uint32_t dataOffset = r.U32(10), headerSize = r.U32(14);
    if (!r.Has(14, headerSize) || headerSize < 12)
        return nullptr;
    long long width, height;
    unsigned bpp;
    std::uint32_t compression = kRgb, colorsUsed = 0;
    size_t paletteEntry = 4;
    // The 12-byte core header has 16-bit sizes and three-byte palette entries, with no compression
    // or colour count, so the defaults above stand.
    if (headerSize == 12) {
        width = r.U16(18);
        height = static_cast<std::int16_t>(r.U16(20));
        bpp = r.U16(24);
        paletteEntry = 3;
    } else if (headerSize >= 40) {
        width = static_cast<std::int32_t>(r.U32(18));
        height = static_cast<std::int32_t>(r.U32(22));
        bpp = r.U16(28);
        compression = r.U32(30);
        colorsUsed = r.U32(46);
    } else {
        return nullptr;
    }
    // A negative height marks rows stored from the top down. The value is held in a long long, so
    // even the lowest 32-bit height can be negated.
    bool topDown = height < 0;
    height = topDown ? -height : height;
    if (!ImageSizeAllowed(width, height) ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return nullptr;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return nullptr;

    // Masks: in the header from the fourth version on, else after it.
    std::uint32_t red = 0x00FF0000, green = 0x0000FF00, blue = 0x000000FF, alpha = 0;
    if (bpp == 16) {
        red = 0x7C00;
        green = 0x03E0;
        blue = 0x001F;
    }
    size_t afterHeader = 14 + headerSize;
    if (compression != kRgb) {
        if (bpp != 16 && bpp != 32)
            return nullptr;
        // Offset 54 is 14 + 40, where the masks lie inside a header of 52 bytes or more. The
        // fourth mask, for alpha, is read only if the compression or a header of at least 56 bytes
        // provides for it.
        size_t at = headerSize >= 52 ? 54 : afterHeader;
        size_t count = compression == kAlphaBitFields || headerSize >= 56 ? 4 : 3;
        if (!r.Has(at, count * 4))
            return nullptr;
        red = r.U32(at);
        green = r.U32(at + 4);
        blue = r.U32(at + 8);
        alpha = count == 4 ? r.U32(at + 12) : 0;
        if (headerSize == 40)
            afterHeader += count * 4;
    }

    std::vector<Pixel> palette;
    if (bpp <= 8) {
        // A count of zero stands for the full palette, such as 16 entries at 4 bits per pixel.
        size_t entries = colorsUsed ? colorsUsed : (1u << bpp);
        if (entries > 256 || !r.Has(afterHeader, entries * paletteEntry))
            return nullptr;
        for (size_t i = 0; i < entries; ++i) {
            size_t at = afterHeader + i * paletteEntry;
            palette.push_back(kAlphaMask | (Pixel(r.U8(at + 2)) << 16) | (Pixel(r.U8(at + 1)) << 8) |
                              r.U8(at));
        }
    }

    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, and (120 + 31) / 32 * 4
    // gives 16.
    size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
    // Covers all the rows at once, so the pixel loop below reads without further checks.
    if (!r.Has(dataOffset, stride * static_cast<size_t>(height)))
        return nullptr;
    auto surface = std::make_shared<Surface>(static_cast<int>(width), static_cast<int>(height));
    bool anyAlpha = false;
    for (long long row = 0; row < height; ++row) {
        size_t at = dataOffset + static_cast<size_t>(row) * stride;
        Pixel* out = surface->Row(static_cast<int>(topDown ? row : height - 1 - row));
        for (long long x = 0; x < width; ++x) {
            Pixel p = 0;
            if (bpp <= 8) {
                size_t bit = static_cast<size_t>(x) * bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 3 starts
                // at bit 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
                unsigned index = (r.U8(at + bit / 8) >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // A palette may be shorter than the index range; an index past its end becomes
                // opaque black.
                p = index < palette.size() ? palette[index] : kAlphaMask;
            } else if (bpp == 24) {
                size_t o = at + static_cast<size_t>(x) * 3;
                p = kAlphaMask | (Pixel(r.U8(o + 2)) << 16) | (Pixel(r.U8(o + 1)) << 8) | r.U8(o);
            } else {
                std::uint32_t v = bpp == 16 ? r.U16(at + static_cast<size_t>(x) * 2)
                                            : r.U32(at + static_cast<size_t>(x) * 4);
                p = (Channel(v, red) << 16) | (Channel(v, green) << 8) | Channel(v, blue);
                // Without an alpha mask, the top byte counts as alpha only in uncompressed 32-bit
                // pixels; other pixels are opaque.
                std::uint32_t a =
                    alpha ? Channel(v, alpha) : (bpp == 32 && compression == kRgb ? v >> 24 : 255);
                anyAlpha = anyAlpha || a != 0;
                p |= a << 24;
            }
            out[x] = p;
        }
    }
    // A 32-bit picture whose fourth bytes are all zero means no alpha at all.
    if (bpp == 32 && !anyAlpha)
        for (int y = 0; y < surface->Height(); ++y)
            for (int x = 0; x < surface->Width(); ++x)
                surface->At(x, y) |= kAlphaMask;
    return surface;
}

} // namespace platform::gui
