// A shell item-id list held for the length of one paste, and the helpers
// that count, measure, copy and split such lists. Every list made here comes
// from the shell allocator and goes back to it.
#pragma once

#include <vector>

#include "platform/shell/item_id_list.h"

class CItemIDList {
public:
    // Holds a duplicate of `list` (nothing for NULL).
    explicit CItemIDList(LPCITEMIDLIST list = nullptr);
    virtual ~CItemIDList();
    CItemIDList(const CItemIDList&) = delete;
    CItemIDList& operator=(const CItemIDList&) = delete;

    void Free();
    // A new holder of a copy of item `n`; empty when n is out of range.
    CItemIDList* GetItem(int n) const;

    static int GetCount(LPCITEMIDLIST list);
    // The bytes of all items plus the 2-byte terminator; 0 for NULL.
    static UINT GetSize(LPCITEMIDLIST list);
    // `bytes` zero-filled bytes from the shell allocator, or NULL.
    static LPITEMIDLIST Alloc(UINT bytes);
    // A one-item list of item `n`; NULL when there is no such item.
    static LPITEMIDLIST CopyItem(LPCITEMIDLIST list, int n);
    static LPITEMIDLIST Duplicate(LPCITEMIDLIST list);
    // The paths of the files in "Shell IDList Array" data of `size` bytes.
    // The files' list offset is the fifth word from system version 5 on and
    // the fourth before. Empty when the data does not hold a whole list
    // within its bytes; items that name no path are left out.
    static std::vector<CString> GetPastedPaths(const BYTE* data, size_t size, DWORD osMajor);

    LPITEMIDLIST m_pidl = nullptr;
};
