// Drawing: device contexts over 32-bit surfaces, pens, brushes, bitmaps and
// regions, fills, lines and shapes, block transfers with raster operations,
// clipping, icons and the system colours. Text and fonts are in text.h.
//
// Coordinates are pixels; a context's viewport origin is added to logical
// coordinates to give device coordinates, in which clip regions are held.
// Every drawing call is clipped to the context's surface, to its window's
// visible part and to the selected clip region.
#pragma once

#include <cstddef>

#include "platform/gui/gdi_constants.h"
#include "platform/gui/gui_types.h"

// Objects. DeleteObject removes the handle at once; a context that still
// holds the object keeps drawing with it. Stock objects are never deleted.
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, LPVOID buffer);
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// A brush that always paints the current value of a system colour.
HBRUSH GetSysColorBrush(int index);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// 32 bits per pixel only; a positive height is a bottom-up bitmap.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);

// Contexts.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);
int GetDeviceCaps(HDC hdc, int index);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int SetStretchBltMode(HDC hdc, int mode);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// Lines and shapes. Lines leave out their last point; shapes are outlined
// with the pen inside their rectangle and filled with the brush; right and
// bottom edges lie outside.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);

// Block transfers. Pixels outside the source are left alone. A negative
// StretchBlt extent mirrors and runs back from the given pixel (x = 3 with
// width -4 is pixels 0 to 3); scaling takes the nearest source pixel.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
// Copies all but the pixels of the transparent colour; the source may be a
// context or a bitmap.
BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HANDLE src, int srcX, int srcY,
                      int srcWidth, int srcHeight, COLORREF transparent);

// Regions. ExtCreateRegion takes any list of rectangles and works out the
// bound itself; GetRegionData writes the banded rectangles.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN ExtCreateRegion(const void* transform, DWORD size, const RGNDATA* data);
DWORD GetRegionData(HRGN region, DWORD size, LPRGNDATA data);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN region, LPRECT rect);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
// Paints the band of the given width and height along the inside of the
// region's outline.
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);

// Clipping. SelectClipRgn copies the region (device coordinates); NULL
// removes the clip region. The others work in logical coordinates.
int SelectClipRgn(HDC hdc, HRGN region);
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, LPRECT rect);
int GetClipRgn(HDC hdc, HRGN region);

// System colours.
DWORD GetSysColor(int index);
BOOL SetSysColors(int count, const int* indexes, const COLORREF* values);

// Icons: a colour image with alpha, or with a mask where set bits are clear.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
// Draws the icon scaled to width by height (0 means the icon's own size).
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFree,
                UINT flags);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);

namespace platform::gui {

// Live drawing objects of one kind (OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP,
// OBJ_REGION, OBJ_DC for every context) for leak tests; stock objects and
// icons are not counted here. CountIcons counts icons.
size_t CountGdiObjects(DWORD type);
size_t CountIcons();

} // namespace platform::gui
