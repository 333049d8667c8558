/*
 * Turns icon resources into icon handles: the name becomes an id, the id a table entry, the
 * entry's PNG bytes a surface, and the surface, resized if asked, an icon. LoadIcon and LoadImage
 * share that path. LoadIcon keeps its results in a map by id, while LoadImage makes a new icon
 * each time and hands bitmaps on to LoadBitmap.
 */
#include "platform/gui/resource_images.h"

#include <map>
#include <mutex>

#include "platform/gui/gdi_objects.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/image.h"
#include "platform/gui/resources.h"
#include "platform/gui/window.h"

using namespace platform::gui;

namespace {

const platform::res::ImageResource* Find(LPCTSTR name, UINT type) {
    auto id = platform::res::IdOf(name);
    const platform::res::ImageResource* r = !id                  ? nullptr
                                            : type == IMAGE_ICON ? platform::res::FindIcon(*id)
                                                                 : platform::res::FindBitmap(*id);
    if (!r)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return r;
}

std::shared_ptr<Surface> Decode(const platform::res::ImageResource& r) {
    auto image = DecodeImage(r.png);
    if (!image)
        SetLastError(ERROR_INVALID_DATA);
    return image;
}

// The picture at another size, taking the nearest pixel.
std::shared_ptr<Surface> Resized(std::shared_ptr<Surface> image, int cx, int cy) {
    // Both sizes must be positive for a resize; with cx 16 and cy 0 the picture keeps its own
    // size.
    if (!image || cx <= 0 || cy <= 0 || (cx == image->Width() && cy == image->Height()))
        return image;
    // Integer division keeps the source index in range: from 32 to 48 pixels wide, the last x, 47,
    // reads column 47 * 32 / 48 = 31.
    auto out = std::make_shared<Surface>(cx, cy);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            out->At(x, y) = image->At(x * image->Width() / cx, y * image->Height() / cy);
    return out;
}

HICON NewIcon(LPCTSTR name, int cx, int cy) {
    const auto* r = Find(name, IMAGE_ICON);
    auto image = r ? Decode(*r) : nullptr;
    return image ? IconFromImage(Resized(std::move(image), cx, cy)) : nullptr;
}

} // namespace

HICON LoadIcon(HINSTANCE instance, LPCTSTR name) {
    static std::mutex lock;
    static std::map<UINT, HICON> shared; // icons of resources live for the whole run
    auto id = platform::res::IdOf(name);
    if (!id) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Held through the decoding too, so two threads asking for the same id cannot make two icons.
    std::lock_guard guard(lock);
    if (auto it = shared.find(*id); it != shared.end())
        return it->second;
    HICON icon = NewIcon(name, 0, 0);
    if (!icon && !instance)
        icon = SystemIcon(*id);
    // A failed load is not stored, so the next call tries again.
    if (icon)
        shared.emplace(*id, icon);
    return icon;
}

HANDLE LoadImage(HINSTANCE instance, LPCTSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type == IMAGE_BITMAP)
        return LoadBitmap(instance, name);
    if (type != IMAGE_ICON) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only a size left at 0 is filled in: at 192 dpi, cx 0 and cy 24 give 64 by 24.
    if (flags & LR_DEFAULTSIZE) {
        cx = cx ? cx : GetSystemMetrics(SM_CXICON);
        cy = cy ? cy : GetSystemMetrics(SM_CYICON);
    }
    return NewIcon(name, cx, cy);
}
