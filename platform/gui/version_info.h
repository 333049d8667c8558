// The program's version block: the fixed file information and the
// StringFileInfo/VarFileInfo blocks of the script's VERSIONINFO, read with the
// device's calls. Only the program's own module (GetModuleFileName's path)
// has a version block.
#pragma once

#include "platform/core/types.h"

constexpr UINT VS_VERSION_INFO = 1;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature = 0;
    DWORD dwStrucVersion = 0;
    DWORD dwFileVersionMS = 0;
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
    DWORD dwFileFlagsMask = 0;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0;
    DWORD dwFileType = 0;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
constexpr DWORD VS_FF_DEBUG = 0x01;
constexpr DWORD VS_FF_PRERELEASE = 0x02;
constexpr DWORD VS_FF_PATCHED = 0x04;
constexpr DWORD VS_FF_PRIVATEBUILD = 0x08;
constexpr DWORD VS_FF_INFOINFERRED = 0x10;
constexpr DWORD VS_FF_SPECIALBUILD = 0x20;
constexpr DWORD VOS_UNKNOWN = 0x00000000;
constexpr DWORD VOS__WINDOWS32 = 0x00000004;
constexpr DWORD VOS_NT = 0x00040000;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
constexpr DWORD VOS_WINCE = 0x00050000;
constexpr DWORD VFT_UNKNOWN = 0;
constexpr DWORD VFT_APP = 1;
constexpr DWORD VFT_DLL = 2;
constexpr DWORD VFT2_UNKNOWN = 0;

// The size of the block for the file, 0 with ERROR_RESOURCE_DATA_NOT_FOUND for
// any other file or when the program has no version block. handle is set to 0.
DWORD GetFileVersionInfoSize(LPCTSTR fileName, LPDWORD handle);

// Copies the block into data; FALSE with ERROR_INSUFFICIENT_BUFFER when len is
// less than the size.
BOOL GetFileVersionInfo(LPCTSTR fileName, DWORD handle, DWORD len, LPVOID data);

// Finds a value in a block that GetFileVersionInfo copied: "\" gives the
// VS_FIXEDFILEINFO (len its size in bytes); "\StringFileInfo\040904e4\FileVersion"
// and the like a text (len in characters, its null included); a binary value
// such as "\VarFileInfo\Translation" its bytes (len in bytes). Keys compare
// without case. FALSE, with a null pointer and 0, when the path is not there
// or the block is damaged.
BOOL VerQueryValue(LPCVOID block, LPCTSTR subBlock, LPVOID* buffer, UINT* len);
