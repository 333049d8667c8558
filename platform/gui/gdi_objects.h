// The table behind drawing-object handles (pens, brushes, fonts, bitmaps,
// regions, icons) and the objects themselves. Internal to the user-interface
// layer.
#pragma once

#include <memory>

#include "platform/gui/gdi_constants.h"
#include "platform/gui/gui_types.h"
#include "platform/gui/object_table.h"
#include "platform/gui/region.h"
#include "platform/gui/surface.h"

namespace platform::gui {

// The kind of an icon in the object table; not a drawing-object type.
constexpr DWORD kObjIcon = 0x100;

struct GdiObject {
    explicit GdiObject(DWORD t) : type(t) {}
    virtual ~GdiObject() = default;
    const DWORD type;
    bool stock = false;
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(OBJ_PEN) {}
    LOGPEN pen;
    bool Null() const { return pen.lopnStyle == PS_NULL; }
    int Width() const { return pen.lopnWidth.x > 1 ? pen.lopnWidth.x : 1; }
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(OBJ_BRUSH) {}
    LOGBRUSH brush;
    int sysColor = -1; // paints the current value of this system colour
    bool Null() const { return brush.lbStyle == BS_NULL; }
    COLORREF Color() const;
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(OBJ_BITMAP) {}
    std::shared_ptr<Surface> surface;
    bool dib = false;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(OBJ_REGION) {}
    Region region;
};

class RealizedFont;
struct FontObject : GdiObject {
    FontObject() : GdiObject(OBJ_FONT) {}
    LOGFONT font;
    std::shared_ptr<RealizedFont> realized; // made on first use
};

struct IconObject : GdiObject {
    IconObject() : GdiObject(kObjIcon) {}
    std::shared_ptr<Surface> image; // with straight alpha
    ICONINFO info;
};

class GdiTable {
public:
    static GdiTable& Get();
    HGDIOBJ Add(std::shared_ptr<GdiObject> object) { return m_table.Add(std::move(object)); }
    std::shared_ptr<GdiObject> Find(HGDIOBJ handle) const { return m_table.Find(handle); }
    template <class T> std::shared_ptr<T> FindAs(HGDIOBJ handle, DWORD type) const {
        auto o = Find(handle);
        return o && o->type == type ? std::static_pointer_cast<T>(o) : nullptr;
    }
    // FALSE for stock objects and for handles that are not objects.
    bool Remove(HGDIOBJ handle) {
        return m_table.Remove(handle, [](const GdiObject& o) { return o.stock; });
    }
    size_t Count(DWORD type) const {
        return m_table.CountIf([type](const GdiObject& o) { return o.type == type && !o.stock; });
    }

private:
    GdiTable() = default;
    ObjectTable<GdiObject> m_table{0x40000};
};

// A brush handle, including the class-background convention where a small
// number n stands for the system colour n - 1.
std::shared_ptr<BrushObject> FindBrush(HBRUSH brush);
std::shared_ptr<RegionObject> FindRegion(HRGN region);
std::shared_ptr<BitmapObject> FindBitmap(HBITMAP bitmap);
std::shared_ptr<IconObject> FindIcon(HICON icon);
// The 1 by 1 bitmap that a new memory context holds.
HBITMAP DefaultBitmap();
// A new bitmap object of the given size; NULL when the size is unreasonable.
HBITMAP CreateBitmapObject(int width, int height);
HBITMAP AddBitmap(std::shared_ptr<Surface> surface, bool dib);

} // namespace platform::gui
