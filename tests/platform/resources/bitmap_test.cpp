/*
 * Loads bitmap 130 by number and by "#130" text, checks its size and two pixels through a memory
 * DC, and then asks for an id that names no bitmap.
 */
#include <gtest/gtest.h>

#include "platform/gui/gdi.h"
#include "platform/gui/resources.h"

TEST(ResourceBitmaps, LoadBitmapDecodesTheEmbeddedPicture) {
    for (LPCTSTR name : {MAKEINTRESOURCE(130), static_cast<LPCTSTR>(u"#130")}) {
        HBITMAP strip = LoadBitmap(nullptr, name);
        ASSERT_TRUE(strip);
        BITMAP info;
        ASSERT_EQ(GetObject(strip, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, 6);
        EXPECT_EQ(info.bmHeight, 2);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, strip);
        EXPECT_EQ(GetPixel(dc, 5, 0), RGB(0, 255, 0));
        EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 255, 0));
        // GDI does not delete a bitmap while it is selected into a DC, so the old object goes back
        // first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(strip);
    }
    SetLastError(0);
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(171)), nullptr); // an icon, not a bitmap
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}
