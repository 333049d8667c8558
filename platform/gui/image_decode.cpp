// PNG, JPEG and GIF through their libraries, and SHLoadImageFile.
#include <png.h>
// jpeglib.h wants stdio's FILE declared first.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>

#include <vector>

#include "platform/fs/file.h"
#include "platform/gui/gdi_objects.h"
#include "platform/gui/image.h"

namespace platform::gui {

namespace {

// Works in two steps: the first call reads the header, the second decodes the pixels. The size
// check sits between them so that an oversized picture is refused before its surface is allocated.
std::shared_ptr<Surface> DecodePng(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return nullptr;
    if (!ImageSizeAllowed(image.width, image.height)) {
        // A successful begin leaves the reader holding memory, so leaving before the finish call
        // has to free it.
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA; // the surface's own byte order
    auto surface = std::make_shared<Surface>(static_cast<int>(image.width), static_cast<int>(image.height));
    // The row stride is counted in components, four to a BGRA pixel, while Stride() counts pixels:
    // a stride of 100 becomes 400. No background colour is needed because the alpha is kept.
    if (!png_image_finish_read(&image, nullptr, surface->Row(0), surface->Stride() * 4, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return surface;
}

// The JPEG decoder reports errors by a long jump; nothing with a destructor
// lives in the frame it jumps back to.
struct JpegErrors {
    // Must stay the first member: JpegFail() casts the library's pointer to the manager back to
    // the whole record.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The library requires that its error handler does not return, so this leaves through the jump,
// and setjmp then returns 1.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
// Replaces the default handler, which prints to stderr.
void JpegQuiet(j_common_ptr) {}

// Decodes into the buffer that allocate(width, height) returns; FALSE on any
// error, the buffer then being the caller's to drop.
template <class Allocate> bool DecodeJpegInto(const std::uint8_t* data, size_t size, Allocate& allocate) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    // The handlers are installed before the decoder is created, since creating it can already
    // report an error through them.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    errors.manager.output_message = JpegQuiet;
    // Returns 0 when first reached and 1 after a failure, so this block is the common exit for
    // errors in the library calls below.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Can be set only once the decoder exists. It limits the library's own working buffers, such
    // as the coefficients of a progressive picture, and does not count the surface.
    info.mem->max_memory_to_use = 256L * 1024 * 1024;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!ImageSizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Reading the header chooses a default colour space, so this has to follow it and come before
    // the start call. The library fills the alpha byte with 255, which makes the picture opaque.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    Pixel* pixels = allocate(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    while (info.output_scanline < info.output_height) {
        // The allocated rows must lie end to end without padding: in a picture 100 wide, scanline
        // 3 begins 300 pixels in.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + static_cast<size_t>(info.output_scanline) *
                                                               info.output_width);
        // This call advances output_scanline, which is what ends the loop.
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

std::shared_ptr<Surface> DecodeJpeg(std::span<const std::uint8_t> bytes) {
    std::shared_ptr<Surface> surface;
    // The surface is owned by this frame, outside the one the long jump returns to, so its
    // destructor still runs after a failed decode.
    auto allocate = [&surface](int w, int h) {
        surface = std::make_shared<Surface>(w, h);
        return surface->Row(0);
    };
    if (!DecodeJpegInto(bytes.data(), bytes.size(), allocate))
        return nullptr;
    return surface;
}

struct GifInput {
    std::span<const std::uint8_t> bytes;
    size_t position = 0;
};

int GifRead(GifFileType* gif, GifByteType* buffer, int wanted) {
    auto* in = static_cast<GifInput*>(gif->UserData);
    // A request past the end is cut short: 100 bytes wanted with 30 left gives 30, and giflib
    // takes the short count as a read error. A negative request becomes 0.
    size_t n = std::min(static_cast<size_t>(std::max(wanted, 0)), in->bytes.size() - in->position);
    std::memcpy(buffer, in->bytes.data() + in->position, n);
    in->position += n;
    return static_cast<int>(n);
}

// The first frame, on a transparent canvas of the picture's size.
std::shared_ptr<Surface> ReadFirstFrame(GifFileType* gif) {
    if (!ImageSizeAllowed(gif->SWidth, gif->SHeight))
        return nullptr;
    // No colour index is negative, so until an extension names a transparent index no pixel
    // matches.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return nullptr;
        if (type == TERMINATE_RECORD_TYPE)
            return nullptr;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return nullptr;
            // block[0] is the length of the data, so it is checked before byte 4 is read. Bit 0 of
            // block[1] says whether the index in block[4] is in use.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
                transparent = block[4];
            // The remaining sub-blocks have to be read to the end, or the next record would be
            // looked for in the middle of this one.
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return nullptr;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR)
            return nullptr;
        const GifImageDesc& d = gif->Image;
        // A frame's own colour table takes the place of the picture's shared one.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!map || d.Width <= 0 || d.Height <= 0 || d.Width > kMaxImageSide || d.Height > kMaxImageSide)
            return nullptr;
        auto canvas = std::make_shared<Surface>(gif->SWidth, gif->SHeight);
        std::vector<GifByteType> line(static_cast<size_t>(d.Width));
        // The frame may reach outside the canvas. With a canvas 10 wide, Left 8 and Width 4,
        // columns 8 and 9 are stored and the other two dropped. Skipped pixels stay as the canvas
        // had them.
        auto store = [&](int row) {
            int y = d.Top + row;
            if (y < 0 || y >= canvas->Height())
                return;
            for (int i = 0; i < d.Width; ++i) {
                int x = d.Left + i;
                int index = line[static_cast<size_t>(i)];
                if (x < 0 || x >= canvas->Width() || index == transparent || index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                canvas->At(x, y) = kAlphaMask | (Pixel(c.Red) << 16) | (Pixel(c.Green) << 8) | c.Blue;
            }
        };
        if (d.Interlace) {
            // Interlaced lines arrive in four passes. For height 10 they are rows 0 and 8, then 4,
            // then 2 and 6, then 1, 3, 5, 7 and 9.
            static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = starts[pass]; row < d.Height; row += steps[pass]) {
                    // Lines are compressed as one stream, so each is decoded even if store() then
                    // drops it; an error discards the whole picture.
                    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
                        return nullptr;
                    store(row);
                }
        } else {
            for (int row = 0; row < d.Height; ++row) {
                if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
                    return nullptr;
                store(row);
            }
        }
        return canvas;
    }
}

std::shared_ptr<Surface> DecodeGif(std::span<const std::uint8_t> bytes) {
    GifInput input{bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, GifRead, &error);
    if (!gif)
        return nullptr;
    auto image = ReadFirstFrame(gif);
    // The canvas holds its own pixels, so the reader can be closed whether or not a frame was
    // found.
    DGifCloseFile(gif, &error);
    return image;
}

bool Starts(std::span<const std::uint8_t> bytes, std::string_view magic) {
    // The length is compared first, so a short file is not read past its end. A signature with a
    // zero byte would be cut there when its literal becomes a view.
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

} // namespace

// The leading bytes choose the decoder, and the file's name plays no part. Data that matches no
// signature, including an empty span, gives null.
std::shared_ptr<Surface> DecodeImage(std::span<const std::uint8_t> bytes) {
    if (Starts(bytes, "\x89PNG\r\n\x1a\n"))
        return DecodePng(bytes);
    if (Starts(bytes, "\xFF\xD8\xFF"))
        return DecodeJpeg(bytes);
    if (Starts(bytes, "GIF87a") || Starts(bytes, "GIF89a"))
        return DecodeGif(bytes);
    if (Starts(bytes, "BM"))
        return DecodeBmp(bytes);
    return nullptr;
}

} // namespace platform::gui

HBITMAP SHLoadImageFile(LPCTSTR path) {
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // If the size cannot be read, the low half is 0xFFFFFFFF, which is far above the 64 MB limit
    // and so is refused below.
    std::uint64_t size = (static_cast<std::uint64_t>(high) << 32) | low;
    std::vector<std::uint8_t> bytes;
    bool ok = size <= platform::gui::kMaxImageFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        DWORD read = 0;
        // An empty file skips the read and is turned down later by DecodeImage(). The limit above
        // also guarantees that the size fits a DWORD.
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(size), &read, nullptr) && read == size);
    }
    CloseHandle(file);
    auto image = ok ? platform::gui::DecodeImage(bytes) : nullptr;
    if (!image) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return platform::gui::AddBitmap(std::move(image), false);
}
