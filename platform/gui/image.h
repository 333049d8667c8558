// Pictures from files: PNG, JPEG, GIF (its first frame) and BMP, decoded by
// libpng, libjpeg-turbo, giflib and a reader of our own for BMP. A broken,
// truncated, hostile or oversized picture gives no image, never a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/gui/gui_types.h"
#include "platform/gui/surface.h"

// The picture in a device file as a bitmap; NULL when the file cannot be read
// or is not a picture this platform reads.
HBITMAP SHLoadImageFile(LPCTSTR path);

namespace platform::gui {

// The largest picture decoded: 16 million pixels, neither side above 16384.
constexpr long long kMaxImagePixels = 16LL * 1024 * 1024;
constexpr int kMaxImageSide = 16384;
inline bool ImageSizeAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}
// Files above this size are not read as pictures.
constexpr std::uint64_t kMaxImageFileBytes = 64ULL * 1024 * 1024;

// Straight alpha in the top byte; opaque pictures are fully opaque.
std::shared_ptr<Surface> DecodeImage(std::span<const std::uint8_t> bytes);
std::shared_ptr<Surface> DecodeBmp(std::span<const std::uint8_t> bytes);

// An icon over a picture with alpha (the resources' icons are made this way).
HICON IconFromImage(std::shared_ptr<Surface> image);

} // namespace platform::gui
