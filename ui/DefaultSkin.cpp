/*
 * Puts the built-in skin into a skin folder: a description held here as text and a picture taken
 * from the program's bitmap resources. Each file is checked for and written on its own, so one
 * already present keeps its contents. A file that cannot be written completely is deleted again,
 * which lets a later call retry it.
 */
#include "ui/DefaultSkin.h"

#include <span>
#include <string_view>

#include "platform/fs/file.h"
#include "platform/fs/folder.h"
#include "platform/gui/resources.h"
#include "res/resource.h"

namespace {

// The image path in the XML below repeats this name, so the two have to change together.
constexpr const TCHAR* kPictureFile = u"QuillaneSkin_Green.png";

// The window skin of the main window, cut from the picture: the top band with
// its corners, the edges, and the strip of view tabs along the bottom.
constexpr std::string_view kSkinXml = R"(<?xml version="1.0" encoding="utf-8"?>
<skin name="Quillane Green">
  <VSkins>
    <VSkin>
      <base view="CMainWnd"/>
      <image path="QuillaneSkin_Green.png"/>
      <parts>
        <part name="TopLeft" rect="0,0,24,22"/>
        <part name="Top" rect="24,0,16,22"/>
        <part name="TopRight" rect="40,0,24,22"/>
        <part name="Left" rect="64,0,1,22"/>
        <part name="Right" rect="65,0,1,22"/>
        <part name="BottomLeft" rect="0,22,40,28"/>
        <part name="BottomTab" rect="40,22,40,28"/>
        <part name="Bottom" rect="80,22,8,28"/>
        <part name="BottomRight" rect="88,22,8,28"/>
      </parts>
      <caption rect="26,2,-46,16" fontFace="Tahoma" fontSize="12" fontWeight="700" color="FFFFFF"
               DimColor="C8E6BE" shadow="1F5A14" align="left"/>
    </VSkin>
  </VSkins>
  <Colors>
    <color name="natural" value="F6FBF2"/>
    <color name="micon" value="1F5A14"/>
  </Colors>
</skin>
)";

bool Exists(const CString& strFile) { return GetFileAttributes(strFile) != INVALID_FILE_ATTRIBUTES; }

bool WriteNewFile(const CString& strFile, std::span<const BYTE> bytes) {
    // CREATE_NEW fails if the file has appeared since the check, and the early return then leaves
    // that file untouched.
    HANDLE hFile = CreateFile(strFile, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD nWritten = 0;
    bool bWritten = WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &nWritten, nullptr) &&
                    nWritten == bytes.size();
    // CloseHandle stands first so that it runs even after a failed write; the handle, opened
    // without sharing, must be closed before DeleteFile can succeed.
    bWritten = CloseHandle(hFile) && bWritten;
    if (!bWritten)
        DeleteFile(strFile); // never leave half a skin behind
    return bWritten;
}

} // namespace

BOOL InstallDefaultSkin(const CString& strFolder) {
    bool bInstalled = true;
    const CString strSkin = strFolder + kDefaultSkinFile;
    if (!Exists(strSkin))
        bInstalled =
            WriteNewFile(strSkin, std::span(reinterpret_cast<const BYTE*>(kSkinXml.data()), kSkinXml.size()));
    const CString strPicture = strFolder + kPictureFile;
    const auto* pPicture = platform::res::FindBitmap(IDB_DEFAULT_SKIN);
    // The earlier result comes last in the chain, so a failed description does not keep the
    // picture from being written. A missing resource counts as failure only when the picture is
    // needed.
    if (!Exists(strPicture))
        bInstalled = pPicture && WriteNewFile(strPicture, pPicture->png) && bInstalled;
    return bInstalled;
}
