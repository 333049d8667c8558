/*
 * Turns bencoded bytes into a tree of CBENode and such a tree back into bytes. Decoding runs a
 * BEDecoder that calls itself for nested values and notes for each node the span of input it came
 * from; the tree keeps its own copies of strings, not the input. Building goes through Add,
 * SetString and SetInt, which drop the span of the node they change. A caller that needs the hash
 * of a decoded node takes GetRawSpan and the input bytes, while GetSHA1 hashes a new encoding.
 */
#include "bittorrent/BENode.h"

#include <charconv>
#include <cstring>

#include "bittorrent/SHA1.h"
#include "net/Buffer.h"

namespace {

// Carries no detail: Decode turns it into a null result.
struct DecodeError {};

} // namespace

// Decodes one value at a time from a cursor over the input; every malformed
// input throws DecodeError, caught at the entry.
class BEDecoder {
public:
    // Keeps the pointer without copying, so the bytes must outlive the decoder.
    BEDecoder(const BYTE* data, size_t length) : m_data(data), m_length(length) {}

    // Reads the value at the cursor and leaves the cursor just behind it. For "d1:ali5eee" the
    // dictionary reads the key "a", then calls itself for the list at offset 4, which calls itself
    // for the integer; the list gets the span 4, length 5, and the dictionary 0, length 10.
    std::unique_ptr<CBENode> Value(int depth) {
        // The depth bounds the recursion and so the stack; the node count runs over the whole
        // decode. Dictionary keys are not counted as nodes.
        if (depth > CBENode::kMaxDepth || ++m_nodes > CBENode::kMaxNodes)
            throw DecodeError();
        auto node = std::make_unique<CBENode>();
        const size_t start = m_pos;
        const BYTE type = Peek();
        if (type >= '0' && type <= '9') {
            node->m_nType = CBENode::beString;
            node->m_sValue = String();
        } else if (type == 'i') {
            ++m_pos;
            node->m_nType = CBENode::beInt;
            node->m_nValue = Integer();
        } else if (type == 'l' || type == 'd') {
            ++m_pos;
            node->m_nType = type == 'l' ? CBENode::beList : CBENode::beDict;
            // Peek throws at the end of the input, so a list without its "e" ends in DecodeError
            // and not in a read past the data.
            while (Peek() != 'e') {
                CBENode::Child child;
                if (type == 'd') {
                    // Keys must be strings, but their order is not checked and duplicates are
                    // kept; GetNode then finds the first.
                    if (Peek() < '0' || Peek() > '9')
                        throw DecodeError();
                    child.key = String();
                }
                child.node = Value(depth + 1);
                node->m_pChildren.push_back(std::move(child));
            }
            ++m_pos;
        } else {
            throw DecodeError();
        }
        // The shortest value, such as "0:" or "le", takes two bytes, so a length of 0 is free to
        // mean that there is no span.
        node->m_nRawOffset = start;
        node->m_nRawLength = m_pos - start;
        return node;
    }

private:
    BYTE Peek() const {
        if (m_pos >= m_length)
            throw DecodeError();
        return m_data[m_pos];
    }

    // A length of at most ten digits, a ":" and that many bytes.
    std::string String() {
        size_t length = 0;
        int digits = 0;
        for (BYTE c; (c = Peek()) != ':'; ++m_pos) {
            if (c < '0' || c > '9' || ++digits > 10)
                throw DecodeError();
            length = length * 10 + (c - '0');
        }
        ++m_pos;
        // Compared by subtraction, so that a huge length cannot wrap m_pos + length. For "5:abc"
        // the cursor is at 2 and 3 bytes are left, so 5 is refused.
        if (length > m_length - m_pos)
            throw DecodeError();
        std::string bytes(reinterpret_cast<const char*>(m_data + m_pos), length);
        m_pos += length;
        return bytes;
    }

    // An optional "-" and decimal digits up to the "e", at most 39 characters
    // in all, within the range of a signed 64-bit number.
    LONGLONG Integer() {
        const size_t rest = m_length - m_pos;
        // The window of 40 bytes holds the 39 characters and the "e".
        const void* end = std::memchr(m_data + m_pos, 'e', std::min<size_t>(rest, 40));
        if (!end)
            throw DecodeError();
        const char* first = reinterpret_cast<const char*>(m_data + m_pos);
        const char* last = static_cast<const char*>(end);
        // from_chars takes one optional "-" and digits only: no "+", no blanks.
        LONGLONG value = 0;
        const auto [stop, error] = std::from_chars(first, last, value);
        if (first == last || error != std::errc() || stop != last)
            throw DecodeError();
        // Steps over the digits and the "e".
        m_pos += static_cast<size_t>(last - first) + 1;
        return value;
    }

    const BYTE* m_data;
    size_t m_length;
    size_t m_pos = 0;
    size_t m_nodes = 0;
};

std::unique_ptr<CBENode> CBENode::Decode(const CBuffer& buffer) {
    return Decode(buffer.m_pBuffer, buffer.m_nLength);
}

std::unique_ptr<CBENode> CBENode::Decode(const BYTE* data, size_t length) {
    try {
        return BEDecoder(data, length).Value(0);
    } catch (const DecodeError&) {
        return nullptr;
    }
}

CBENode* CBENode::GetChild(size_t index) const {
    return index < m_pChildren.size() ? m_pChildren[index].node.get() : nullptr;
}

// Out of range gives a reference to a static empty string, so the result can be bound in any case.
const std::string& CBENode::GetKey(size_t index) const {
    static const std::string none;
    return index < m_pChildren.size() ? m_pChildren[index].key : none;
}

CBENode* CBENode::GetNode(LPCSTR key) const { return key ? GetNodeBinary(key, std::strlen(key)) : nullptr; }

CBENode* CBENode::GetNodeBinary(const void* key, size_t length) const {
    if (m_nType != beDict)
        return nullptr;
    const std::string_view wanted(static_cast<const char*>(key), length);
    for (const Child& child : m_pChildren)
        if (child.key == wanted)
            return child.node.get();
    return nullptr;
}

void CBENode::Forget() { m_nRawOffset = m_nRawLength = 0; }

// The first Add settles the type. A later key given to a list is dropped, and a dictionary entry
// without one gets an empty key. The returned pointer stays good while siblings are added, since
// the vector moves the owning pointers and not the nodes; it ends with Clear or the parent.
CBENode* CBENode::Add(const void* key, size_t keyLength) {
    if (m_nType == beNull)
        m_nType = keyLength > 0 ? beDict : beList;
    else if (m_nType != beDict && m_nType != beList)
        return nullptr;
    Forget();
    Child child;
    if (m_nType == beDict && keyLength > 0)
        child.key.assign(static_cast<const char*>(key), keyLength);
    child.node = std::make_unique<CBENode>();
    m_pChildren.push_back(std::move(child));
    return m_pChildren.back().node.get();
}

CBENode* CBENode::Add(LPCSTR key) { return Add(key, key ? std::strlen(key) : 0); }

// The data must not point into this node's own string, which Clear empties before the copy.
void CBENode::SetString(const void* data, size_t length) {
    Clear();
    m_nType = beString;
    m_sValue.assign(static_cast<const char*>(data), length);
}

void CBENode::SetInt(LONGLONG value) {
    Clear();
    m_nType = beInt;
    m_nValue = value;
}

void CBENode::Clear() {
    m_nType = beNull;
    m_nValue = 0;
    m_sValue.clear();
    m_pChildren.clear();
    Forget();
}

namespace {

bool AddDecimal(CBuffer& buffer, LONGLONG value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), value);
    return error == std::errc() && buffer.Add(digits, static_cast<size_t>(end - digits));
}

bool AddString(CBuffer& buffer, const std::string& bytes) {
    return AddDecimal(buffer, static_cast<LONGLONG>(bytes.size())) && buffer.Add(":", 1) &&
           buffer.Add(bytes.data(), bytes.size());
}

} // namespace

// Entries go out in stored order, without sorting. After FALSE the buffer may hold part of the
// encoding. A null child adds nothing, so in a dictionary it would leave a key without a value.
BOOL CBENode::Encode(CBuffer& buffer) const {
    switch (m_nType) {
    case beString:
        return AddString(buffer, m_sValue);
    case beInt:
        return buffer.Add("i", 1) && AddDecimal(buffer, m_nValue) && buffer.Add("e", 1);
    case beList:
    case beDict:
        if (!buffer.Add(m_nType == beList ? "l" : "d", 1))
            return FALSE;
        for (const Child& child : m_pChildren) {
            if (m_nType == beDict && !AddString(buffer, child.key))
                return FALSE;
            if (!child.node->Encode(buffer))
                return FALSE;
        }
        return buffer.Add("e", 1);
    default:
        return TRUE;
    }
}

void CBENode::GetSHA1(BYTE* hash) const {
    CBuffer buffer;
    Encode(buffer);
    CSHA1 sha;
    sha.Add(buffer.m_pBuffer, buffer.m_nLength);
    sha.Finish(hash);
}

BOOL CBENode::GetRawSpan(size_t& offset, size_t& length) const {
    if (m_nRawLength == 0)
        return FALSE;
    offset = m_nRawOffset;
    length = m_nRawLength;
    return TRUE;
}
