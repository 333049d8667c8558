// CPacketPool: packets allocated in blocks of 256 and never freed one by one,
// so that building and dropping messages costs no heap traffic. A concrete pool
// allocates and frees the blocks of its own packet class, and calls Clear in
// its destructor.
#pragma once

#include <cstddef>
#include <vector>

#include "net/Packet.h"
#include "platform/core/sync.h"

class CPacketPool {
public:
    static constexpr DWORD kBlockSize = 256;

    CPacketPool() = default;
    virtual ~CPacketPool() = default;
    CPacketPool(const CPacketPool&) = delete;
    CPacketPool& operator=(const CPacketPool&) = delete;

    // Puts a packet whose last reference was dropped back on the free list.
    void Delete(CPacket* packet);
    // Frees every block, the last first. Every packet must be back by then.
    void Clear();

    DWORD GetFreeCount() const;
    size_t GetBlockCount() const;

protected:
    // Allocates an array of `count` packets and reports the address of the first
    // and the size of one.
    virtual CPacket* AllocateBlock(DWORD count, size_t& packetSize) = 0;
    virtual void FreeBlock(CPacket* block) = 0;

    // A reset packet with one reference; the concrete pool's accessor casts it
    // to its own class.
    CPacket* New();

private:
    void NewPool();

    CPacket* m_pFree = nullptr;
    DWORD m_nFree = 0;
    mutable CCriticalSection m_pSection;
    std::vector<CPacket*> m_pBlocks;
};
