/*
 * Turns the program's version resource into the binary tree of nodes that Windows uses for version
 * blocks, and looks values up in such a tree. The size call and the copy call each build the block
 * anew from the same resource, so the size from the first fits the second. NodeWriter writes the
 * tree depth first, and NodeView reads one node at a time with its bounds checked. VerQueryValue
 * needs just the copied block: it walks the path from the root and returns a pointer into the
 * caller's memory.
 */
#include "platform/gui/version_info.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/fs/module.h"
#include "platform/gui/resources.h"

namespace {

using platform::res::VersionNode;

// A node of the block: WORD length (the node with its children), WORD value
// length (characters for a text, with its null; bytes otherwise), WORD type
// (1 text, 0 binary), the key with its null, padding to 4 bytes, the value,
// padding to 4 bytes, the children.
struct NodeWriter {
    std::vector<BYTE>& out;

    void Word(WORD value) {
        out.push_back(static_cast<BYTE>(value & 0xFF));
        out.push_back(static_cast<BYTE>(value >> 8));
    }
    void Text(std::u16string_view text) {
        for (char16_t c : text)
            Word(c);
        Word(0);
    }
    // Pads by the offset from the start of the vector, so the root node has to begin at offset 0
    // for the alignment to hold in the copied block.
    void Align() {
        while (out.size() % 4)
            out.push_back(0);
    }
    void SetWord(size_t at, size_t value) {
        out[at] = static_cast<BYTE>(value & 0xFF);
        out[at + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
    }

    // Writes a node with its value bytes, then lets `children` write what
    // lies below it.
    template <class WriteChildren>
    void Node(std::u16string_view key, bool isText, size_t valueLength, std::span<const BYTE> value,
              WriteChildren children) {
        size_t start = out.size();
        // A placeholder: the length covers the children and is known only once they are written,
        // so SetWord fills it in at the end.
        Word(0);
        Word(static_cast<WORD>(valueLength));
        Word(isText ? 1 : 0);
        Text(key);
        Align();
        out.insert(out.end(), value.begin(), value.end());
        Align();
        children();
        SetWord(start, out.size() - start);
    }

    void Versions(std::span<const VersionNode> nodes) {
        for (const VersionNode& node : nodes) {
            if (node.isText) {
                std::vector<BYTE> text;
                NodeWriter{text}.Text(node.text);
                // A text counts its length in characters with the null: "1.0" gives 4, though its
                // value takes 8 bytes.
                Node(node.key, true, node.text.size() + 1, text, [] {});
            } else {
                Node(node.key, false, node.binary.size(), node.binary, [&] { Versions(node.children); });
            }
        }
    }
};

std::vector<BYTE> BuildBlock(const platform::res::VersionResource& version) {
    VS_FIXEDFILEINFO fixed;
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileVersionMS = version.fileVersionMS;
    fixed.dwFileVersionLS = version.fileVersionLS;
    fixed.dwProductVersionMS = version.productVersionMS;
    fixed.dwProductVersionLS = version.productVersionLS;
    fixed.dwFileFlagsMask = version.fileFlagsMask;
    fixed.dwFileFlags = version.fileFlags;
    fixed.dwFileOS = version.fileOS;
    fixed.dwFileType = version.fileType;
    fixed.dwFileSubtype = version.fileSubtype;
    BYTE fixedBytes[sizeof fixed];
    std::memcpy(fixedBytes, &fixed, sizeof fixed);

    std::vector<BYTE> block;
    NodeWriter writer{block};
    // The 6 header bytes and the key's 32 end at 38, so the fixed information starts at 40. Its 52
    // bytes end at 92, where the first child begins.
    writer.Node(u"VS_VERSION_INFO", false, sizeof fixed, fixedBytes,
                [&] { writer.Versions(version.blocks); });
    return block;
}

bool IsOwnModule(LPCTSTR fileName) {
    if (!fileName)
        return false;
    TCHAR own[MAX_PATH];
    DWORD length = GetModuleFileName(nullptr, own, MAX_PATH);
    // The whole path is compared, without case; a bare file name or a relative path to the same
    // file does not match.
    return CString(own, static_cast<int>(length)).CompareNoCase(fileName) == 0;
}

const platform::res::VersionResource* VersionOf(LPCTSTR fileName) {
    const platform::res::VersionResource* version =
        IsOwnModule(fileName) ? platform::res::FindVersion() : nullptr;
    if (!version)
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return version;
}

// Read byte by byte, low byte first as Word writes it, so the address needs no alignment.
WORD ReadWord(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays.
size_t AlignUp(size_t offset) { return (offset + 3) & ~size_t(3); }

// A node read back from a block, with its bounds checked against the space
// its parent gives it.
struct NodeView {
    const BYTE* base = nullptr;
    size_t length = 0;
    size_t valueLength = 0;
    bool isText = false;
    std::u16string_view key; // points into the block
    size_t valueOffset = 0;  // from base
    size_t childrenOffset = 0;

    static bool Read(const BYTE* base, size_t space, NodeView& node) {
        if (space < 6)
            return false;
        node.base = base;
        node.length = ReadWord(base);
        node.valueLength = ReadWord(base + 2);
        node.isText = ReadWord(base + 4) == 1;
        // The minimum of 6 also guarantees that a walk over siblings moves forward at each node.
        if (node.length < 6 || node.length > space)
            return false;
        size_t keyEnd = 6;
        while (true) {
            if (keyEnd + 2 > node.length)
                return false;
            if (ReadWord(base + keyEnd) == 0)
                break;
            keyEnd += 2;
        }
        node.key = std::u16string_view(reinterpret_cast<const char16_t*>(base + 6), (keyEnd - 6) / 2);
        node.valueOffset = AlignUp(keyEnd + 2);
        // Text lengths count UTF-16 units and binary ones bytes, so the text's length is doubled
        // before the bounds check.
        size_t valueBytes = node.isText ? node.valueLength * 2 : node.valueLength;
        if (node.valueOffset + valueBytes > node.length)
            return false;
        // A last value may end without padding; rounding up would then pass the node's end. Capped
        // at length, the offset means no children.
        node.childrenOffset = std::min(AlignUp(node.valueOffset + valueBytes), node.length);
        return true;
    }
};

} // namespace

DWORD GetFileVersionInfoSize(LPCTSTR fileName, LPDWORD handle) {
    if (handle)
        *handle = 0;
    const platform::res::VersionResource* version = VersionOf(fileName);
    return version ? static_cast<DWORD>(BuildBlock(*version).size()) : 0;
}

BOOL GetFileVersionInfo(LPCTSTR fileName, DWORD /*handle*/, DWORD len, LPVOID data) {
    const platform::res::VersionResource* version = VersionOf(fileName);
    if (!version)
        return FALSE;
    std::vector<BYTE> block = BuildBlock(*version);
    if (!data || len < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValue(LPCVOID block, LPCTSTR subBlock, LPVOID* buffer, UINT* len) {
    // Cleared before anything is checked, so each later failure leaves a null pointer and 0.
    if (buffer)
        *buffer = nullptr;
    if (len)
        *len = 0;
    if (!block || !subBlock || !buffer || !len)
        return FALSE;
    NodeView node;
    const auto* base = static_cast<const BYTE*>(block);
    // No size is passed in, so the root's own length word serves as the limit. The caller must
    // supply at least that many bytes.
    if (!NodeView::Read(base, ReadWord(base), node))
        return FALSE;
    std::u16string_view path(subBlock);
    while (!path.empty()) {
        size_t start = path.find_first_not_of(u'\\');
        // Runs of backslashes and a trailing one are skipped. The path "\" ends here with the root
        // still current, which yields the fixed information.
        if (start == std::u16string_view::npos)
            break;
        path.remove_prefix(start);
        std::u16string_view key = path.substr(0, path.find(u'\\'));
        path.remove_prefix(key.size());
        bool found = false;
        for (size_t offset = node.childrenOffset; offset < node.length;) {
            NodeView child;
            if (!NodeView::Read(node.base + offset, node.length - offset, child))
                return FALSE;
            if (CString(child.key).CompareNoCase(CString(key)) == 0) {
                // The search goes one level down; the next key is looked for among this child's
                // own children. Of two children with equal keys the first wins.
                node = child;
                found = true;
                break;
            }
            offset = AlignUp(offset + child.length);
        }
        if (!found)
            return FALSE;
    }
    *buffer = const_cast<BYTE*>(node.base + node.valueOffset);
    *len = static_cast<UINT>(node.valueLength);
    return TRUE;
}
