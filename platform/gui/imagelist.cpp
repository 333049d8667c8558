/*
 * Keeps lists of equally sized pictures in the table that also holds pens and brushes, and draws
 * them into device contexts. The functions first turn the handle into its list and answer a wrong
 * handle with a failure value or zero. Bitmaps are cut into tiles with straight alpha when they
 * are added, so masks and key colours matter only then. Drawing works from that alpha, preparing a
 * changed copy only when the style asks for one. The class at the end owns a single handle and
 * destroys it through the same functions.
 */
#include "platform/gui/imagelist.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/gdi_objects.h"
#include "platform/gui/image.h"
#include "platform/gui/raster.h"

using namespace platform::gui;

namespace {

// Has to differ from every other kind in the table, because FindAs() casts on the strength of this
// number alone.
constexpr DWORD kObjImageList = 0x101;

// cx and cy are positive in every list, since ImageList_Create() refuses anything else; AddTiles()
// divides by cx.
struct ImageListObject : GdiObject {
    ImageListObject() : GdiObject(kObjImageList) {}
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<std::shared_ptr<Surface>> images; // cx by cy each, straight alpha
};

std::shared_ptr<ImageListObject> FindList(HIMAGELIST list) {
    return GdiTable::Get().FindAs<ImageListObject>(list, kObjImageList);
}

// Cuts a bitmap into images of the list's size; transparent(x, y) says which
// pixels are clear, or none when the pixels keep their own alpha.
template <class Clear> int AddTiles(ImageListObject& list, const Surface& bitmap, Clear clear) {
    // With cx 16, a bitmap 50 wide gives three images and its last two columns are dropped. One
    // narrower than 16 still gives one image, filled only as far as the bitmap reaches.
    int count = std::max(1, bitmap.Width() / list.cx);
    int first = static_cast<int>(list.images.size());
    // Bit 0 is the mask flag and is left out of the comparison, so ILC_COLOR32 counts with or
    // without ILC_MASK.
    bool keepAlpha = (list.flags & 0xFE) == ILC_COLOR32;
    for (int n = 0; n < count; ++n) {
        auto tile = std::make_shared<Surface>(list.cx, list.cy);
        for (int y = 0; y < list.cy && y < bitmap.Height(); ++y)
            for (int x = 0; x < list.cx && n * list.cx + x < bitmap.Width(); ++x) {
                int bx = n * list.cx + x;
                Pixel p = bitmap.At(bx, y);
                // This tests whether there is an answer, not what it says: true clears the pixel,
                // false makes it opaque, and an empty one leaves the alpha to the list's colour
                // depth.
                if (auto c = clear(bx, y))
                    p = (p & 0x00FFFFFF) | (*c ? 0 : kAlphaMask);
                else if (!keepAlpha)
                    p |= kAlphaMask;
                tile->At(x, y) = p;
            }
        list.images.push_back(std::move(tile));
    }
    // The index of the first new image; the others follow it.
    return first;
}

} // namespace

namespace platform::gui {

size_t CountImageLists() { return GdiTable::Get().Count(kObjImageList); }

} // namespace platform::gui

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int) {
    if (cx <= 0 || cy <= 0 || !ImageSizeAllowed(cx, cy))
        return nullptr;
    auto list = std::make_shared<ImageListObject>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    // The initial count only reserves room, and the list starts empty. The clamp keeps a negative
    // or huge count from reaching reserve().
    list->images.reserve(static_cast<size_t>(std::clamp(initial, 0, 1024)));
    return static_cast<HIMAGELIST>(GdiTable::Get().Add(list));
}

// The kind is checked first, so the handle of a pen or bitmap is not removed by mistake.
BOOL ImageList_Destroy(HIMAGELIST list) { return FindList(list) && GdiTable::Get().Remove(list); }

int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP maskBitmap) {
    auto list = FindList(handle);
    auto bitmap = FindBitmap(image);
    if (!list || !bitmap)
        return -1;
    auto mask = FindBitmap(maskBitmap);
    // Set mask pixels are clear, and places outside the mask are opaque. Without a mask the answer
    // is empty for the whole bitmap.
    return AddTiles(*list, *bitmap->surface, [&](int x, int y) -> std::optional<bool> {
        if (!mask)
            return std::nullopt;
        const Surface& m = *mask->surface;
        return x < m.Width() && y < m.Height() && (m.At(x, y) & 0x00FFFFFF) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF maskColor) {
    auto list = FindList(handle);
    auto bitmap = FindBitmap(image);
    if (!list || !bitmap)
        return -1;
    Pixel key = PixelFromColor(maskColor);
    const Surface& s = *bitmap->surface;
    return AddTiles(*list, s, [&](int x, int y) -> std::optional<bool> {
        // The exclusive or is zero where the colours agree; masking off the top byte keeps the
        // bitmap's alpha out of the comparison.
        return ((s.At(x, y) ^ key) & 0x00FFFFFF) == 0;
    });
}

int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon) {
    auto list = FindList(handle);
    auto o = FindIcon(icon);
    if (!list || !o || !o->image || index < -1 || index >= static_cast<int>(list->images.size()))
        return -1;
    // Scaled to the list's size, because drawing reads each image as cx by cy.
    auto image = raster::Resample(*o->image, o->image->Bounds(), list->cx, list->cy);
    // Index -1 appends, and the bounds check above lets it through for that reason.
    if (index == -1) {
        list->images.push_back(std::move(image));
        return static_cast<int>(list->images.size()) - 1;
    }
    list->images[static_cast<size_t>(index)] = std::move(image);
    return index;
}

BOOL ImageList_Remove(HIMAGELIST handle, int index) {
    auto list = FindList(handle);
    if (!list || index < -1 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // Index -1 empties the list. Otherwise later images move down: removing 1 from 0, 1 and 2
    // turns 2 into 1, so indexes kept by callers shift.
    if (index == -1)
        list->images.clear();
    else
        list->images.erase(list->images.begin() + index);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
    auto list = FindList(handle);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
    auto list = FindList(handle);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
    auto list = FindList(handle);
    if (!list)
        return CLR_NONE;
    COLORREF old = list->background;
    // CLR_NONE as the old colour can mean either no background or a bad handle.
    list->background = color;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST handle) {
    auto list = FindList(handle);
    return list ? list->background : CLR_NONE;
}

HICON ImageList_GetIcon(HIMAGELIST handle, int index, UINT) {
    auto list = FindList(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return nullptr;
    // The icon gets its own pixels and so outlives the list.
    auto copy = std::make_shared<Surface>(list->cx, list->cy);
    copy->CopyFrom(*list->images[static_cast<size_t>(index)]);
    return IconFromImage(copy);
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style) {
    return ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST handle, int index, HDC hdc, int x, int y, int dx, int dy,
                      COLORREF background, COLORREF foreground, UINT style) {
    auto list = FindList(handle);
    auto dc = FindDC(hdc);
    if (!list || !dc || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    const Surface& image = *list->images[static_cast<size_t>(index)];
    // A smaller size crops the image and does not scale it. Zero or less means the full size, and
    // a larger one is cut down to it.
    dx = dx > 0 ? std::min(dx, list->cx) : list->cx;
    dy = dy > 0 ? std::min(dy, list->cy) : list->cy;
    // The picture as it will be drawn: blended toward a colour, or made half
    // clear; its mask alone; or opaque. A plain drawing uses it as it is.
    int weight = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    bool changed = weight || (style & (ILD_MASK | ILD_IMAGE));
    // Stays empty for a plain drawing, which reads the list's image directly; the loop below is
    // skipped by the same flag.
    Surface shown(changed ? dx : 0, changed ? dy : 0);
    COLORREF blend = foreground == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : foreground;
    for (int j = 0; changed && j < dy; ++j)
        for (int i = 0; i < dx; ++i) {
            // The mask style wins over the image style, and both win over blending. Blending
            // toward CLR_NONE scales only the alpha: 255 at weight 128 becomes 127.
            Pixel p = image.At(i, j);
            if (style & ILD_MASK)
                p = (p >> 24) < 128 ? 0xFF000000 | 0x00FFFFFF : 0xFF000000;
            else if (style & ILD_IMAGE)
                p |= kAlphaMask;
            else if (blend == CLR_NONE)
                p = (p & 0x00FFFFFF) | (((p >> 24) * (256 - static_cast<Pixel>(weight)) >> 8) << 24);
            else {
                Pixel c = PixelFromColor(blend);
                auto mix = [&](int shift) {
                    Pixel a = (p >> shift) & 0xFF, b = (c >> shift) & 0xFF;
                    // A weighted mean in 256ths: 200 mixed toward 0 at weight 64 gives 200 * 192
                    // >> 8 = 150.
                    return ((a * (256 - static_cast<Pixel>(weight)) + b * static_cast<Pixel>(weight)) >> 8)
                           << shift;
                };
                p = (p & kAlphaMask) | mix(16) | mix(8) | mix(0);
            }
            shown.At(i, j) = p;
        }
    COLORREF under = background == CLR_DEFAULT ? list->background : background;
    RECT logical{x, y, x + dx, y + dy};
    // The background goes down before the picture so that it shows through clear pixels. The mask
    // and image styles make every pixel opaque and need none.
    if (under != CLR_NONE && !(style & ILD_TRANSPARENT) && !(style & (ILD_MASK | ILD_IMAGE))) {
        HBRUSH brush = CreateSolidBrush(under);
        FillRect(hdc, &logical, brush);
        DeleteObject(brush);
    }
    RECT dest = dc->ToSurface(logical);
    // The constant alpha is 255, so transparency comes from the pixels alone. The source has the
    // size of the logical rectangle.
    raster::AlphaBlend(*dc->surface, dc->Clip(), dest, changed ? shown : image, RECT{0, 0, dx, dy}, 255);
    dc->Damage(dest);
    return TRUE;
}

BOOL CImageList::Attach(HIMAGELIST list) {
    if (!list)
        return FALSE;
    // The object takes over the new list and destroys the one it held. A null handle returns
    // earlier and leaves the old list in place.
    DeleteImageList();
    m_hImageList = list;
    return TRUE;
}

// Gives up ownership: the caller now has to destroy the list.
HIMAGELIST CImageList::Detach() {
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

// Detaching first clears the member, so it does not go on naming a destroyed list and a second
// call just returns FALSE.
BOOL CImageList::DeleteImageList() { return m_hImageList && ImageList_Destroy(Detach()); }
