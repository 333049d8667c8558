/*
 * Keeps pens, brushes, fonts, bitmaps, regions and icons as shared objects behind handles in one
 * process-wide table, and makes the stock and system-colour objects on first use. Creation calls
 * check their arguments, fill an object and add it to the table; the lookups turn a handle back
 * into a shared pointer of the wanted kind. The type tag stored in an object decides how queries
 * cast it, so tag and class must agree. Device contexts live in a table of their own, which is
 * asked separately.
 */
#include "platform/gui/gdi_objects.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/dc.h"
#include "platform/gui/gdi.h"
#include "platform/gui/screen.h"

namespace platform::gui {

namespace {

// The largest bitmap made: 8192 by 8192 pixels (256 MB).
constexpr long long kMaxBitmapPixels = 8192LL * 8192LL;

// The stock mark is what makes DeleteObject leave the object in the table, so shared handles
// handed out here stay valid.
HGDIOBJ AddStock(std::shared_ptr<GdiObject> object) {
    object->stock = true;
    return GdiTable::Get().Add(std::move(object));
}

HGDIOBJ MakeStockBrush(UINT style, COLORREF color) {
    auto b = std::make_shared<BrushObject>();
    b->brush.lbStyle = style;
    b->brush.lbColor = color;
    return AddStock(b);
}

HGDIOBJ MakeStockPen(UINT style, COLORREF color) {
    auto p = std::make_shared<PenObject>();
    p->pen.lopnStyle = style;
    p->pen.lopnWidth.x = 1;
    p->pen.lopnColor = color;
    return AddStock(p);
}

HGDIOBJ MakeStockFont(LONG weight) {
    auto f = std::make_shared<FontObject>();
    // A negative height asks for a character height rather than a cell height, here 12 units
    // scaled for the screen.
    f->font.lfHeight = -Screen::Get().Scale(12);
    f->font.lfWeight = weight;
    std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), f->font.lfFaceName);
    return AddStock(f);
}

// Without a buffer the answer is the size needed. Otherwise at most size bytes are copied, so a
// short buffer gets the leading part of the structure, and a negative size copies nothing.
template <class T> int CopyOut(const T& value, int size, LPVOID buffer) {
    if (!buffer)
        return sizeof(T);
    int n = std::min<int>(size, sizeof(T));
    std::memcpy(buffer, &value, static_cast<size_t>(std::max(n, 0)));
    return n;
}

} // namespace

// A system colour is looked up at each call, so a brush made earlier follows later colour changes.
COLORREF BrushObject::Color() const { return sysColor >= 0 ? GetSysColor(sysColor) : brush.lbColor; }

GdiTable& GdiTable::Get() {
    static GdiTable* table = new GdiTable; // lives until the process ends
    return *table;
}

std::shared_ptr<BrushObject> FindBrush(HBRUSH brush) {
    auto value = reinterpret_cast<std::uintptr_t>(brush);
    // Small values are not handles but a system colour index plus one, as in a window class
    // background: 6 means index 5. The one is added so that index 0 differs from a null brush.
    // Table handles must lie above this range, or they would be taken for colours.
    if (value >= 1 && value <= static_cast<std::uintptr_t>(kSystemColorCount))
        return FindBrush(GetSysColorBrush(static_cast<int>(value - 1)));
    return GdiTable::Get().FindAs<BrushObject>(brush, OBJ_BRUSH);
}

std::shared_ptr<RegionObject> FindRegion(HRGN region) {
    return GdiTable::Get().FindAs<RegionObject>(region, OBJ_REGION);
}

std::shared_ptr<BitmapObject> FindBitmap(HBITMAP bitmap) {
    return GdiTable::Get().FindAs<BitmapObject>(bitmap, OBJ_BITMAP);
}

std::shared_ptr<IconObject> FindIcon(HICON icon) {
    return GdiTable::Get().FindAs<IconObject>(icon, kObjIcon);
}

// One stock bitmap of a single pixel, made at the first call and shared by all callers.
HBITMAP DefaultBitmap() {
    static HBITMAP bitmap = [] {
        auto b = std::make_shared<BitmapObject>();
        b->surface = std::make_shared<Surface>(1, 1);
        return static_cast<HBITMAP>(AddStock(b));
    }();
    return bitmap;
}

HBITMAP AddBitmap(std::shared_ptr<Surface> surface, bool dib) {
    auto b = std::make_shared<BitmapObject>();
    b->surface = std::move(surface);
    b->dib = dib;
    return static_cast<HBITMAP>(GdiTable::Get().Add(b));
}

HBITMAP CreateBitmapObject(int width, int height) {
    // The product is taken in 64 bits: 65536 by 65536 would not fit an int and could slip under
    // the limit. Exactly 8192 by 8192 still passes.
    if (width < 0 || height < 0 || static_cast<long long>(width) * height > kMaxBitmapPixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A bitmap of no size is still a bitmap, of one pixel.
    return AddBitmap(std::make_shared<Surface>(std::max(width, 1), std::max(height, 1)), false);
}

size_t CountGdiObjects(DWORD type) {
    return type == OBJ_DC ? DcTable::Get().Count() : GdiTable::Get().Count(type);
}

size_t CountIcons() { return GdiTable::Get().Count(kObjIcon); }

} // namespace platform::gui

using namespace platform::gui;

HGDIOBJ GetStockObject(int index) {
    // The position in this array is the stock index, so the order must follow the constants: index
    // 5 is the null brush, 6 the white pen. Entries must not be moved or inserted.
    static const HGDIOBJ stock[] = {
        MakeStockBrush(BS_SOLID, RGB(255, 255, 255)),
        MakeStockBrush(BS_SOLID, RGB(192, 192, 192)),
        MakeStockBrush(BS_SOLID, RGB(128, 128, 128)),
        MakeStockBrush(BS_SOLID, RGB(64, 64, 64)),
        MakeStockBrush(BS_SOLID, RGB(0, 0, 0)),
        MakeStockBrush(BS_NULL, 0),
        MakeStockPen(PS_SOLID, RGB(255, 255, 255)),
        MakeStockPen(PS_SOLID, RGB(0, 0, 0)),
        MakeStockPen(PS_NULL, 0),
    };
    // Both fonts are made at the first call, whatever the index, and keep the screen scale of that
    // moment.
    static const HGDIOBJ systemFont = MakeStockFont(FW_BOLD);
    static const HGDIOBJ guiFont = MakeStockFont(FW_NORMAL);
    if (index >= 0 && index < static_cast<int>(std::size(stock)))
        return stock[index];
    if (index == SYSTEM_FONT)
        return systemFont;
    if (index == DEFAULT_GUI_FONT)
        return guiFont;
    return nullptr;
}

// Removal drops only the table's reference; whoever still holds the shared pointer keeps the
// object alive. Icons are refused, as DestroyIcon is their call.
BOOL DeleteObject(HGDIOBJ object) {
    auto o = GdiTable::Get().Find(object);
    if (!o || o->type == kObjIcon)
        return FALSE;
    // Stock objects are not deleted, and that is not a failure.
    return o->stock ? TRUE : GdiTable::Get().Remove(object);
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
    auto o = GdiTable::Get().Find(object);
    if (!o)
        return 0;
    switch (o->type) {
    case OBJ_PEN:
        return CopyOut(static_cast<PenObject&>(*o).pen, size, buffer);
    case OBJ_BRUSH: {
        auto& b = static_cast<BrushObject&>(*o);
        LOGBRUSH lb = b.brush;
        // The copy gets the resolved colour, because a system-colour brush stores an index and not
        // a colour.
        lb.lbColor = b.Color();
        return CopyOut(lb, size, buffer);
    }
    case OBJ_FONT:
        return CopyOut(static_cast<FontObject&>(*o).font, size, buffer);
    case OBJ_BITMAP: {
        auto& b = static_cast<BitmapObject&>(*o);
        BITMAP bm;
        bm.bmWidth = b.surface->Width();
        bm.bmHeight = b.surface->Height();
        bm.bmWidthBytes = bm.bmWidth * 4;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 32;
        // Only DIB sections give out their pixel address; other bitmaps report null.
        bm.bmBits = b.dib ? b.surface->Bits() : nullptr;
        return CopyOut(bm, size, buffer);
    }
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ object) {
    if (auto dc = FindDC(static_cast<HDC>(object)))
        return dc->memory ? OBJ_MEMDC : OBJ_DC;
    auto o = GdiTable::Get().Find(object);
    return o && o->type != kObjIcon ? o->type : 0;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    LOGPEN lp;
    // A negative style becomes a huge unsigned value, which CreatePenIndirect then rejects.
    lp.lopnStyle = static_cast<UINT>(style);
    lp.lopnWidth.x = width;
    lp.lopnColor = color;
    return CreatePenIndirect(&lp);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen || (pen->lopnStyle != PS_SOLID && pen->lopnStyle != PS_DASH && pen->lopnStyle != PS_NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>();
    p->pen = *pen;
    return static_cast<HPEN>(GdiTable::Get().Add(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb;
    lb.lbStyle = BS_SOLID;
    lb.lbColor = color;
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->brush = *brush;
    return static_cast<HBRUSH>(GdiTable::Get().Add(b));
}

HBRUSH GetSysColorBrush(int index) {
    static HBRUSH brushes[kSystemColorCount] = {};
    static std::once_flag once;
    // All brushes are made together, once, even when threads race for the first call. Each holds
    // only its index, which BrushObject::Color resolves when asked.
    std::call_once(once, [] {
        for (int i = 0; i < kSystemColorCount; ++i) {
            auto b = std::make_shared<BrushObject>();
            b->sysColor = i;
            brushes[i] = static_cast<HBRUSH>(AddStock(b));
        }
    });
    index &= ~SYS_COLOR_INDEX_FLAG;
    return index >= 0 && index < kSystemColorCount ? brushes[index] : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    // A null context is accepted. The context is only checked, since every bitmap has the same
    // 32-bit format.
    if (hdc && !FindDC(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return CreateBitmapObject(width, height);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared first, so that the caller finds null after any failure below.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || info->bmiHeader.biBitCount != 32 ||
        (info->bmiHeader.biCompression != BI_RGB && info->bmiHeader.biCompression != BI_BITFIELDS) ||
        info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    long long width = info->bmiHeader.biWidth;
    // Widened before the sign is changed, because the lowest 32-bit value, -2147483648, has no
    // positive counterpart in 32 bits.
    long long height = info->bmiHeader.biHeight < 0 ? -static_cast<long long>(info->bmiHeader.biHeight)
                                                    : info->bmiHeader.biHeight;
    if (width * height > kMaxBitmapPixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The nothrow form turns a failed allocation into the null tested below, and the trailing
    // parentheses zero the pixels.
    auto memory = std::shared_ptr<Pixel[]>(new (std::nothrow) Pixel[static_cast<size_t>(width * height)]());
    if (!memory) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    int w = static_cast<int>(width), h = static_cast<int>(height);
    bool bottomUp = info->bmiHeader.biHeight > 0;
    // The surface counts rows from the top, but a bottom-up bitmap stores its top row last. With
    // width 4 and height 3, first is at pixel 8 and the stride is -4, so the rows start at 8, 4
    // and 0.
    Pixel* first = bottomUp ? memory.get() + static_cast<size_t>(h - 1) * w : memory.get();
    auto surface = std::make_shared<Surface>(w, h, first, bottomUp ? -w : w, memory);
    // The caller gets the start of the memory, not the top row; in a bottom-up bitmap that is the
    // bottom row.
    if (bits)
        *bits = memory.get();
    return AddBitmap(std::move(surface), true);
}
