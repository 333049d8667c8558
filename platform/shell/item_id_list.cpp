/*
 * Builds and reads item-id lists as raw bytes. ShellIdListArray appends both lists to a growing
 * byte vector, notes where they begin, and fills the offsets into the header it reserved at the
 * front. SHGetPathFromIDList goes the other way, stepping from count to count until it meets 0; it
 * gets no length, so the caller's list must be terminated.
 */
#include "platform/shell/item_id_list.h"

#include <cstdlib>
#include <cstring>

namespace {

class ShellAllocator final : public IMalloc {
public:
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(ULONG bytes) override { return std::malloc(bytes ? bytes : 1); }
    // A size of 0 becomes 1, because realloc with 0 may free the block and return null.
    void* Realloc(void* block, ULONG bytes) override { return std::realloc(block, bytes ? bytes : 1); }
    void Free(void* block) override { std::free(block); }
};

void AppendWord(std::vector<BYTE>& out, WORD value) {
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>(value >> 8));
}

// Overwrites four bytes that must already exist, lowest byte first.
void PutDword(std::vector<BYTE>& out, size_t at, size_t value) {
    for (int byte = 0; byte < 4; ++byte)
        out[at + byte] = static_cast<BYTE>((value >> (8 * byte)) & 0xFF);
}

// "ab" gets the count 2 + 2 * 2 = 6 and is stored as 06 00 61 00 62 00.
void AppendItem(std::vector<BYTE>& out, const CString& text) {
    AppendWord(out, static_cast<WORD>(2 + 2 * text.GetLength()));
    for (TCHAR c : text.view())
        AppendWord(out, c);
}

} // namespace

HRESULT SHGetMalloc(LPMALLOC* allocator) {
    static ShellAllocator shared;
    if (!allocator)
        return E_INVALIDARG;
    *allocator = &shared;
    return S_OK;
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPTSTR path) {
    if (!path)
        return FALSE;
    // Cleared before anything is checked, so that a later FALSE leaves an empty path.
    path[0] = 0;
    if (!list)
        return FALSE;
    std::u16string joined;
    const auto* at = reinterpret_cast<const BYTE*>(list);
    while (true) {
        USHORT cb;
        std::memcpy(&cb, at, sizeof cb);
        if (cb == 0)
            break;
        if (cb < 2 || cb % 2)
            return FALSE;
        std::u16string part((cb - 2) / 2, u'\0');
        std::memcpy(part.data(), at + 2, cb - 2);
        // An embedded null would cut the caller's string short, so it refuses the whole list.
        if (part.find(u'\0') != std::u16string::npos)
            return FALSE;
        // Separators at both ends are trimmed, so the items "\My Documents\" and "a.txt" give "\My
        // Documents\a.txt"; an item of separators alone adds nothing.
        size_t first = part.find_first_not_of(u"\\/"), last = part.find_last_not_of(u"\\/");
        if (first != std::u16string::npos)
            joined += u"\\" + part.substr(first, last - first + 1);
        // Equality fails too, as the terminating null needs the last place.
        if (joined.size() >= MAX_PATH)
            return FALSE;
        at += cb;
    }
    if (joined.empty())
        return FALSE;
    std::memcpy(path, joined.c_str(), (joined.size() + 1) * sizeof(TCHAR));
    return TRUE;
}

namespace platform::shell {

std::vector<BYTE> ShellIdListArray(const CString& folder, const std::vector<CString>& files) {
    constexpr size_t kHeader = 5 * 4;
    std::vector<BYTE> out(kHeader, 0);
    PutDword(out, 0, files.size());
    size_t folderList = out.size();
    AppendItem(out, folder);
    AppendWord(out, 0);
    size_t fileList = out.size();
    for (const CString& file : files)
        AppendItem(out, file);
    AppendWord(out, 0);
    // For the folder "\A" the folder's list starts at 20 and takes 6 + 2 bytes, so the files' list
    // starts at 28.
    for (size_t word = 1; word < 4; ++word)
        PutDword(out, 4 * word, folderList);
    PutDword(out, 16, fileList);
    return out;
}

} // namespace platform::shell
