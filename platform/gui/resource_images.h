// Icons from the program's resources, decoded from the PNG files the resource
// script names, and pictures of either kind through LoadImage (bitmaps are
// LoadBitmap's, resources.h).
#pragma once

#include "platform/gui/gui_types.h"
#include "platform/gui/resources.h"

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_DEFAULTSIZE = 0x0040;

// The system's icons, for LoadIcon without a module.
inline LPCTSTR const IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline LPCTSTR const IDI_HAND = MAKEINTRESOURCE(32513);
inline LPCTSTR const IDI_QUESTION = MAKEINTRESOURCE(32514);
inline LPCTSTR const IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline LPCTSTR const IDI_ASTERISK = MAKEINTRESOURCE(32516);
inline LPCTSTR const IDI_ERROR = IDI_HAND;
inline LPCTSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPCTSTR const IDI_INFORMATION = IDI_ASTERISK;

// The icon of the resource at its picture's size; the same handle for every
// call (icons of resources are shared and never destroyed). Without a module,
// the IDI_ ids name the system's icons when the resources have none.
HICON LoadIcon(HINSTANCE instance, LPCTSTR name);
// IMAGE_BITMAP or IMAGE_ICON. An icon of a given size (0 for the picture's
// own, or the system's with LR_DEFAULTSIZE) is a new one the caller destroys.
HANDLE LoadImage(HINSTANCE instance, LPCTSTR name, UINT type, int cx, int cy, UINT flags);
