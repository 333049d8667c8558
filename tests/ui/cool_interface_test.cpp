// The interface fonts at the screen's dots per inch, the colours from the
// system's, the colour mixer and the reading of command names.
#include "ui/CoolInterface.h"

#include <gtest/gtest.h>

#include "app/BrisvaneApp.h"
#include "app/Options.h"

namespace {

// Restores the settings and the screen's dots per inch a test changes.
class CoolInterfaceTest : public ::testing::Test {
protected:
    // These settings and the system colours are global, so a test's changes would otherwise reach
    // the next one. GoogleTest calls this after a failed assertion too.
    void TearDown() override {
        theApp.m_nLogPixelsY = 96;
        Options.General.dwFontSize = 11;
        Options.General.dwFontName = u"Tahoma";
        Options.General.bClearType = 1;
        SetSysColors(2, kIndexes, m_saved);
    }
    // The order must match m_saved, as SetSysColors pairs the two arrays by index. m_saved is
    // filled when the fixture is constructed, before the test body can change a colour.
    static constexpr int kIndexes[2] = {COLOR_HIGHLIGHT, COLOR_WINDOW};
    COLORREF m_saved[2] = {GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW)};
};

LOGFONT LogFontOf(const CFont& font) {
    LOGFONT lf;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(font.GetLogFont(&lf), int(sizeof lf));
    return lf;
}

TEST_F(CoolInterfaceTest, FontHeightsFollowTheSizeAndTheScreen) {
    // The normal height is -size * dpi / 96: 12 at 120 gives -15. The small fonts take 2 off the
    // size before scaling, so 10 * 120 / 96 = 12.5 becomes -12. The caption is 2 pixels beyond the
    // normal height after scaling, which is why 11 at 192 gives -24 and not -26.
    struct Case {
        int size, dpi;
        LONG normal, small, caption;
    } cases[] = {
        {11, 96, -11, -9, -13},
        {11, 192, -22, -18, -24},
        {-11, 96, 11, 13, 9}, // a negative size is a cell height
        {12, 120, -15, -12, -17},
    };
    for (const auto& c : cases) {
        theApp.m_nLogPixelsY = c.dpi;
        // A size of -11 wraps to a large unsigned number here, so its row holds only if BuildFonts
        // reads the setting as signed again.
        Options.General.dwFontSize = DWORD(c.size);
        CCoolInterface theme;
        theme.BuildFonts();
        SCOPED_TRACE(testing::Message() << "size " << c.size << " at " << c.dpi);
        for (const CFont* f :
             {&theme.m_fntNormal, &theme.m_fntBold, &theme.m_fntUnderline, &theme.m_fntItalic})
            EXPECT_EQ(LogFontOf(*f).lfHeight, c.normal);
        for (const CFont* f :
             {&theme.m_fntSmall, &theme.m_fntSmallBold, &theme.m_fntSmallUnderline, &theme.m_fntSmallItalic})
            EXPECT_EQ(LogFontOf(*f).lfHeight, c.small);
        EXPECT_EQ(LogFontOf(theme.m_fntCaption).lfHeight, c.caption);
    }

    // The platform draws the normal font with characters of that height.
    theApp.m_nLogPixelsY = 192;
    Options.General.dwFontSize = 11;
    CCoolInterface theme;
    theme.BuildFonts();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, theme.m_fntNormal);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // A negative lfHeight asks for a character height, which is the cell height without the
    // internal leading, hence the subtraction: 11 at 192 dots per inch gives 22.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 22);
    // The font leaves the device context before theme, which owns it, is destroyed.
    SelectObject(dc, old);
    DeleteDC(dc);
}

TEST_F(CoolInterfaceTest, FontStylesFaceAndQuality) {
    CCoolInterface theme;
    theme.BuildFonts();
    struct Case {
        const CFont* font;
        LONG weight;
        BYTE italic, underline;
    } cases[] = {
        {&theme.m_fntNormal, 400, 0, 0},      {&theme.m_fntBold, 700, 0, 0},
        {&theme.m_fntUnderline, 400, 0, 1},   {&theme.m_fntCaption, 700, 0, 0},
        {&theme.m_fntItalic, 400, 1, 0},      {&theme.m_fntSmall, 400, 0, 0},
        {&theme.m_fntSmallBold, 700, 0, 0},   {&theme.m_fntSmallUnderline, 400, 0, 1},
        {&theme.m_fntSmallItalic, 400, 1, 0},
    };
    for (const auto& c : cases) {
        LOGFONT lf = LogFontOf(*c.font);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfUnderline, c.underline);
        EXPECT_EQ(lf.lfStrikeOut, 0);
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfQuality, CLEARTYPE_QUALITY);
        EXPECT_EQ(CString(lf.lfFaceName), u"Tahoma");
    }

    // The same theme is built again, which shows that BuildFonts reads the options on each call.
    Options.General.bClearType = 0;
    Options.General.dwFontName = u"DejaVu Serif";
    theme.BuildFonts();
    EXPECT_EQ(LogFontOf(theme.m_fntBold).lfQuality, DEFAULT_QUALITY);
    EXPECT_EQ(CString(LogFontOf(theme.m_fntBold).lfFaceName), u"DejaVu Serif");
    // The arguments take precedence over the options set above. The size of 20 reaches the small
    // font as 18, so its height is -18 at 96 dots per inch.
    theme.BuildFonts(u"Courier", 20);
    EXPECT_EQ(CString(LogFontOf(theme.m_fntSmall).lfFaceName), u"Courier");
    EXPECT_EQ(LogFontOf(theme.m_fntSmall).lfHeight, -18);
}

TEST_F(CoolInterfaceTest, RebuildingKeepsExactlyNineFonts) {
    // Other fonts may already exist in the process, so the test compares with this count instead
    // of fixed totals.
    size_t before = platform::gui::CountGdiObjects(OBJ_FONT);
    {
        CCoolInterface theme;
        EXPECT_EQ(theme.m_fntNormal.GetSafeHandle(), nullptr);
        theme.BuildFonts();
        // The second build has to free the first set; otherwise the count would be 18 above the
        // start.
        theme.BuildFonts();
        EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_FONT), before + 9);
        theme.Clear();
        EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_FONT), before);
        // Leaves a set of fonts in place for the destructor, whose work is checked after the scope
        // closes.
        theme.BuildFonts();
    }
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_FONT), before);
}

TEST_F(CoolInterfaceTest, ColoursComeFromTheSystemAndFixedValues) {
    CCoolInterface theme;
    EXPECT_EQ(theme.m_crNatural, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(theme.m_crHtml, RGB(255, 255, 255));
    EXPECT_EQ(theme.m_crSplitter, RGB(100, 100, 100));
    EXPECT_EQ(theme.m_crMicon, RGB(50, 50, 50));
    EXPECT_EQ(theme.m_crSysGreen, RGB(205, 248, 24));
    EXPECT_EQ(theme.m_crSysBlue, RGB(88, 206, 242));
    EXPECT_EQ(theme.m_crSysRed, RGB(252, 128, 0));
    EXPECT_EQ(theme.m_crTipText, RGB(100, 100, 255));
    EXPECT_EQ(theme.m_crText, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(theme.m_crHiText, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(theme.m_crMenuText, GetSysColor(COLOR_MENUTEXT));
    EXPECT_EQ(theme.m_crGrayText, GetSysColor(COLOR_GRAYTEXT));
    // The weight of 200 out of 255 belongs to the second colour, so the shadow colour outweighs
    // the highlight.
    EXPECT_EQ(theme.m_crShadow, BlendColour(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_BTNSHADOW), 200));
    EXPECT_EQ(CalcBackColour(), BlendColour(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOW), 200));

    // The colours change only when they are built again.
    const COLORREF scheme[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    SetSysColors(2, kIndexes, scheme);
    // The theme still holds the values it read when it was constructed.
    EXPECT_NE(theme.m_crHighlight, RGB(0, 0, 0));
    theme.BuildColours();
    EXPECT_EQ(theme.m_crHighlight, RGB(0, 0, 0));
    // Black highlight and white window give the same grey that BlendColour yields for black and
    // white at 178 in the test below.
    EXPECT_EQ(theme.m_crSelection, RGB(178, 178, 178));
    EXPECT_EQ(theme.m_crNatural, RGB(255, 255, 255));
}

TEST(CoolInterface, BlendColourMixesEachChannel) {
    // alpha is the share of b out of 255: red and blue at 128 give 255 * 127 / 255 = 127 red and
    // 128 blue. So 0 returns a and 255 returns b. In the last row the lowest byte, 0x30, is the
    // red one, as a COLORREF stores red lowest.
    struct Case {
        COLORREF a, b;
        int alpha;
        COLORREF expected;
    } cases[] = {
        {RGB(0, 0, 0), RGB(255, 255, 255), 178, RGB(178, 178, 178)},
        {RGB(255, 0, 0), RGB(0, 0, 255), 128, RGB(127, 0, 128)},
        {RGB(10, 20, 30), RGB(200, 100, 0), 0, RGB(10, 20, 30)},
        {RGB(10, 20, 30), RGB(200, 100, 0), 255, RGB(200, 100, 0)},
        {0xFF102030, 0, 0, RGB(0x30, 0x20, 0x10)}, // the high byte is dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendColour(c.a, c.b, c.alpha), c.expected) << c.alpha;
}

TEST(CoolInterface, CommandNamesAreReadAsNumbers) {
    // Leading spaces are skipped and reading stops at the first character that is not a digit, so
    // "12abc" gives 12. A name without a leading number gives 0, the same as an empty one. The
    // last value is the largest 32-bit unsigned number, which a signed conversion could not hold.
    struct Case {
        const TCHAR* name;
        UINT id;
    } cases[] = {{u"32774", 32774}, {u"ID_EXIT", 0}, {u"12abc", 12},
                 {u"  57", 57},     {u"", 0},        {u"4294967295", 4294967295u}};
    for (const auto& c : cases)
        EXPECT_EQ(CCoolInterface::NameToID(c.name), c.id);
}

} // namespace
