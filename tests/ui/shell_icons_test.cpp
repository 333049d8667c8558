// The application's icon lists: their sizes and counts after loading, and an
// icon drawn with its transparent parts left alone.
#include "ui/ShellIcons.h"

#include <gtest/gtest.h>

#include "platform/display/test_driver.h"

namespace {

constexpr int kNoEntry = 20;
constexpr COLORREF kPaper = RGB(250, 250, 240), kSignRed = RGB(210, 30, 30), kWhite = RGB(255, 255, 255);

TEST(ShellIcons, LoadsEachListAtItsSizeAndLoadsAgainCleanly) {
    platform::display::TestDriver driver;
    struct Case {
        CImageList& list;
        // The 48-pixel list is expected to exist with its size set although it holds no images.
        int size, count;
    } cases[] = {{ShellIcons.m_i16, 16, 27}, {ShellIcons.m_i32, 32, 27}, {ShellIcons.m_i48, 48, 0}};
    // The second round shows that loading again replaces the images: a Load that appended would
    // give 54 instead of 27.
    for (int round = 0; round < 2; ++round) {
        ShellIcons.Load();
        for (const Case& c : cases) {
            ASSERT_NE(c.list.GetSafeHandle(), nullptr) << c.size;
            int cx = 0, cy = 0;
            ASSERT_TRUE(ImageList_GetIconSize(c.list, &cx, &cy));
            EXPECT_EQ(cx, c.size);
            EXPECT_EQ(cy, c.size);
            EXPECT_EQ(c.list.GetImageCount(), c.count) << c.size << " round " << round;
        }
    }
}

TEST(ShellIcons, DrawsTheIconAndLeavesTheGreenOut) {
    platform::display::TestDriver driver;
    ShellIcons.Load();
    struct Case {
        CImageList& list;
        // Positions below are in units of the 16-pixel icon and multiplied by this, so one set of
        // checks serves both lists.
        int scale;
    } cases[] = {{ShellIcons.m_i16, 1}, {ShellIcons.m_i32, 2}};
    for (const Case& c : cases) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, 64, 64);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        // A known background makes transparent pixels recognisable, as they must still show kPaper
        // after drawing.
        dc.FillSolidRect(0, 0, 64, 64, kPaper);
        const int x = 10, y = 20;
        ASSERT_TRUE(c.list.Draw(&dc, kNoEntry, POINT{x, y}, ILD_NORMAL));
        EXPECT_EQ(dc.GetPixel(x, y), kPaper) << "transparent corner, scale " << c.scale;
        // Samples (18, 23) in the small icon and (26, 26) in the large one.
        EXPECT_EQ(dc.GetPixel(x + 8 * c.scale, y + 3 * c.scale), kSignRed) << c.scale;
        EXPECT_EQ(dc.GetPixel(x + 8 * c.scale, y + 8 * c.scale), kWhite) << c.scale;
        // The first column right of the icon, x = 26 or 42, must stay untouched, so nothing wider
        // than one image was drawn.
        EXPECT_EQ(dc.GetPixel(x + 16 * c.scale, y + 8 * c.scale), kPaper)
            << "past the icon, scale " << c.scale;
        ::SelectObject(dc, old);
    }
}

} // namespace
