// Icons: a picture with straight alpha, drawn blended and scaled.
#include "platform/gui/dc.h"
#include "platform/gui/gdi.h"
#include "platform/gui/image.h"
#include "platform/gui/raster.h"
#include "platform/gui/window.h"

using namespace platform::gui;

namespace {

// One pixel with a nonzero alpha is enough, and the scan stops there. CreateIconIndirect() then
// trusts the alpha of the whole picture.
bool HasAlpha(const Surface& s) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.At(x, y) & kAlphaMask)
                return true;
    return false;
}

// Gives icon and bitmap separate pixels, so drawing into one or deleting it leaves the other as it
// was.
std::shared_ptr<Surface> Copy(const Surface& s) {
    auto copy = std::make_shared<Surface>(s.Width(), s.Height());
    copy->CopyFrom(s);
    return copy;
}

} // namespace

namespace platform::gui {

// The icon shares the surface it is given and does not copy it, so a caller that goes on changing
// the pixels must pass a copy.
HICON IconFromImage(std::shared_ptr<Surface> image) {
    if (!image)
        return nullptr;
    auto icon = std::make_shared<IconObject>();
    icon->image = std::move(image);
    return static_cast<HICON>(GdiTable::Get().Add(icon));
}

} // namespace platform::gui

HICON CreateIconIndirect(const ICONINFO* info) {
    auto color = info ? FindBitmap(info->hbmColor) : nullptr;
    if (!color) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The alpha is rewritten below, which must not reach the caller's bitmap.
    auto image = Copy(*color->surface);
    auto mask = FindBitmap(info->hbmMask);
    // With a mask, its set pixels are transparent; without one, a picture
    // with no alpha at all is opaque.
    bool opaque = !mask && !HasAlpha(*image);
    for (int y = 0; y < image->Height(); ++y)
        for (int x = 0; x < image->Width(); ++x) {
            Pixel& p = image->At(x, y);
            if (mask) {
                // A pixel beyond the mask's edge counts as opaque, so a mask smaller than the
                // picture is never read out of range.
                bool clear = x < mask->surface->Width() && y < mask->surface->Height() &&
                             (mask->surface->At(x, y) & 0x00FFFFFF) != 0;
                p = (p & 0x00FFFFFF) | (clear ? 0 : kAlphaMask);
            } else if (opaque) {
                p |= kAlphaMask;
            }
        }
    HICON icon = IconFromImage(image);
    FindIcon(icon)->info = *info;
    return icon;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    auto o = FindIcon(icon);
    if (!o || !o->image || !info)
        return FALSE;
    *info = ICONINFO{};
    // Each call adds two new bitmaps to the table, and they stay there until the caller deletes
    // them.
    info->hbmColor = AddBitmap(Copy(*o->image), false);
    auto mask = std::make_shared<Surface>(o->image->Width(), o->image->Height());
    // The soft alpha becomes one bit: 127 gives a white, transparent mask pixel and 128 a black,
    // opaque one.
    for (int y = 0; y < mask->Height(); ++y)
        for (int x = 0; x < mask->Width(); ++x)
            mask->At(x, y) = (o->image->At(x, y) >> 24) < 128 ? 0x00FFFFFF : 0;
    info->hbmMask = AddBitmap(mask, false);
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    auto o = FindIcon(icon);
    if (!o)
        return FALSE;
    // Remove() refuses stock objects, so a stock icon is left alone and reported as success.
    return o->stock ? TRUE : GdiTable::Get().Remove(icon);
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flickerFree,
                UINT flags) {
    auto dc = FindDC(hdc);
    auto o = FindIcon(icon);
    if (!dc || !o || !o->image)
        return FALSE;
    const Surface& image = *o->image;
    // Zero means the picture's own width or height, each decided separately.
    width = width ? width : image.Width();
    height = height ? height : image.Height();
    RECT logical{x, y, x + width, y + height};
    // The background is filled first so that it shows through the clear pixels. FillRect takes
    // logical coordinates, hence the rectangle before ToSurface().
    if (flickerFree)
        FillRect(hdc, &logical, flickerFree);
    RECT dest = dc->ToSurface(logical), all = image.Bounds();
    const Region& clip = dc->Clip();
    // DI_NORMAL is DI_IMAGE and DI_MASK together, so it needs the full comparison and has to come
    // first; either single-bit test below would also match it.
    if ((flags & DI_NORMAL) == DI_NORMAL) {
        raster::AlphaBlend(*dc->surface, clip, dest, image, all, 255);
    } else if (flags & DI_IMAGE) {
        raster::StretchSpec spec;
        spec.dest = dest;
        spec.src = all;
        raster::Stretch(*dc->surface, clip, image, spec);
    } else if (flags & DI_MASK) {
        // Builds the same black and white mask that GetIconInfo() returns, for this one drawing.
        auto mask = std::make_shared<Surface>(image.Width(), image.Height());
        for (int j = 0; j < image.Height(); ++j)
            for (int i = 0; i < image.Width(); ++i)
                mask->At(i, j) = (image.At(i, j) >> 24) < 128 ? 0x00FFFFFF : 0;
        raster::StretchSpec spec;
        spec.dest = dest;
        spec.src = all;
        raster::Stretch(*dc->surface, clip, *mask, spec);
    }
    // The damage is given in surface coordinates, like the drawing itself.
    dc->Damage(dest);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    // The system icon size is passed explicitly, so a picture of another size is scaled, where
    // zeros would have kept its own size.
    return DrawIconEx(hdc, x, y, icon, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0, nullptr,
                      DI_NORMAL);
}
