// The system's icons, drawn here: a red disc with a cross, blue discs with a
// question mark or an "i", and a yellow triangle with an exclamation mark.
#include "platform/gui/gdi.h"
#include "platform/gui/gdi_objects.h"
#include "platform/gui/glyphs.h"
#include "platform/gui/image.h"
#include "platform/gui/text.h"
#include "platform/gui/window.h"

namespace platform::gui {

namespace {

// A drawn pixel that comes out as exactly this colour turns transparent, so the signs must not use
// it.
constexpr COLORREF kKey = RGB(255, 0, 255); // stands for the transparent pixels while drawing

void Sign(HDC hdc, int size, LPCTSTR text, COLORREF color) {
    LOGFONT lf;
    // A negative height asks for the height of the characters, not of the line: size 32 gives -21.
    lf.lfHeight = -size * 2 / 3;
    lf.lfWeight = FW_BOLD;
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, color);
    RECT r{0, 0, size, size};
    DrawText(hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The font has to leave the DC before it can be deleted.
    SelectObject(hdc, old);
    DeleteObject(font);
}

// The pen has the fill's colour, so the shape shows no separate outline. A disc ignores points and
// count and keeps a pixel's margin from the edges.
void Shape(HDC hdc, const POINT* points, int count, COLORREF fill, bool disc, int size) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, fill);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    if (disc)
        Ellipse(hdc, 1, 1, size - 1, size - 1);
    else
        Polygon(hdc, points, count);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// Draws on a bitmap filled with the key colour, then copies it to a surface with alpha and makes
// the icon from that. Each call builds a new icon.
HICON Draw(UINT id) {
    int size = GetSystemMetrics(SM_CXICON);
    HDC screen = GetDC(nullptr);
    HDC hdc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    RECT all{0, 0, size, size};
    HBRUSH key = CreateSolidBrush(kKey);
    FillRect(hdc, &all, key);
    DeleteObject(key);
    switch (id) {
    case 32513: // hand
        Shape(hdc, nullptr, 0, RGB(200, 30, 30), true, size);
        Sign(hdc, size, u"X", RGB(255, 255, 255));
        break;
    case 32514: // question
        Shape(hdc, nullptr, 0, RGB(40, 90, 200), true, size);
        Sign(hdc, size, u"?", RGB(255, 255, 255));
        break;
    case 32515: { // exclamation
        // At size 32 the corners are (16,1), (31,30) and (1,30).
        POINT triangle[3] = {{size / 2, 1}, {size - 1, size - 2}, {1, size - 2}};
        Shape(hdc, triangle, 3, RGB(240, 200, 30), false, size);
        Sign(hdc, size, u"!", RGB(0, 0, 0));
        break;
    }
    case 32516: // asterisk, the information sign
        Shape(hdc, nullptr, 0, RGB(40, 90, 200), true, size);
        Sign(hdc, size, u"i", RGB(255, 255, 255));
        break;
    default: // application
        Shape(hdc, nullptr, 0, GetSysColor(COLOR_ACTIVECAPTION), true, size);
        break;
    }
    // Frees the bitmap from the DC; it must itself live until its pixels have been copied below.
    SelectObject(hdc, old);
    DeleteDC(hdc);
    auto source = FindBitmap(bitmap);
    auto image = std::make_shared<Surface>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Drawing leaves no useful alpha, so it is masked off before comparing. Key pixels
            // become 0, fully transparent, and all others fully opaque.
            Pixel p = source->surface->At(x, y) & ~kAlphaMask;
            image->At(x, y) = p == PixelFromColor(kKey) ? 0 : (p | kAlphaMask);
        }
    DeleteObject(bitmap);
    return IconFromImage(image);
}

} // namespace

// 32512 has no case of its own in Draw and gets the plain disc; ids outside the range give null.
HICON SystemIcon(UINT id) { return id >= 32512 && id <= 32516 ? Draw(id) : nullptr; }

} // namespace platform::gui
