// CBENode: one node of a bencoded tree (torrent files, tracker and scrape
// replies, extension messages of the peer wire protocol).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CBuffer;

class CBENode {
public:
    enum Type { beNull = 0, beString = 1, beInt = 2, beList = 3, beDict = 4 };

    // Bounds of one decode: outside input nests no deeper and holds no more
    // values than this.
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxNodes = 1u << 20;

    CBENode() = default;
    virtual ~CBENode() = default;
    CBENode(const CBENode&) = delete;
    CBENode& operator=(const CBENode&) = delete;

    // Decodes the first value of the bytes; null for any malformed input.
    // Bytes after the first value are ignored.
    static std::unique_ptr<CBENode> Decode(const CBuffer& buffer);
    static std::unique_ptr<CBENode> Decode(const BYTE* data, size_t length);

    int GetType() const { return m_nType; }
    bool IsType(int type) const { return m_nType == type; }
    // An integer's value; 0 for other nodes.
    LONGLONG GetInt() const { return m_nType == beInt ? m_nValue : 0; }
    // A string's bytes (followed by a zero byte that is not counted).
    const std::string& GetBytes() const { return m_sValue; }
    // The children of a list or dictionary, in stored order.
    size_t GetCount() const { return m_pChildren.size(); }
    CBENode* GetChild(size_t index) const;
    const std::string& GetKey(size_t index) const;

    // The child of the first entry whose key equals the given bytes; null when
    // there is none or this is no dictionary.
    CBENode* GetNode(LPCSTR key) const;
    CBENode* GetNodeBinary(const void* key, size_t length) const;

    // Appends a null child and returns it. A null node becomes a dictionary
    // when a key is given, else a list; null for a string or integer.
    CBENode* Add(const void* key = nullptr, size_t keyLength = 0);
    CBENode* Add(LPCSTR key);
    void SetString(const void* data, size_t length);
    // Stores the text in the ANSI code page.
    void SetString(LPCTSTR text);
    void SetInt(LONGLONG value);
    void Clear();

    // Appends the bencoded form (nothing for a null node); FALSE when the
    // buffer cannot grow.
    BOOL Encode(CBuffer& buffer) const;
    // The SHA-1 of the encoded form.
    void GetSHA1(BYTE* hash) const;

    // A string's text: its bytes as UTF-8 when they are valid UTF-8 (as the
    // protocol defines its texts), else in the ANSI code page. Empty for any
    // other node.
    CString GetString() const;
    // A string's text in the given code page, strictly, falling back to the
    // code page of torrent texts ("Torrent.TCP", 0 for the device's), then
    // the ANSI page; "#ERROR#" when none reads it.
    CString GetStringInCodePage(UINT codePage) const;
    // The text of a dictionary key, from its ".utf-8" variant (with
    // "Torrent.TEK" set) or through code pages; sets changed when either gave
    // the text.
    CString GetTextOfKey(LPCSTR key, UINT codePage, BOOL& changed) const;

    // Where a decoded node stood in its input, to hash exactly those bytes;
    // FALSE for a node that was built or changed after decoding. A change below
    // a node does not reach its own span.
    BOOL GetRawSpan(size_t& offset, size_t& length) const;

private:
    friend class BEDecoder;
    struct Child {
        std::string key;
        std::unique_ptr<CBENode> node;
    };

    void Forget();

    int m_nType = beNull;
    LONGLONG m_nValue = 0;
    std::string m_sValue;
    std::vector<Child> m_pChildren;
    size_t m_nRawOffset = 0;
    size_t m_nRawLength = 0;
};

// TRUE for a text that is non-empty, holds no "?" and is not "#ERROR#".
BOOL IsGoodText(const CString& text);
