// Fonts, metrics, extents, ExtTextOut and the font families.
#include <algorithm>
#include <numeric>

#include "platform/core/geometry.h"
#include "platform/gui/raster.h"
#include "platform/gui/screen.h"
#include "platform/gui/text.h"
#include "platform/gui/text_run.h"

namespace platform::gui {

// Realizes the font at its first use and keeps the result on the font object, so later calls reuse
// it. Null means that no font is selected or that realizing failed, which is tried again next
// time.
std::shared_ptr<RealizedFont> FontOf(DeviceContext& dc) {
    auto& font = dc.state.font;
    if (!font)
        return nullptr;
    auto lock = FontSystem::Get().Lock();
    if (!font->realized)
        font->realized = FontSystem::Get().Realize(font->font);
    return font->realized;
}

// Each code point keeps the index and number of its UTF-16 units, so callers can get back to the
// text: D83D DE00 at index 0 becomes 1F600 with unit 0 and units 2. A surrogate without its
// partner passes through as a single unit.
std::vector<CodePoint> Decode(std::u16string_view text) {
    std::vector<CodePoint> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            out.push_back(CodePoint{cp, static_cast<int>(i), 2});
            ++i;
        } else {
            out.push_back(CodePoint{u, static_cast<int>(i), 1});
        }
    }
    return out;
}

std::vector<int> UnitAdvances(RealizedFont& font, std::u16string_view text, bool skipControls) {
    std::vector<int> advances(text.size(), 0);
    // A pair's advance is put on its second unit and the first stays 0, so running sums are right
    // after the whole character. Skipped controls stay 0 too.
    for (const CodePoint& c : Decode(text))
        if (!(skipControls && c.cp < 0x20))
            advances[static_cast<size_t>(c.unit + c.units - 1)] = font.GlyphOf(c.cp, false).advance;
    return advances;
}

int TextWidth(RealizedFont& font, std::u16string_view text, bool skipControls) {
    auto advances = UnitAdvances(font, text, skipControls);
    return std::accumulate(advances.begin(), advances.end(), 0);
}

// Both rectangles are in the DC's coordinates and are moved to the surface's before use. Damage
// covers just the part within the clip's bounds, and nothing when they don't meet.
void FillWithin(DeviceContext& dc, const RECT& r, COLORREF color, const RECT* clip) {
    Region area = dc.Clip();
    if (clip)
        area = area.Intersect(dc.ToSurface(*clip));
    RECT s = dc.ToSurface(r);
    raster::Fill(*dc.surface, area, s, PixelFromColor(color));
    RECT bounds = area.Bounds();
    if (IntersectRect(&s, &s, &bounds))
        dc.Damage(s);
}

// x and y are the top left of the run, not its baseline. A given dx holds one advance per UTF-16
// unit and replaces the font's own.
void DrawRun(DeviceContext& dc, RealizedFont& font, int x, int y, std::u16string_view text, const int* dx,
             const RECT* clip, const RunStyle& style) {
    const TEXTMETRIC& tm = font.Metrics();
    int ox = dc.OffsetX(), oy = dc.OffsetY();
    const Region* area = &dc.Clip();
    Region narrowed;
    // The DC's region is copied only if it has to be narrowed; otherwise area points straight at
    // it.
    if (clip || font.Subpixel()) {
        narrowed = *area;
        if (clip)
            narrowed = narrowed.Intersect(dc.ToSurface(*clip));
        if (font.Subpixel()) {
            // Keep the colour fringes inside the text's extent, where callers
            // measured it to be.
            int width = style.width >= 0 ? style.width
                        : dx             ? std::accumulate(dx, dx + text.size(), 0)
                                         : TextWidth(font, text, style.skipControls);
            // Limits the width alone: the height is far larger than a surface, yet small enough
            // not to overflow.
            LONG big = 1 << 28;
            narrowed = narrowed.Intersect(RECT{x + ox, -big, x + ox + width, big});
        }
        area = &narrowed;
    }
    if (area->IsEmpty())
        return;
    // Glyph tops are measured upwards from here: y = 10 with an ascent of 12 and no offset puts
    // the baseline at 22.
    int baseline = y + tm.tmAscent + oy;
    Pixel color = PixelFromColor(style.color);
    RECT touched{};
    int pen = x + ox, underlineLeft = 0, underlineRight = 0;
    for (const CodePoint& c : Decode(text)) {
        int advance = 0;
        if (!(style.skipControls && c.cp < 0x20)) {
            const Glyph& g = font.GlyphOf(c.cp, true);
            advance = g.advance;
            if (!g.coverage.empty()) {
                raster::Coverage cov{g.coverage.data(), g.width, g.height, g.pitch, g.subpixel};
                raster::PaintCoverage(*dc.surface, *area, pen + g.left, baseline - g.top, cov, color);
                RECT box{pen + g.left, baseline - g.top, pen + g.left + g.width, baseline - g.top + g.height};
                UnionRect(&touched, &touched, &box);
            }
        }
        // A pair moves the pen by the sum of its two entries. A skipped control draws nothing but
        // still moves by its entry.
        if (dx) {
            advance = 0;
            for (int k = 0; k < c.units; ++k)
                advance += dx[c.unit + k];
        }
        // The index may name either half of a pair; the whole character is underlined.
        if (c.unit == style.underlineUnit || c.unit + c.units - 1 == style.underlineUnit) {
            underlineLeft = pen;
            underlineRight = pen + advance;
        }
        pen += advance;
    }
    std::vector<RECT> lines;
    int thickness = font.UnderlineThickness();
    // These lines run to pen, which now stands at the end of the run, so they must come after the
    // loop.
    if (tm.tmUnderlined)
        lines.push_back(RECT{x + ox, baseline + font.UnderlineOffset(), pen,
                             baseline + font.UnderlineOffset() + thickness});
    if (tm.tmStruckOut)
        lines.push_back(
            RECT{x + ox, baseline - font.StrikeOffset(), pen, baseline - font.StrikeOffset() + thickness});
    // Both ends are still 0 when no character matched, and then no line is added.
    if (underlineRight > underlineLeft)
        lines.push_back(RECT{underlineLeft, baseline + font.UnderlineOffset(), underlineRight,
                             baseline + font.UnderlineOffset() + thickness});
    for (const RECT& line : lines) {
        raster::Fill(*dc.surface, *area, line, color);
        UnionRect(&touched, &touched, &line);
    }
    RECT bounds = area->Bounds();
    if (IntersectRect(&touched, &touched, &bounds))
        dc.Damage(touched);
}

} // namespace platform::gui

using namespace platform::gui;

// Only stores the description; FontOf does the costly part when the font is first used.
HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto o = std::make_shared<FontObject>();
    o->font = *font;
    return static_cast<HFONT>(GdiTable::Get().Add(o));
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC metrics) {
    auto dc = FindDC(hdc);
    if (!dc || !metrics)
        return FALSE;
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    *metrics = font->Metrics();
    return TRUE;
}

// With a null buffer the result counts the terminator, otherwise it doesn't. For a six-letter
// name, null gives 7, while count = 4 copies three letters and returns 3.
int GetTextFace(HDC hdc, int count, LPTSTR face) {
    auto dc = FindDC(hdc);
    if (!dc || !dc->state.font)
        return 0;
    const WCHAR* name = dc->state.font->font.lfFaceName;
    int n = 0;
    while (n < LF_FACESIZE && name[n])
        ++n;
    if (!face)
        return n + 1;
    int copied = std::max(0, std::min(n, count - 1));
    std::copy_n(name, copied, face);
    if (count > 0)
        face[copied] = 0;
    return copied;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR text, int count, LPSIZE size) {
    return GetTextExtentExPoint(hdc, text, count, 0, nullptr, nullptr, size);
}

// Advances of 5, 5 and 5 with maxExtent 12 give partial extents 5, 10, 15, a fit of 2 and a width
// of 15. The size covers the whole text, not just the part that fits.
BOOL GetTextExtentExPoint(HDC hdc, LPCTSTR text, int count, int maxExtent, int* fit, int* partialExtents,
                          LPSIZE size) {
    auto dc = FindDC(hdc);
    if (!dc || count < 0 || (count > 0 && !text))
        return FALSE;
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    auto lock = FontSystem::Get().Lock();
    std::u16string_view s(text ? text : u"", static_cast<size_t>(count));
    std::vector<int> advances = UnitAdvances(*font, s);
    int total = 0, fitting = 0;
    for (size_t i = 0; i < advances.size(); ++i) {
        total += advances[i];
        if (partialExtents)
            partialExtents[i] = total;
        // The first half of a pair has an advance of 0 and would seem to fit alone, so it counts
        // only if the second half fits as well.
        bool highSurrogate = s[i] >= 0xD800 && s[i] < 0xDC00 && i + 1 < s.size();
        if (total <= maxExtent && (!highSurrogate || total + advances[i + 1] <= maxExtent))
            fitting = static_cast<int>(i) + 1;
    }
    if (fit)
        *fit = fitting;
    if (size)
        *size = SIZE{total, font->Metrics().tmHeight};
    return TRUE;
}

// Measures first, since alignment, background and the new current position all depend on the
// width. The background must be filled before the glyphs are drawn over it.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCTSTR text, UINT count,
                const int* dx) {
    auto dc = FindDC(hdc);
    if (!dc || (count > 0 && !text))
        return FALSE;
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    // Held from measuring to drawing, because both fetch glyphs from the shared font. FontOf has
    // released its own lock by now.
    auto lock = FontSystem::Get().Lock();
    std::u16string_view s(text ? text : u"", count);
    const TEXTMETRIC& tm = font->Metrics();
    int width = dx ? std::accumulate(dx, dx + count, 0) : TextWidth(*font, s);
    UINT align = dc->state.textAlign;
    // In this mode the text starts at the DC's current position, and the x and y passed in are
    // ignored.
    if (align & TA_UPDATECP) {
        x = dc->state.current.x;
        y = dc->state.current.y;
    }
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, so it is compared whole and tested first. With x =
    // 100 and a width of 50, centred text starts at 75 and right-aligned text at 50. TA_BASELINE
    // and TA_BOTTOM overlap in the same way.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - tm.tmAscent;
    else if (align & TA_BOTTOM)
        top = y - tm.tmHeight;
    const RECT* clip = (options & ETO_CLIPPED) ? rect : nullptr;
    // An opaque rectangle takes the place of the background behind the text, even in OPAQUE mode.
    if ((options & ETO_OPAQUE) && rect)
        FillWithin(*dc, *rect, dc->state.bkColor, nullptr);
    else if (dc->state.bkMode == OPAQUE)
        FillWithin(*dc, RECT{left, top, left + width, top + tm.tmHeight}, dc->state.bkColor, clip);
    RunStyle style;
    style.color = dc->state.textColor;
    // Saves DrawRun from measuring the text again for its clipping.
    style.width = width;
    DrawRun(*dc, *font, left, top, s, dx, clip, style);
    // The next text continues from the far end: the right edge for left-aligned text, the left
    // edge for right-aligned.
    if (align & TA_UPDATECP)
        dc->state.current.x = (align & TA_RIGHT) && (align & TA_CENTER) != TA_CENTER ? left : left + width;
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCTSTR text, int count) {
    // A negative count is refused before the cast, which would turn it into a huge length.
    return count >= 0 && ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// A family name lists that family's styles; null lists one regular entry per family. The result is
// the callback's last answer, or 1 when there was nothing to list.
int EnumFontFamilies(HDC hdc, LPCTSTR family, FONTENUMPROC proc, LPARAM param) {
    if (!FindDC(hdc) || !proc)
        return 0;
    // Collected first so that the lock is free when proc runs, and proc may use fonts itself.
    std::vector<FamilyStyle> entries;
    {
        auto lock = FontSystem::Get().Lock();
        if (family) {
            entries = FontSystem::Get().Styles(family);
        } else {
            for (auto& name : FontSystem::Get().Families())
                entries.push_back(FamilyStyle{name, u"", FW_NORMAL, false});
        }
    }
    int result = 1;
    for (const auto& e : entries) {
        ENUMLOGFONT elf;
        LOGFONT& lf = elf.elfLogFont;
        lf.lfHeight = -Screen::Get().Scale(12);
        lf.lfWeight = e.weight;
        lf.lfItalic = e.italic ? 1 : 0;
        lf.lfOutPrecision = 3; // stroke precision: an outline face
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        // The limits here and below leave the last character of each array unwritten, as room for
        // the terminator.
        size_t n = std::min<size_t>(e.family.size(), LF_FACESIZE - 1);
        std::copy_n(e.family.data(), n, lf.lfFaceName);
        std::copy_n(e.family.data(), std::min<size_t>(e.family.size(), 63), elf.elfFullName);
        std::copy_n(e.style.data(), std::min<size_t>(e.style.size(), 31), elf.elfStyle);
        NEWTEXTMETRIC ntm;
        {
            auto lock = FontSystem::Get().Lock();
            // If the font can't be realized, the metrics keep their initial values and the entry
            // is still reported.
            if (auto font = FontSystem::Get().Realize(lf))
                ntm.tm = font->Metrics();
        }
        ntm.ntmSizeEM = static_cast<UINT>(-lf.lfHeight);
        ntm.ntmCellHeight = static_cast<UINT>(ntm.tm.tmHeight);
        ntm.ntmAvgWidth = static_cast<UINT>(ntm.tm.tmAveCharWidth);
        result = proc(&elf.elfLogFont, &ntm.tm, TRUETYPE_FONTTYPE, param);
        // Zero from the callback ends the listing early and becomes the result.
        if (!result)
            break;
    }
    return result;
}
