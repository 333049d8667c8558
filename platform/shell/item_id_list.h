// Item-id lists, the shell's naming of files and folders: items one after
// another, each a 16-bit little-endian byte count (its own two bytes
// included) and its data, ended by a count of 0. Here an item's data is a
// device path or a part of one, as UTF-16LE text without a null; the path of
// a list is its items joined with "\". Lists come from the shell allocator
// (SHGetMalloc) and go back to it.
//
// The "Shell IDList Array" clipboard format, as the device's file explorer
// places it for copied files: 32-bit words, the first the number of files;
// the second to fourth the byte offset (from the start of the data) of the
// folder's list, the fifth the offset of the files' list, which holds one
// item per file, each a full path. Then the two lists.
#pragma once

#include <vector>

#include "platform/core/cstring.h"

struct SHITEMID {
    USHORT cb = 0;
    BYTE abID[1] = {};
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

inline constexpr TCHAR CFSTR_SHELLIDLIST[] = u"Shell IDList Array";

// The shell's allocator. It is one object for the whole run: AddRef and
// Release only count.
class IMalloc {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual void* Alloc(ULONG bytes) = 0;
    virtual void* Realloc(void* block, ULONG bytes) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~IMalloc() = default;
};
using LPMALLOC = IMalloc*;

HRESULT SHGetMalloc(LPMALLOC* allocator);

// The device path of a list into `path` (MAX_PATH characters). FALSE, with
// an empty path, for an empty list, an item that is no path text, or a path
// that does not fit.
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPTSTR path);

namespace platform::shell {

// The "Shell IDList Array" data naming files of a folder (device paths).
std::vector<BYTE> ShellIdListArray(const CString& folder, const std::vector<CString>& files);

} // namespace platform::shell
