#include <atomic>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/gui/window.h"
#include "platform/gui/window_internal.h"
#include "platform/gui/window_manager.h"

namespace {

// The device's colour scheme.
std::atomic<COLORREF> g_colors[kSystemColorCount] = {
    RGB(200, 200, 200), // scroll bar
    RGB(58, 110, 165),  // background
    RGB(0, 77, 153),    // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(255, 255, 255), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(49, 106, 197),  // highlight
    RGB(255, 255, 255), // highlight text
    RGB(212, 208, 200), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(64, 64, 64),    // 3-D dark shadow
    RGB(223, 223, 223), // 3-D light
    RGB(0, 0, 0),       // tip text
    RGB(255, 255, 225), // tip background
    RGB(255, 255, 255), // static
    RGB(0, 0, 0),       // static text
};

} // namespace

DWORD GetSysColor(int index) {
    index &= ~SYS_COLOR_INDEX_FLAG;
    return index >= 0 && index < kSystemColorCount ? g_colors[index].load() : 0;
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* values) {
    if (count < 0 || (count > 0 && (!indexes || !values)))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        int index = indexes[i] & ~SYS_COLOR_INDEX_FLAG;
        if (index >= 0 && index < kSystemColorCount)
            g_colors[index] = values[i];
    }
    // Every window hears of the change and is painted again.
    std::vector<HWND> all;
    {
        auto& manager = platform::gui::WindowManager::Get();
        auto lock = manager.Lock();
        for (auto* w : manager.AllWindows()) {
            all.push_back(w->hwnd);
            platform::gui::InvalidateWhole(w, true, false);
        }
    }
    for (HWND hwnd : all)
        SendMessage(hwnd, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}
