/*
 * Hands out packets from a free list linked through m_pNext, and adds a whole block when the list
 * is empty. New and Delete move packets off and onto the list under m_pSection, while Clear frees
 * the blocks themselves.
 */
#include "net/PacketPool.h"

#include <cstdint>

void CPacketPool::NewPool() {
    size_t packetSize = 0;
    CPacket* block = AllocateBlock(kBlockSize, packetSize);
    m_pBlocks.push_back(block);
    // The packets go on in address order, so the block's last ends at the head.
    auto* at = reinterpret_cast<std::uint8_t*>(block);
    for (DWORD i = 0; i < kBlockSize; ++i, at += packetSize) {
        // Stepping by the reported size in bytes matters because the block holds a derived class,
        // whose objects may be larger than CPacket.
        auto* packet = reinterpret_cast<CPacket*>(at);
        packet->m_pNext = m_pFree;
        m_pFree = packet;
        ++m_nFree;
    }
}

CPacket* CPacketPool::New() {
    CPacket* packet;
    {
        CSingleLock lock(&m_pSection, TRUE);
        if (!m_nFree)
            NewPool();
        packet = m_pFree;
        m_pFree = packet->m_pNext;
        --m_nFree;
    }
    // Needs no lock, as the packet is off the list and this caller's alone. Reset also clears the
    // old list link.
    packet->Reset();
    packet->AddReference();
    return packet;
}

void CPacketPool::Delete(CPacket* packet) {
    CSingleLock lock(&m_pSection, TRUE);
    packet->m_pNext = m_pFree;
    m_pFree = packet;
    ++m_nFree;
}

void CPacketPool::Clear() {
    CSingleLock lock(&m_pSection, TRUE);
    for (auto it = m_pBlocks.rbegin(); it != m_pBlocks.rend(); ++it)
        FreeBlock(*it);
    m_pBlocks.clear();
    m_pFree = nullptr;
    m_nFree = 0;
}

DWORD CPacketPool::GetFreeCount() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_nFree;
}

size_t CPacketPool::GetBlockCount() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_pBlocks.size();
}
