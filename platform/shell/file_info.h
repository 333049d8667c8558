// SHGetFileInfo: the index of a file's icon in the system image lists. The
// lists hold one picture per kind of file (FileIconKind, in index order) at
// a small and a large size; a file's kind comes from its extension. The image
// lists themselves are made by the window system, which hands them over with
// SetSystemImageLists.
#pragma once

#include <string_view>

#include "platform/gui/gui_types.h"

constexpr UINT SHGFI_LARGEICON = 0x0000;
constexpr UINT SHGFI_SMALLICON = 0x0001;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x0010;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

struct SHFILEINFO {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    TCHAR szDisplayName[MAX_PATH] = {};
    TCHAR szTypeName[80] = {};
};

// With SHGFI_SYSICONINDEX (the only kind of answer given): sets iIcon and
// returns the small (SHGFI_SMALLICON) or large system image list. The path is
// looked up on the device unless SHGFI_USEFILEATTRIBUTES says to take the
// given attributes (FILE_ATTRIBUTE_DIRECTORY for a folder) and the name
// alone. 0 when the path is not there (ERROR_FILE_NOT_FOUND), for other
// flags (ERROR_NOT_SUPPORTED), or while no image list was handed over.
DWORD_PTR SHGetFileInfo(LPCTSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags);

namespace platform::shell {

// The kinds of file that have their own picture, in the order of the image
// lists.
enum class FileIconKind {
    Document, // anything without a kind of its own
    Folder,
    Text,
    WebPage,
    Feed,
    Torrent,
    Picture,
    Sound,
    Video,
    Archive,
    Program,
};
constexpr int kFileIconKindCount = static_cast<int>(FileIconKind::Program) + 1;

FileIconKind FileIconKindOf(std::u16string_view name, bool isFolder);

void SetSystemImageLists(HIMAGELIST small, HIMAGELIST large);

} // namespace platform::shell
