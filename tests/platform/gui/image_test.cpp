// Pictures: PNG, JPEG, GIF and BMP decoded from good, broken and hostile
// files; SHLoadImageFile on the device; icons and image lists.
#include <gtest/gtest.h>

#include <png.h>
// jpeglib.h wants stdio's FILE declared first.
#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>

#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/gui/image.h"
#include "platform/gui/imagelist.h"
#include "tests/support/temp_device.h"

using platform::gui::DecodeImage;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A 4 by 3 picture: red, green, blue and a half-clear white across, three rows.
constexpr int kW = 4, kH = 3;
// The bytes of a pixel are red, green, blue, alpha. All rows repeat these four pixels, so only x
// decides which colour a test should find.
const BYTE kRgba[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};

Bytes MakePng() {
    std::vector<BYTE> rgba;
    for (int y = 0; y < kH; ++y)
        for (auto& p : kRgba)
            rgba.insert(rgba.end(), p, p + 4);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW;
    image.height = kH;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only sets size to the bytes needed. The second one writes
    // the file and may change size, so the vector is cut to it afterwards.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

Bytes MakeJpeg() {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which already reports its
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates and grows this buffer itself. Pointer and size are final only after
    // jpeg_finish_compress, so the copy below is taken after that call.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The vector starts at zero and green is never set, so each pixel is pure red or pure blue.
    // One row serves for all eight lines.
    std::vector<unsigned char> row(16 * 3);
    for (int x = 0; x < 16; ++x) { // left half red, right half blue
        row[x * 3] = x < 8 ? 255 : 0;
        row[x * 3 + 2] = x < 8 ? 0 : 255;
    }
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress leaves the output buffer to the caller, who has to release it with
    // free.
    free(buffer);
    return out;
}

// The library calls this for each piece of output. UserData is the vector given to EGifOpen, and
// returning n reports that the whole piece was written.
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// 3 by 2, colour 0 red, 1 green, 2 transparent.
Bytes MakeGif(bool interlaced) {
    // The open GIF holds a pointer to this vector, and EGifCloseFile still writes the end of the
    // file, so out has to live until then.
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 0}};
    // The number of colours in a GIF map must be a power of two, so four entries are given
    // although the pixels use three.
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 3, 2, 2, 0, map);
    GifByteType control[4] = {1, 0, 0, 2}; // transparent colour 2
    // A graphics control block applies to the image that follows it, so it has to be written
    // before the image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, 0, 0, 3, 2, interlaced, nullptr);
    GifPixelType rows[2][3] = {{0, 1, 2}, {1, 0, 2}};
    // Interlaced lines must be supplied in the order of the passes. With a height of two that
    // order is row 0 and then row 1, so the same loop serves both kinds.
    for (auto& r : rows)
        EGifPutLine(gif, r, 3);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Writes the low byte first, as BMP and GIF store their numbers. The bytes must already exist in
// b, since the vector is not grown here.
void Put16(Bytes& b, size_t at, std::uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}
void Put32(Bytes& b, size_t at, std::uint32_t v) {
    // Byte i takes bits 8 * i and up, so 100000, or 0x186A0, is stored as A0 86 01 00.
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A bottom-up BMP of width 3 and height 2: 24-bit, or 8-bit with a palette.
Bytes MakeBmp(int bpp) {
    // Rows are padded to a multiple of four bytes: 24-bit pixels need 9 and take 12, 8-bit pixels
    // need 3 and take 4.
    int stride = ((3 * bpp + 31) / 32) * 4, palette = bpp == 8 ? 256 * 4 : 0;
    // The pixels start after the 14-byte file header, the 40-byte info header and the palette, at
    // 54 for 24-bit files and 1078 for 8-bit ones.
    size_t offset = 14 + 40 + palette;
    Bytes b(offset + stride * 2, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, static_cast<std::uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, 3);
    // A positive height marks the file as bottom-up, so row 0 of the table below is stored first
    // and is the bottom of the picture.
    Put32(b, 22, 2);
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<std::uint16_t>(bpp));
    // Pixels: top row red, green, blue; bottom row white, black, grey.
    const BYTE rgb[2][3][3] = {{{255, 255, 255}, {0, 0, 0}, {128, 128, 128}},
                               {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x) {
            const BYTE* c = rgb[row][x];
            size_t at = offset + row * stride;
            if (bpp == 24) {
                // BMP keeps blue first and red last, the reverse of the table, both in pixels and
                // in palette entries.
                b[at + x * 3] = c[2];
                b[at + x * 3 + 1] = c[1];
                b[at + x * 3 + 2] = c[0];
            } else {
                // Each of the six pixels gets a palette entry of its own. The last one, row 1 and
                // x 2, has index 5 and its colour at 54 + 5 * 4 = 74.
                int index = row * 3 + x;
                b[at + x] = static_cast<BYTE>(index);
                size_t p = 14 + 40 + index * 4;
                b[p] = c[2];
                b[p + 1] = c[1];
                b[p + 2] = c[0];
            }
        }
    return b;
}

COLORREF Rgb(platform::gui::Pixel p) { return platform::gui::ColorFromPixel(p); }
int Alpha(platform::gui::Pixel p) { return static_cast<int>(p >> 24); }

} // namespace

TEST(Image, GoodFilesDecode) {
    auto png = DecodeImage(MakePng());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->Width(), kW);
    EXPECT_EQ(Rgb(png->At(0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(Rgb(png->At(2, 2)), RGB(0, 0, 255));
    // The alpha of 128 has to come through unchanged rather than being dropped or rounded to
    // opaque.
    EXPECT_EQ(Alpha(png->At(3, 1)), 128);
    EXPECT_EQ(Alpha(png->At(0, 1)), 255);

    auto jpeg = DecodeImage(MakeJpeg());
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->Width(), 16);
    EXPECT_EQ(jpeg->Height(), 8);
    // JPEG does not keep exact colours, so the test asks only for a strong channel, at points well
    // away from the border between red and blue at column 8.
    EXPECT_GT(GetRValue(Rgb(jpeg->At(2, 4))), 200);
    EXPECT_GT(GetBValue(Rgb(jpeg->At(13, 4))), 200);

    for (bool interlaced : {false, true}) {
        auto gif = DecodeImage(MakeGif(interlaced));
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->Width(), 3);
        EXPECT_EQ(Rgb(gif->At(0, 0)), RGB(255, 0, 0));
        // The second row begins with colour 1, so green here shows that the rows came out in the
        // right order for both kinds of file.
        EXPECT_EQ(Rgb(gif->At(0, 1)), RGB(0, 255, 0));
        EXPECT_EQ(Alpha(gif->At(2, 0)), 0); // the transparent colour
        EXPECT_EQ(Alpha(gif->At(1, 0)), 255);
    }

    for (int bpp : {24, 8}) {
        auto bmp = DecodeImage(MakeBmp(bpp));
        ASSERT_TRUE(bmp) << bpp;
        EXPECT_EQ(Rgb(bmp->At(0, 0)), RGB(255, 0, 0)); // bottom-up: the last row is the top
        EXPECT_EQ(Rgb(bmp->At(2, 0)), RGB(0, 0, 255));
        // Grey is the last pixel of the table's first row, stored at the start of the pixel data
        // and shown at the bottom.
        EXPECT_EQ(Rgb(bmp->At(2, 1)), RGB(128, 128, 128));
        EXPECT_EQ(Alpha(bmp->At(1, 1)), 255);
    }
}

TEST(Image, BrokenAndHostileFilesGiveNothing) {
    std::vector<Bytes> good{MakePng(), MakeJpeg(), MakeGif(false), MakeGif(true), MakeBmp(24), MakeBmp(8)};
    std::mt19937 rng(99);
    for (const Bytes& file : good) {
        // Every truncation fails or decodes, and never reads past the end.
        for (size_t n = 0; n < file.size(); ++n) {
            Bytes cut(file.begin(), file.begin() + n);
            // The result is ignored because a cut file may still decode. What counts is that the
            // call returns normally for each length from 0 up to one byte short.
            DecodeImage(cut);
        }
        for (int round = 0; round < 300; ++round) {
            // Each round starts from the intact file, so damage does not add up. Up to four bytes
            // change, as a position may be picked twice or get its old value back.
            Bytes bent = file;
            for (int k = 0; k < 4; ++k)
                bent[rng() % bent.size()] = static_cast<BYTE>(rng());
            if (auto image = DecodeImage(bent)) {
                // A damaged file may still give a picture, but its size must keep to the limits,
                // whatever the changed header claims.
                EXPECT_TRUE(platform::gui::ImageSizeAllowed(image->Width(), image->Height()));
            }
        }
    }
    // Sizes far beyond any screen are refused before anything is allocated.
    Bytes bmp = MakeBmp(24);
    // Offsets 18 and 22 hold width and height. At four bytes a pixel, 100000 by 100000 would take
    // 40 billion bytes.
    Put32(bmp, 18, 100000);
    Put32(bmp, 22, 100000);
    EXPECT_EQ(DecodeImage(bmp), nullptr);
    Bytes gif = MakeGif(false);
    // The width and height of a GIF's screen follow its six-byte signature, at offsets 6 and 8,
    // and 65535 is the largest value they can hold.
    Put16(gif, 6, 65535);
    Put16(gif, 8, 65535);
    EXPECT_EQ(DecodeImage(gif), nullptr);
    Bytes png = MakePng();
    // PNG numbers start with the high byte, so this one byte turns the width of 4 into 0x7F000004,
    // more than two billion.
    png[16] = 0x7F; // width in the header
    EXPECT_EQ(DecodeImage(png), nullptr);
    // A signature with no header behind it, an empty file and plain text must all give null.
    EXPECT_EQ(DecodeImage(Bytes{'B', 'M'}), nullptr);
    EXPECT_EQ(DecodeImage(Bytes{}), nullptr);
    Bytes text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(DecodeImage(text), nullptr);
}

TEST(Image, DeviceFilesLoadAsBitmaps) {
    testsupport::TempDevice device;
    std::filesystem::create_directories(device.root() / "Pictures");
    Bytes png = MakePng();
    // The stream is a temporary that closes at the end of this statement, so the whole file is
    // written before it is loaded.
    std::ofstream(device.root() / "Pictures" / "logo.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::ofstream(device.root() / "Pictures" / "notes.txt") << "not a picture";
    size_t bitmaps = platform::gui::CountGdiObjects(OBJ_BITMAP);
    // The file was saved as logo.png, so finding it also depends on a lookup that ignores case.
    HBITMAP b = SHLoadImageFile(u"\\Pictures\\LOGO.png");
    ASSERT_NE(b, nullptr);
    BITMAP info;
    GetObject(b, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, kW);
    EXPECT_EQ(info.bmHeight, kH);
    DeleteObject(b);
    EXPECT_EQ(SHLoadImageFile(u"\\Pictures\\notes.txt"), nullptr);
    EXPECT_EQ(SHLoadImageFile(u"\\Pictures\\missing.png"), nullptr);
    // The loaded bitmap was deleted above, so an equal count also shows that the two failed loads
    // left no bitmap behind.
    EXPECT_EQ(platform::gui::CountGdiObjects(OBJ_BITMAP), bitmaps);
}

namespace {

// A 64 by 64 drawing surface filled with one colour, so a pixel that still has that colour was
// left alone. The members rely on their order: the bitmap needs dc, and old is set by selecting
// the bitmap.
struct Board {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 64);
    HGDIOBJ old = SelectObject(dc, bitmap);
    explicit Board(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT all{0, 0, 64, 64};
        FillRect(dc, &all, b);
        DeleteObject(b);
    }
    ~Board() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// A 4 by 4 bitmap: the left half red, the right half the mask colour magenta.
HBITMAP MakeStrip(int images) {
    // The strip is 4 * images wide, and x % 4 repeats the same halves in each image. The bitmap is
    // taken out of the context before returning, and the caller has to delete it.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, 4 * images, 4);
    HGDIOBJ old = SelectObject(dc, b);
    for (int x = 0; x < 4 * images; ++x)
        for (int y = 0; y < 4; ++y)
            SetPixel(dc, x, y, (x % 4) < 2 ? RGB(255, 0, 0) : RGB(255, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    return b;
}

} // namespace

TEST(Image, IconsDrawBlendedAndScaled) {
    size_t icons = platform::gui::CountIcons();
    HBITMAP color = MakeStrip(1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, mask);
    // Black in the mask means the icon's colour is drawn, white means the background shows
    // through.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            SetPixel(dc, x, y, x < 2 ? RGB(0, 0, 0) : RGB(255, 255, 255)); // right half clear
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(platform::gui::CountIcons(), icons + 1);

    Board board(RGB(0, 0, 255));
    // The icon covers columns 10 to 17, two for each source column. Column 11 comes from source 0,
    // which is red, and column 17 from source 3, which is clear.
    DrawIconEx(board.dc, 10, 10, icon, 8, 8, 0, nullptr, DI_NORMAL); // twice the size
    EXPECT_EQ(GetPixel(board.dc, 11, 13), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(board.dc, 17, 13), RGB(0, 0, 255));           // clear: the board shows
    EXPECT_EQ(GetPixel(board.dc, 18, 13), RGB(0, 0, 255));           // beyond the icon
    // A width and height of 0 select the icon's own 4 by 4, so column 31 is source 1 and column 32
    // is already the clear source 2.
    DrawIconEx(board.dc, 30, 30, icon, 0, 0, 0, nullptr, DI_NORMAL); // its own size
    EXPECT_EQ(GetPixel(board.dc, 31, 33), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(board.dc, 32, 33), RGB(0, 0, 255));

    ICONINFO back;
    // GetIconInfo hands out bitmaps that the caller owns, so both are deleted here in addition to
    // the two the icon was made from.
    ASSERT_TRUE(GetIconInfo(icon, &back));
    BITMAP bm;
    GetObject(back.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    DeleteObject(back.hbmColor);
    DeleteObject(back.hbmMask);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_EQ(platform::gui::CountIcons(), icons);
    DeleteObject(color);
    DeleteObject(mask);
}

TEST(Image, ImageListsDrawMaskedOnBackgroundsAndBlended) {
    size_t lists = platform::gui::CountImageLists();
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 4, 4);
    HBITMAP strip = MakeStrip(3);
    // The strip of 12 pixels is cut into three images of 4, and the result is the index of the
    // first one. Magenta marks the transparent pixels.
    EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    Board board(RGB(0, 0, 255));
    // On a given background, transparent pixels take it; with none, the board shows.
    ImageList_DrawEx(list, 1, board.dc, 0, 0, 4, 4, RGB(0, 255, 0), CLR_DEFAULT, ILD_NORMAL);
    EXPECT_EQ(GetPixel(board.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(board.dc, 3, 0), RGB(0, 255, 0));
    // Zero for width and height stands for the image's own size. Column 13 is the image's last, a
    // transparent one, so the blue board remains.
    ImageList_DrawEx(list, 2, board.dc, 10, 0, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_NORMAL);
    EXPECT_EQ(GetPixel(board.dc, 13, 0), RGB(0, 0, 255));
    // Selected: half way to the highlight colour.
    ImageList_DrawEx(list, 0, board.dc, 20, 0, 0, 0, CLR_NONE, RGB(0, 0, 0), ILD_SELECTED);
    // The image's red is mixed half and half with the black given as foreground: 255 / 2, rounded
    // down, is 127.
    EXPECT_EQ(GetPixel(board.dc, 20, 0), RGB(127, 0, 0));
    // Only the part asked for is drawn.
    ImageList_DrawEx(list, 0, board.dc, 30, 0, 1, 4, RGB(0, 255, 0), CLR_DEFAULT, ILD_NORMAL);
    // Only one column was asked for, so column 31 keeps the board's blue, although the image is
    // red there and a green background was given.
    EXPECT_EQ(GetPixel(board.dc, 31, 0), RGB(0, 0, 255));

    // An icon is scaled to the list's size.
    HIMAGELIST big = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
    // This creates a new icon, which the test destroys itself after drawing. Doubled to 8 by 8,
    // its column 1 comes from source 0 and column 7 from the clear source 3.
    HICON icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
    EXPECT_EQ(ImageList_AddIcon(big, icon), 0);
    ImageList_Draw(big, 0, board.dc, 40, 40, ILD_TRANSPARENT);
    EXPECT_EQ(GetPixel(board.dc, 41, 41), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(board.dc, 47, 41), RGB(0, 0, 255));
    DestroyIcon(icon);

    // Removing one of three images leaves two, so index 5 is out of range and the next removal has
    // to fail.
    EXPECT_TRUE(ImageList_Remove(list, 1));
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_FALSE(ImageList_Remove(list, 5));
    ImageList_Destroy(big);
    {
        CImageList wrapper;
        // The wrapper takes over the list and destroys it at the end of the scope. That is why
        // list gets no ImageList_Destroy of its own, and the count below would show it if it
        // stayed alive.
        wrapper.Attach(list);
        EXPECT_EQ(wrapper.GetImageCount(), 2);
    }
    EXPECT_EQ(platform::gui::CountImageLists(), lists);
    DeleteObject(strip);
}
