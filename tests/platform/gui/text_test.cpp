// Fonts and text: LOGFONT semantics, metrics and extents that agree with what
// is drawn, ExtTextOut's options, DrawText's layout and the font families.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/gui/gdi.h"
#include "platform/gui/text.h"

namespace {

constexpr int kW = 200, kH = 80;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A negative height asks for a character height, a positive one for a cell height that includes
// the internal leading.
LOGFONT Font(LONG height, const char16_t* face = u"Tahoma", LONG weight = FW_NORMAL, BYTE quality = 0) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfQuality = quality;
    std::u16string_view name(face);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    return lf;
}

// A white bitmap in a memory context with a font selected.
struct Page {
    // Members are initialised in the order they are declared, and each needs the ones before it:
    // the bitmap needs the DC, and selecting the font needs both the DC and the font.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kW, kH);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font;
    HGDIOBJ oldFont;
    explicit Page(const LOGFONT& lf) : font(CreateFontIndirect(&lf)), oldFont(SelectObject(dc, font)) {
        Clear();
        SetBkMode(dc, TRANSPARENT);
    }
    ~Page() {
        // The old objects go back first, because a bitmap or font should not be deleted while it
        // is selected into a DC.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Clear() {
        RECT all{0, 0, kW, kH};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The bounding box of every pixel that is not white; empty when none.
    RECT Ink() const {
        // Starts inside out, so the first inked pixel sets all four sides.
        RECT box{kW, kH, 0, 0};
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (GetPixel(dc, x, y) != kWhite) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    // One past the pixel, as right and bottom are exclusive. Any ink therefore
                    // makes right at least 1, and a right of 0 means a blank page.
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right ? box : RECT{};
    }
    SIZE Extent(std::u16string_view s) const {
        SIZE size{};
        // The length is passed in UTF-16 units, so a view without a terminator works, and a
        // surrogate pair counts as two.
        GetTextExtentPoint32(dc, s.data(), static_cast<int>(s.size()), &size);
        return size;
    }
    TEXTMETRIC Metrics() const {
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        return tm;
    }
};

// Edges may coincide. The empty box of a blank page sits at the origin, so it fails against an
// outer box that starts further in.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

TEST(Text, HeightsFollowTheLogfontRules) {
    struct Case {
        LONG height;
    } cases[] = {{-11}, {-22}, {-9}, {13}, {26}};
    for (auto c : cases) {
        Page page(Font(c.height));
        TEXTMETRIC tm = page.Metrics();
        if (c.height < 0) {
            // For -11 the cell height less the internal leading must be exactly 11.
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height) << c.height; // the character height
        } else {
            EXPECT_EQ(tm.tmHeight, c.height); // the cell height
        }
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        EXPECT_GT(tm.tmAveCharWidth, 0);
    }
    // Tahoma, a face that is not installed and the default are DejaVu Sans.
    Page tahoma(Font(-14)), missing(Font(-14, u"NoSuchFamily")), dejavu(Font(-14, u"DejaVu Sans"));
    // Equal widths of the same word stand for the same face.
    EXPECT_EQ(tahoma.Extent(u"Brisvane").cx, dejavu.Extent(u"Brisvane").cx);
    EXPECT_EQ(missing.Extent(u"Brisvane").cx, dejavu.Extent(u"Brisvane").cx);
    Page bold(Font(-14, u"Tahoma", FW_BOLD));
    EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);
    EXPECT_GT(bold.Extent(u"Brisvane").cx, tahoma.Extent(u"Brisvane").cx);
}

TEST(Text, TextLiesInsideItsExtent) {
    // Greek and Cyrillic are included so that the extent is checked beyond Latin letters.
    const std::u16string samples[] = {u"Hello World", u"Queued 12:34", u"Αλφα Кириллица"};
    for (LONG height : {-11, -22}) {
        for (BYTE quality : {BYTE(DEFAULT_QUALITY), BYTE(CLEARTYPE_QUALITY)}) {
            Page page(Font(height, u"Tahoma", FW_NORMAL, quality));
            for (const auto& s : samples) {
                // The page is used again for each sample, and old ink would widen the measured
                // box.
                page.Clear();
                TextOut(page.dc, 10, 5, s.c_str(), static_cast<int>(s.size()));
                SIZE size = page.Extent(s);
                // Text is placed by the upper left corner of its cell by default, so the cell
                // starts at the point given to TextOut.
                RECT cell{10, 5, 10 + size.cx, 5 + size.cy};
                RECT ink = page.Ink();
                EXPECT_TRUE(Inside(ink, cell)) << height << " quality " << int(quality);
                // The ink reaches close to both ends of the extent.
                EXPECT_LE(ink.left - cell.left, 3);
                // Being inside would also hold for an extent that is far too wide, so the gap at
                // each end is limited too.
                EXPECT_LE(cell.right - ink.right, 4);
            }
        }
    }
}

TEST(Text, PartialExtentsAndFittingCountUnits) {
    Page page(Font(-14));
    std::u16string s = u"ab\U0001F600cd"; // one character outside the basic plane
    // One entry for each UTF-16 unit: a, b, the two halves of the pair, c and d.
    int extents[6];
    // Starts at a value no call should give, so a count that was not written is noticed.
    int fit = -1;
    SIZE size;
    // The limit of 10000 is far wider than the text, so all six units fit.
    ASSERT_TRUE(GetTextExtentExPoint(page.dc, s.c_str(), 6, 10000, &fit, extents, &size));
    EXPECT_EQ(fit, 6);
    EXPECT_EQ(extents[5], size.cx);
    for (int i = 1; i < 6; ++i)
        EXPECT_GE(extents[i], extents[i - 1]);
    EXPECT_EQ(extents[2], extents[1]); // the first half of the pair adds nothing
    EXPECT_EQ(size.cx, page.Extent(s).cx);
    // Only the prefixes no wider than the limit fit, and a pair is never cut.
    GetTextExtentExPoint(page.dc, s.c_str(), 6, extents[1], &fit, nullptr, nullptr);
    // The first half of the pair has the same extent as "ab" and would fit by width alone, yet the
    // count stays at 2 because the pair is kept whole.
    EXPECT_EQ(fit, 2);
    // One less than the width through the whole pair, so the pair just fails to fit.
    GetTextExtentExPoint(page.dc, s.c_str(), 6, extents[3] - 1, &fit, nullptr, nullptr);
    EXPECT_EQ(fit, 2);
    GetTextExtentExPoint(page.dc, s.c_str(), 6, 0, &fit, nullptr, nullptr);
    EXPECT_EQ(fit, 0);
}

TEST(Text, ExtTextOutOptionsAndAlignment) {
    Page page(Font(-16));
    SetTextColor(page.dc, RGB(0, 0, 0));
    SetBkColor(page.dc, RGB(200, 0, 0));
    RECT box{20, 10, 60, 40};
    // Opaque: the rectangle in the background colour; clipped: no ink outside.
    ExtTextOut(page.dc, 25, 15, ETO_OPAQUE | ETO_CLIPPED, &box, u"Clipped text", 12, nullptr);
    // Lies in the box but left of the text, which starts at x 25, so only the opaque fill can have
    // coloured it.
    EXPECT_EQ(GetPixel(page.dc, 21, 38), RGB(200, 0, 0));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) {
                ASSERT_EQ(GetPixel(page.dc, x, y), kWhite) << x << "," << y;
            }
    // Opaque background mode fills the text's cell.
    page.Clear();
    SetBkMode(page.dc, OPAQUE);
    TextOut(page.dc, 10, 10, u"Cell", 4);
    SIZE cell = page.Extent(u"Cell");
    EXPECT_EQ(GetPixel(page.dc, 10, 10), RGB(200, 0, 0));
    // The last pixel of the cell is filled, and the next check finds the first column past it
    // still white.
    EXPECT_EQ(GetPixel(page.dc, 10 + cell.cx - 1, 10 + cell.cy - 1), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(page.dc, 10 + cell.cx, 10), kWhite);
    // Right and baseline alignment move the cell.
    page.Clear();
    SetBkMode(page.dc, TRANSPARENT);
    // The point given to TextOut is now the right end of the baseline, so the cell reaches left
    // from x 150 and its top lies one ascent above y 50.
    SetTextAlign(page.dc, TA_RIGHT | TA_BASELINE);
    TextOut(page.dc, 150, 50, u"Right", 5);
    SIZE right = page.Extent(u"Right");
    RECT expected{150 - right.cx, 50 - page.Metrics().tmAscent, 150, 50 - page.Metrics().tmAscent + right.cy};
    EXPECT_TRUE(Inside(page.Ink(), expected));
}

TEST(Text, DrawTextMeasuresWhatItDraws) {
    Page page(Font(-12));
    struct Case {
        const char16_t* text;
        UINT format;
        int width;
    } cases[] = {
        {u"One line of text", DT_SINGLELINE, 190},
        {u"A longer sentence that has to wrap onto more lines", DT_WORDBREAK, 80},
        {u"First\r\nSecond\nThird", DT_LEFT, 190},
        {u"Centred", DT_CENTER | DT_SINGLELINE, 190},
    };
    for (const auto& c : cases) {
        // Only the width matters as input. DT_CALCRECT draws nothing and sets the bottom, and for
        // a single line the right edge as well.
        RECT calc{5, 5, 5 + c.width, 5};
        int height = DrawText(page.dc, c.text, -1, &calc, c.format | DT_CALCRECT);
        EXPECT_EQ(height, calc.bottom - calc.top);
        EXPECT_LE(calc.right - calc.left, c.width);
        page.Clear();
        RECT draw = calc;
        // The calculated rectangle has shrunk to the text and leaves no room for centring, so
        // centred text is drawn into the full width.
        if (c.format & DT_CENTER)
            draw = RECT{5, 5, 5 + c.width, 5 + height};
        DrawText(page.dc, c.text, -1, &draw, c.format);
        RECT ink = page.Ink();
        RECT box = calc;
        // Moves the measured box by half of the spare width: a text 50 wide in 190 would start 70
        // further right.
        if (c.format & DT_CENTER)
            OffsetRect(&box, (c.width - (calc.right - calc.left)) / 2, 0);
        EXPECT_TRUE(Inside(ink, box)) << std::u16string(c.text).size();
    }
    TEXTMETRIC tm = page.Metrics();
    RECT wrapped{0, 0, 80, 0};
    // The sentence is too long for two lines of 80 pixels, so at least three line heights are
    // expected.
    EXPECT_GE(DrawText(page.dc, cases[1].text, -1, &wrapped, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);
    RECT lines{0, 0, 190, 0};
    // The pair \r\n counts as one break, like the single \n, so the text has three lines and not
    // four.
    EXPECT_EQ(DrawText(page.dc, cases[2].text, -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);

    // Vertical centring on one line; the answer is then the text's bottom.
    RECT middle{0, 0, 190, 60};
    int bottom = DrawText(page.dc, u"Mid", -1, &middle, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
    // With a line height of 15, for example, the text would start at (60 - 15) / 2 = 22 and end at
    // 37.
    EXPECT_EQ(bottom, (60 - tm.tmHeight) / 2 + tm.tmHeight);
}

TEST(Text, TheEndEllipsisFitsAndPrefixesUnderline) {
    Page page(Font(-12));
    std::u16string text = u"A name far too long for its cell";
    // The widths go down to one that may not even hold the dots, which is why the measured width
    // is checked only when they fit.
    for (int width : {150, 90, 40, 10}) {
        RECT r{0, 0, width, 0};
        DrawText(page.dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
        if (width >= page.Extent(u"...").cx) {
            EXPECT_LE(r.right, width) << width;
        }
        page.Clear();
        RECT box{0, 0, width, 30};
        // Without DT_NOCLIP the drawing is clipped to the box, so the ink stays inside even at the
        // smallest width.
        DrawText(page.dc, text.c_str(), -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS);
        EXPECT_TRUE(Inside(page.Ink(), box));
    }
    // The shortened text ends in three dots.
    RECT r{0, 0, 90, 0};
    DrawText(page.dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    int fit = 0;
    // Works out the expected result separately: the longest prefix that fits beside the dots,
    // followed by the dots, must have the width DrawText reported.
    GetTextExtentExPoint(page.dc, text.c_str(), static_cast<int>(text.size()),
                         r.right - page.Extent(u"...").cx, &fit, nullptr, nullptr);
    EXPECT_EQ(r.right, page.Extent(text.substr(0, fit) + u"...").cx);

    RECT prefixed{0, 0, 190, 0}, plain{0, 0, 190, 0};
    DrawText(page.dc, u"&File && more", -1, &prefixed, DT_CALCRECT);
    DrawText(page.dc, u"&File && more", -1, &plain, DT_CALCRECT | DT_NOPREFIX);
    // The single & only marks the mnemonic and takes no width, while && stands for one visible &.
    // With DT_NOPREFIX all of them are measured as written.
    EXPECT_EQ(prefixed.right, page.Extent(u"File & more").cx);
    EXPECT_EQ(plain.right, page.Extent(u"&File && more").cx);
    // The mnemonic is underlined: ink below the baseline under the F only.
    page.Clear();
    RECT box{0, 0, 190, 40};
    DrawText(page.dc, u"&File", -1, &box, DT_SINGLELINE);
    TEXTMETRIC tm = page.Metrics();
    // The F ends at this x, so half of it lies under the F and two pixels more lie under the i.
    int fWidth = page.Extent(u"F").cx;
    bool underF = false, underI = false;
    // The letters of "File" do not reach below the baseline, so ink in these rows can only come
    // from the underline.
    for (int y = tm.tmAscent + 1; y < tm.tmHeight; ++y) {
        underF = underF || GetPixel(page.dc, fWidth / 2, y) != kWhite;
        underI = underI || GetPixel(page.dc, fWidth + 2, y) != kWhite;
    }
    EXPECT_TRUE(underF);
    EXPECT_FALSE(underI);
}

TEST(Text, QualityAndFallbackFaces) {
    // Sorts the pixels that are neither white nor black: equal red, green and blue mean grey
    // smoothing, unequal ones mean the colour fringes of subpixel rendering.
    auto colours = [](const Page& page) {
        int fringed = 0, grey = 0, other = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                COLORREF c = GetPixel(page.dc, x, y);
                if (c == kWhite || c == RGB(0, 0, 0))
                    continue;
                if (GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c))
                    ++grey;
                else
                    ++fringed;
            }
        return std::vector<int>{fringed, grey, other};
    };
    for (BYTE quality : {DEFAULT_QUALITY, CLEARTYPE_QUALITY, NONANTIALIASED_QUALITY}) {
        Page page(Font(-14, u"Tahoma", FW_NORMAL, quality));
        TextOut(page.dc, 5, 5, u"Quality wins", 12);
        auto c = colours(page);
        // Only ClearType may give coloured pixels. The other two qualities must give none, and
        // without antialiasing there may be no grey either, which leaves pure black and white.
        if (quality == CLEARTYPE_QUALITY) {
            EXPECT_GT(c[0], 0);
        } else {
            EXPECT_EQ(c[0], 0);
        }
        if (quality == NONANTIALIASED_QUALITY) {
            EXPECT_EQ(c[1], 0);
        } else {
            EXPECT_GT(c[1] + c[0], 0);
        }
    }
    // DejaVu Serif has no Arabic; the letter comes from a face that has it.
    Page serif(Font(-14, u"DejaVu Serif")), sans(Font(-14, u"DejaVu Sans")),
        mono(Font(-14, u"DejaVu Sans Mono"));
    std::u16string beh = u"\u0628";
    int advance = serif.Extent(beh).cx;
    // Either face may supply the letter, so its advance has to match one of the two.
    EXPECT_TRUE(advance == sans.Extent(beh).cx || advance == mono.Extent(beh).cx);
    TextOut(serif.dc, 5, 5, beh.c_str(), 1);
    // An extent alone does not prove a glyph was drawn; a right edge of 0 would mean a blank page.
    EXPECT_NE(serif.Ink().right, 0);
}

TEST(Text, FamiliesAreListedInOrder) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Static, so that the lambda below needs no capture and can be passed as a plain function
    // pointer.
    static std::vector<std::u16string> names;
    names.clear();
    auto collect = [](const LOGFONT* lf, const TEXTMETRIC* tm, DWORD type, LPARAM) -> int {
        EXPECT_EQ(type, TRUETYPE_FONTTYPE);
        EXPECT_GT(tm->tmHeight, 0);
        names.emplace_back(lf->lfFaceName);
        // A nonzero value continues the listing, and the last value returned becomes the result of
        // EnumFontFamilies, hence the 1 expected below.
        return 1;
    };
    EXPECT_EQ(EnumFontFamilies(dc, nullptr, collect, 0), 1);
    auto first = names;
    ASSERT_FALSE(first.empty());
    EXPECT_NE(std::find(first.begin(), first.end(), u"DejaVu Sans"), first.end());
    // Each name must be strictly less than the next when case is ignored, so this rules out
    // duplicates as well as a wrong order.
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_LT(CString(first[i - 1]).CompareNoCase(first[i].c_str()), 0);
    names.clear();
    EnumFontFamilies(dc, nullptr, collect, 0);
    // A second listing must give the same names in the same order.
    EXPECT_EQ(names, first);
    // A family's styles, and a callback that stops early.
    names.clear();
    // With a family name the callback runs once for each style of that family, so regular and bold
    // alone give two entries.
    EnumFontFamilies(dc, u"DejaVu Sans", collect, 0);
    EXPECT_GE(names.size(), 2u);
    // The callback returns 0 at its first call, which stops the listing and is passed on as the
    // result.
    EXPECT_EQ(EnumFontFamilies(
                  dc, nullptr, [](const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM) { return 0; }, 0),
              0);
    DeleteDC(dc);
}
