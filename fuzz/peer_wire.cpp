// Frames any bytes as a peer's peer wire messages: a frame taken is exactly
// its announced length, writes back as it came (a message of type 255 is read
// as a keep-alive), nothing is taken past the input, and an extension payload
// decodes, or not, within its bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bittorrent/BENode.h"
#include "bittorrent/BTPacket.h"
#include "net/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    CBuffer input;
    input.Add(data, size);
    size_t offset = 0;
    for (;;) {
        const DWORD before = input.m_nLength;
        CBTPacket* packet = nullptr;
        try {
            packet = CBTPacket::ReadBuffer(&input);
        } catch (const CPacketException&) {
            return 0;
        }
        if (!packet)
            break;
        const size_t taken = before - input.m_nLength;
        const std::uint8_t* frame = data + offset;
        const size_t announced =
            size_t(frame[0]) << 24 | size_t(frame[1]) << 16 | size_t(frame[2]) << 8 | frame[3];
        if (taken != 4 + announced || announced > CBTPacket::kMaxFrame)
            std::abort();
        if (packet->m_nType != CBTPacket::BT_KEEPALIVE) {
            CBuffer wire;
            packet->WriteToBuffer(&wire);
            if (wire.m_nLength != taken || std::memcmp(wire.m_pBuffer, frame, taken) != 0)
                std::abort();
        }
        offset += taken;
        if (packet->m_nType == CBTPacket::BT_EXTENSION_HANDSHAKE ||
            packet->m_nType == CBTPacket::BT_SOURCE_RESPONSE)
            CBENode::Decode(packet->m_pBuffer.get(), packet->m_nLength);
        try {
            for (;;)
                packet->ReadLongBE();
        } catch (const CPacketException&) {
        }
        packet->DropReference();
    }
    if (offset + input.m_nLength != size)
        std::abort();
    return 0;
}
