// One line of text in one font: measuring it and drawing it on a context.
// Internal to the user-interface layer; callers hold the font system's lock.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/font_system.h"

namespace platform::gui {

// The realized font selected into a context, made on first use; takes the
// font system's lock itself, so call it before taking the lock.
std::shared_ptr<RealizedFont> FontOf(DeviceContext& dc);

struct CodePoint {
    char32_t cp;
    int unit;  // index of its first UTF-16 unit
    int units; // 1, or 2 for a surrogate pair
};
std::vector<CodePoint> Decode(std::u16string_view text);

// The advance of each UTF-16 unit (the second unit of a pair carries the
// character's advance, the first none); control characters have none when
// skipControls is set.
std::vector<int> UnitAdvances(RealizedFont& font, std::u16string_view text, bool skipControls = false);
int TextWidth(RealizedFont& font, std::u16string_view text, bool skipControls = false);

struct RunStyle {
    COLORREF color = 0;
    bool skipControls = false;
    int underlineUnit = -1; // one unit to underline (a menu's mnemonic), or -1
    int width = -1;         // the run's extent when the caller knows it
};

// Draws text with its cell's top-left at (x, y) in logical coordinates,
// within the context's clip and, when given, the logical rectangle; advances
// from dx when given. Underline and strike-out come from the font.
void DrawRun(DeviceContext& dc, RealizedFont& font, int x, int y, std::u16string_view text, const int* dx,
             const RECT* clip, const RunStyle& style);

// Fills a logical rectangle with a colour within the context's clip and,
// when given, a logical clip rectangle.
void FillWithin(DeviceContext& dc, const RECT& r, COLORREF color, const RECT* clip);

} // namespace platform::gui
