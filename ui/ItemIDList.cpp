/*
 * Reads shell item-id lists, where each item opens with its own 16-bit byte count and a zero count
 * ends the list. Counting, measuring and copying walk from count to count without a length limit,
 * so they need a well-formed list. GetPastedPaths therefore checks pasted data with ListFits
 * before it walks it, then splits it into one-item lists and asks the shell for each path. A
 * holder gives its list back to the shell allocator when destroyed.
 */
#include "ui/ItemIDList.h"

#include <cstring>

namespace {

// Copies the count out byte by byte, since an item may start at an odd address.
USHORT ItemBytes(const BYTE* at) {
    USHORT cb;
    std::memcpy(&cb, at, sizeof cb);
    return cb;
}

const BYTE* Bytes(LPCITEMIDLIST list) { return reinterpret_cast<const BYTE*>(list); }

// Whether a whole list, terminator included, lies within `size` bytes from
// `offset`.
bool ListFits(const BYTE* data, size_t size, size_t offset) {
    // Testing offset against size first keeps the unsigned subtraction from wrapping when an
    // item's count jumps past the end.
    while (offset <= size && size - offset >= sizeof(USHORT)) {
        USHORT cb = ItemBytes(data + offset);
        if (cb == 0)
            return true;
        // A count includes its own two bytes, so 1 cannot be valid.
        if (cb < sizeof(USHORT))
            return false;
        offset += cb;
    }
    return false;
}

} // namespace

CItemIDList::CItemIDList(LPCITEMIDLIST list) : m_pidl(Duplicate(list)) {}

CItemIDList::~CItemIDList() { Free(); }

// Clears the member before releasing the list, so a second call finds nothing to free.
void CItemIDList::Free() {
    if (!m_pidl)
        return;
    LPITEMIDLIST list = m_pidl;
    m_pidl = nullptr;
    LPMALLOC allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
        allocator->Free(list);
        allocator->Release();
    }
}

CItemIDList* CItemIDList::GetItem(int n) const {
    auto* item = new CItemIDList;
    item->m_pidl = CopyItem(m_pidl, n);
    return item;
}

int CItemIDList::GetCount(LPCITEMIDLIST list) {
    if (!list)
        return 0;
    int count = 0;
    for (const BYTE* at = Bytes(list); USHORT cb = ItemBytes(at); at += cb)
        ++count;
    return count;
}

UINT CItemIDList::GetSize(LPCITEMIDLIST list) {
    if (!list)
        return 0;
    // Starts with the terminator: items of 20 and 14 bytes give 2 + 20 + 14 = 36.
    UINT size = sizeof(USHORT);
    for (const BYTE* at = Bytes(list); USHORT cb = ItemBytes(at); at += cb)
        size += cb;
    return size;
}

LPITEMIDLIST CItemIDList::Alloc(UINT bytes) {
    LPMALLOC allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator)
        return nullptr;
    void* block = allocator->Alloc(bytes);
    allocator->Release();
    if (block)
        std::memset(block, 0, bytes);
    return static_cast<LPITEMIDLIST>(block);
}

LPITEMIDLIST CItemIDList::CopyItem(LPCITEMIDLIST list, int n) {
    // The range check also covers a NULL list, whose count is 0.
    if (n < 0 || n >= GetCount(list))
        return nullptr;
    const BYTE* at = Bytes(list);
    for (int skipped = 0; skipped < n; ++skipped)
        at += ItemBytes(at);
    USHORT cb = ItemBytes(at);
    // Alloc zero-fills, so the terminator after the item is already there.
    LPITEMIDLIST item = Alloc(cb + sizeof(USHORT));
    if (item)
        std::memcpy(item, at, cb);
    return item;
}

LPITEMIDLIST CItemIDList::Duplicate(LPCITEMIDLIST list) {
    if (!list)
        return nullptr;
    UINT size = GetSize(list);
    LPITEMIDLIST copy = Alloc(size);
    if (copy)
        std::memcpy(copy, list, size);
    return copy;
}

std::vector<CString> CItemIDList::GetPastedPaths(const BYTE* data, size_t size, DWORD osMajor) {
    std::vector<CString> paths;
    const size_t offsetAt = osMajor >= 5 ? 16 : 12;
    // The offset word itself must lie inside the data: 20 bytes are needed for position 16, 16
    // bytes for position 12.
    if (!data || size < offsetAt + sizeof(DWORD))
        return paths;
    DWORD offset;
    std::memcpy(&offset, data + offsetAt, sizeof offset);
    if (!ListFits(data, size, offset))
        return paths;
    auto files = reinterpret_cast<LPCITEMIDLIST>(data + offset);
    for (int n = 0, count = GetCount(files); n < count; ++n) {
        // The holder lives for one pass, so each copied item is freed before the next is made.
        CItemIDList item;
        item.m_pidl = CopyItem(files, n);
        TCHAR path[MAX_PATH];
        if (item.m_pidl && SHGetPathFromIDList(item.m_pidl, path))
            paths.emplace_back(path);
    }
    return paths;
}
