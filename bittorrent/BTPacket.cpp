/*
 * Turns packets into length-prefixed frames and back, and ties them to their pool. ReadBuffer
 * takes at most one frame per call, so a buffer holding several needs repeated calls until null.
 */
#include "bittorrent/BTPacket.h"

#include "net/Buffer.h"

namespace {

DWORD ReadBigEndian(const BYTE* at) {
    return DWORD(at[0]) << 24 | DWORD(at[1]) << 16 | DWORD(at[2]) << 8 | DWORD(at[3]);
}

void PutBigEndian(BYTE* at, DWORD value) {
    at[0] = static_cast<BYTE>(value >> 24);
    at[1] = static_cast<BYTE>(value >> 16);
    at[2] = static_cast<BYTE>(value >> 8);
    at[3] = static_cast<BYTE>(value);
}

} // namespace

CBTPacket* CBTPacket::New(BYTE type) {
    auto* packet = static_cast<CBTPacket*>(BTPacketPool.New());
    packet->m_nType = type;
    return packet;
}

void CBTPacket::WriteToBuffer(CBuffer* buffer) const {
    BYTE header[5] = {};
    if (m_nType == BT_KEEPALIVE) {
        buffer->Add(header, 4);
        return;
    }
    // The length counts the type byte: a BT_HAVE with 4 payload bytes goes out as 00 00 00 05 04,
    // then the payload.
    PutBigEndian(header, m_nLength + 1);
    header[4] = m_nType;
    buffer->Add(header, sizeof header);
    if (m_nLength)
        buffer->Add(m_pBuffer.get(), m_nLength);
}

CBTPacket* CBTPacket::ReadBuffer(CBuffer* buffer, DWORD maxFrame) {
    if (buffer->m_nLength < 4)
        return nullptr;
    const DWORD length = ReadBigEndian(buffer->m_pBuffer);
    if (length > maxFrame)
        throw CPacketException();
    // The check for 4 bytes above keeps this subtraction from wrapping.
    if (buffer->m_nLength - 4 < length)
        return nullptr;

    CBTPacket* packet = New(BT_KEEPALIVE);
    // A frame of length 0 has no type byte, so the packet keeps BT_KEEPALIVE; length - 1 would
    // wrap.
    if (length) {
        packet->m_nType = buffer->m_pBuffer[4];
        packet->Write(buffer->m_pBuffer + 5, length - 1);
    }
    buffer->Remove(4 + length);
    return packet;
}

CString CBTPacket::GetTypeText() const {
    CString text;
    text.Format(u"%i", static_cast<int>(m_nType));
    return text;
}

void CBTPacket::Release() { BTPacketPool.Delete(this); }

CBTPacket::CBTPacketPool::~CBTPacketPool() { Clear(); }

CPacket* CBTPacket::CBTPacketPool::AllocateBlock(DWORD count, size_t& packetSize) {
    packetSize = sizeof(CBTPacket);
    return new CBTPacket[count];
}

// The cast restores the type used in new[]: delete[] through a base pointer would be undefined.
void CBTPacket::CBTPacketPool::FreeBlock(CPacket* block) { delete[] static_cast<CBTPacket*>(block); }
