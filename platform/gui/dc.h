// Device contexts: a target surface, where logical (0, 0) lies on it, the
// clip and the selected objects and modes. Internal to the user-interface
// layer.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/gui/gdi_objects.h"
#include "platform/gui/region.h"
#include "platform/gui/surface.h"

namespace platform::gui {

struct DcState {
    std::shared_ptr<PenObject> pen;
    HGDIOBJ penHandle = nullptr;
    std::shared_ptr<BrushObject> brush;
    HGDIOBJ brushHandle = nullptr;
    std::shared_ptr<FontObject> font;
    HGDIOBJ fontHandle = nullptr;
    std::shared_ptr<BitmapObject> bitmap; // memory contexts only
    HGDIOBJ bitmapHandle = nullptr;
    std::optional<Region> clip; // device coordinates
    POINT viewportOrg;
    POINT current;
    COLORREF textColor = 0;
    COLORREF bkColor = 0x00FFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = COLORONCOLOR;
    UINT textAlign = 0;
};

class DeviceContext {
public:
    DeviceContext(std::shared_ptr<Surface> target, bool isMemory);

    bool memory;
    HWND hwnd = nullptr; // window contexts
    std::shared_ptr<Surface> surface;
    POINT surfaceOrigin;              // device (0, 0) on the surface
    std::optional<Region> systemClip; // surface coordinates
    DcState state;
    std::vector<DcState> saved;

    // Everything a drawing call may touch, in surface coordinates.
    const Region& Clip();
    void ClipChanged() { m_clipValid = false; }
    // Logical to surface coordinates.
    int OffsetX() const { return state.viewportOrg.x + surfaceOrigin.x; }
    int OffsetY() const { return state.viewportOrg.y + surfaceOrigin.y; }
    RECT ToSurface(const RECT& r) const;
    // Records what a drawing call changed, for the compositor.
    void Damage(const RECT& surfaceRect);
    void FlushDamage();

    void SelectBitmap(std::shared_ptr<BitmapObject> bitmap, HGDIOBJ handle);

private:
    Region m_clip;
    bool m_clipValid = false;
    RECT m_damage;
};

class DcTable {
public:
    static DcTable& Get();
    HDC Add(std::shared_ptr<DeviceContext> dc) { return static_cast<HDC>(m_table.Add(std::move(dc))); }
    std::shared_ptr<DeviceContext> Find(HDC hdc) const { return m_table.Find(hdc); }
    bool Remove(HDC hdc) {
        return m_table.Remove(hdc, [](const DeviceContext&) { return false; });
    }
    size_t Count() const {
        return m_table.CountIf([](const DeviceContext&) { return true; });
    }

private:
    DcTable() = default;
    ObjectTable<DeviceContext> m_table{0x80000};
};

inline std::shared_ptr<DeviceContext> FindDC(HDC hdc) { return DcTable::Get().Find(hdc); }

// A memory context drawing straight into a surface the platform owns (the
// title bar, images being built); ends with DeleteDC.
HDC CreateSurfaceContext(std::shared_ptr<Surface> surface);

// A context over a window's surface: origin is where device (0, 0) lies,
// clip the part it may draw (both in the window's coordinates).
HDC CreateWindowContext(HWND hwnd, std::shared_ptr<Surface> surface, POINT origin, const Region& clip);
// Ends a window context, handing what it drew to the compositor.
bool ReleaseWindowContext(HDC hdc);

} // namespace platform::gui
