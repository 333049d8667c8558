// Decodes any bytes as bencode; a decoded tree must encode and decode again to
// the same encoding.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bittorrent/BENode.h"
#include "net/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::unique_ptr<CBENode> root = CBENode::Decode(data, size);
    if (!root)
        return 0;
    size_t offset = 0, length = 0;
    if (!root->GetRawSpan(offset, length) || offset != 0 || length > size)
        std::abort();

    CBuffer first;
    root->Encode(first);
    const std::unique_ptr<CBENode> again = CBENode::Decode(first);
    if (!again)
        std::abort();
    CBuffer second;
    again->Encode(second);
    if (first.m_nLength != second.m_nLength ||
        (first.m_nLength && std::memcmp(first.m_pBuffer, second.m_pBuffer, first.m_nLength) != 0))
        std::abort();
    root->GetNode("info");
    return 0;
}
