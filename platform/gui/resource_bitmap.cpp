// Bitmaps of the resource tables: their PNG bytes decoded into a new bitmap.
#include "platform/gui/gdi_objects.h"
#include "platform/gui/image.h"
#include "platform/gui/resources.h"

HBITMAP LoadBitmap(HINSTANCE, LPCTSTR name) {
    auto id = platform::res::IdOf(name);
    const platform::res::ImageResource* resource = id ? platform::res::FindBitmap(*id) : nullptr;
    if (!resource) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto image = platform::gui::DecodeImage(resource->png);
    if (!image) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return platform::gui::AddBitmap(std::move(image), false);
}
