// A 32-bit pixel buffer: what a window, a bitmap and the screen draw into.
//
// A pixel is 0xAARRGGBB in memory order B, G, R, A (the layout of a 32-bit
// device-independent bitmap). Drawing writes alpha 0 and the screen ignores
// it; decoded images and icons keep their alpha for blending.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/types.h"

namespace platform::gui {

using Pixel = std::uint32_t;

constexpr Pixel PixelFromColor(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF ColorFromPixel(Pixel p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }
constexpr Pixel kAlphaMask = 0xFF000000;

class Surface {
public:
    // Owns zeroed pixels of the given size (negative sizes count as 0).
    Surface(int width, int height);
    // Over pixels owned elsewhere (a DIB section's bits); stride in pixels,
    // negative for a bottom-up bitmap whose first row is the last in memory.
    Surface(int width, int height, Pixel* firstRow, int stride, std::shared_ptr<void> keepAlive);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    RECT Bounds() const { return RECT{0, 0, m_width, m_height}; }
    Pixel* Row(int y) { return m_first + static_cast<std::ptrdiff_t>(y) * m_stride; }
    const Pixel* Row(int y) const { return m_first + static_cast<std::ptrdiff_t>(y) * m_stride; }
    Pixel& At(int x, int y) { return Row(y)[x]; }
    Pixel At(int x, int y) const { return Row(y)[x]; }
    // The lowest address of the pixels (the last row of a bottom-up bitmap).
    void* Bits() { return m_stride < 0 ? Row(m_height - 1) : m_first; }

    void Fill(const RECT& r, Pixel value);
    // Copies the overlapping part of another surface at the same coordinates.
    void CopyFrom(const Surface& other);

    // Damage: the part drawn since the compositor last looked (windows only).
    void AddDamage(const RECT& r);
    RECT TakeDamage();

private:
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    std::vector<Pixel> m_owned;
    std::shared_ptr<void> m_keepAlive;
    Pixel* m_first = nullptr;
    std::mutex m_damageLock;
    RECT m_damage;
};

} // namespace platform::gui
