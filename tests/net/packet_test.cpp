// Packets and their pools: block growth of the pool, reference counts, the
// packet's own block growth, and reading and writing numbers and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bittorrent/SHA1.h"
#include "net/Buffer.h"
#include "net/Packet.h"
#include "net/PacketPool.h"

namespace {

// Declared ahead because the pool's New returns this type, while the packet's Release needs the
// pool object that is defined before it.
class CTestPacket;

class CTestPool : public CPacketPool {
public:
    // The blocks have to be given back here. Once the base destructor runs, the FreeBlock override
    // of this class can no longer be reached through a virtual call.
    ~CTestPool() override { Clear(); }
    CTestPacket* New();
    // Counts the calls of AllocateBlock, so a test can tell reuse from a new allocation.
    int m_nAllocated = 0;

protected:
    CPacket* AllocateBlock(DWORD count, size_t& packetSize) override;
    void FreeBlock(CPacket* block) override;
};

// Shared by the tests that use PacketOf or drop references, so its free count depends on what ran
// before. Tests compare it with an earlier reading and not with a fixed number.
CTestPool TestPool;

class CTestPacket : public CPacket {
public:
    CTestPacket() : CPacket(6) {}
    void WriteToBuffer(CBuffer* buffer) const override { buffer->Add(m_pBuffer.get(), m_nLength); }
    // A packet whose last reference is dropped goes to TestPool, whichever pool it came from.
    // Packets of another pool must be handed back with that pool's Delete, and packets on the
    // stack must not be dropped at all.
    void Release() override { TestPool.Delete(this); }
};

CTestPacket* CTestPool::New() { return static_cast<CTestPacket*>(CPacketPool::New()); }

CPacket* CTestPool::AllocateBlock(DWORD count, size_t& packetSize) {
    ++m_nAllocated;
    // The base class sees the block only as a CPacket pointer. The real size of one element tells
    // it how far apart the packets lie.
    packetSize = sizeof(CTestPacket);
    return new CTestPacket[count];
}

// The array was created as CTestPacket, so it has to be deleted as that type: delete[] through a
// base pointer is undefined behaviour.
void CTestPool::FreeBlock(CPacket* block) { delete[] static_cast<CTestPacket*>(block); }

// A packet holding the bytes, from the pool.
CTestPacket* PacketOf(const std::string& bytes) {
    // The packet comes with one reference, which passes to the caller, who has to drop it.
    CTestPacket* packet = TestPool.New();
    packet->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    return packet;
}

// Takes the bytes from the start of the block, whatever the read position is.
std::string BytesOf(const CPacket& packet) {
    return std::string(reinterpret_cast<const char*>(packet.m_pBuffer.get()), packet.m_nLength);
}

TEST(PacketPool, GrowsInBlocksOf256AndTakesPacketsBack) {
    CTestPool pool;
    std::vector<CTestPacket*> taken;
    // The first request allocates a block of 256 and takes one packet from it, which leaves 255
    // free.
    taken.push_back(pool.New());
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 255u);

    while (taken.size() < 256)
        taken.push_back(pool.New());
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    // Compares every pair, so a wrong element size that made packets overlap or repeat at the same
    // address would show.
    for (size_t i = 0; i < taken.size(); ++i) {
        for (size_t j = i + 1; j < taken.size(); ++j)
            ASSERT_NE(taken[i], taken[j]);
    }

    // The 257th packet finds the free list empty and brings a second block of 256, of which 255
    // stay free.
    taken.push_back(pool.New());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetFreeCount(), 255u);
    EXPECT_EQ(pool.m_nAllocated, 2);

    for (CTestPacket* packet : taken)
        pool.Delete(packet);
    EXPECT_EQ(pool.GetFreeCount(), 512u);
    // Taking them all again allocates nothing more.
    for (int i = 0; i < 512; ++i)
        pool.New();
    EXPECT_EQ(pool.m_nAllocated, 2);

    // All 512 packets are taken at this point. Clear frees their blocks regardless, so the
    // pointers in taken must not be used after it.
    pool.Clear();
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST(PacketPool, TheLastReferenceGivesThePacketBackForReuse) {
    CTestPacket* packet = TestPool.New();
    EXPECT_EQ(packet->m_nReference, 1);
    const DWORD free = TestPool.GetFreeCount();

    // The packet is made dirty on purpose, with the byte order flag changed, ten bytes written and
    // four read, so that the checks on its reuse see a real reset.
    packet->m_bBigEndian = FALSE;
    packet->Write("0123456789", 10);
    packet->ReadLongBE();
    // The count goes from 1 to 2 and back to 1, so nothing is returned yet. Only the second drop
    // brings it to 0.
    packet->AddReference();
    packet->DropReference();
    EXPECT_EQ(TestPool.GetFreeCount(), free);
    packet->DropReference();
    EXPECT_EQ(TestPool.GetFreeCount(), free + 1);

    // The free list gives the same packet back first, empty but with its block.
    CTestPacket* again = TestPool.New();
    EXPECT_EQ(again, packet);
    EXPECT_EQ(again->m_nReference, 1);
    EXPECT_EQ(again->m_nBuffer, 128u);
    EXPECT_EQ(again->m_nLength, 0u);
    EXPECT_EQ(again->m_nPosition, 0u);
    EXPECT_TRUE(again->m_bBigEndian);
    EXPECT_EQ(again->m_nProtocol, 6u);
    again->DropReference();
}

TEST(Packet, BlockGrowsByTheWriteOrBy128) {
    struct Case {
        std::vector<DWORD> writes;
        DWORD capacity;
    };
    // A full block grows by 128 or by the length of the write, whichever is larger, and not just
    // by the shortage. After 100 bytes the capacity is 128: another 100 makes it 256, another 300
    // makes it 428, and another 28 fits exactly without growth.
    const Case cases[] = {
        {{10}, 128},       {{200}, 200},     {{128}, 128},      {{129}, 129},
        {{100, 100}, 256}, {{100, 28}, 128}, {{100, 300}, 428},
    };
    for (const Case& c : cases) {
        CTestPacket packet;
        std::string written;
        for (DWORD n : c.writes) {
            // The letter depends on how much was written before, so the second write differs from
            // the first: after 100 bytes it is w, not a. Bytes lost or moved by the growth would
            // show.
            const std::string bytes(n, static_cast<char>('a' + written.size() % 26));
            packet.Write(bytes.data(), n);
            written += bytes;
        }
        EXPECT_EQ(packet.m_nBuffer, c.capacity) << c.writes.size() << " writes, first " << c.writes[0];
        EXPECT_EQ(BytesOf(packet), written);
    }
}

TEST(Packet, LongsFollowTheByteOrderFlagAndReadsStopAtTheEnd) {
    CTestPacket packet;
    packet.WriteLongBE(0x01020304);
    // The flag applies to each call, not to the packet as a whole, so the same number lands a
    // second time with its bytes reversed.
    packet.m_bBigEndian = FALSE;
    packet.WriteLongBE(0x01020304);
    packet.WriteByte(0xAA);
    EXPECT_EQ(BytesOf(packet), std::string("\x01\x02\x03\x04\x04\x03\x02\x01\xAA", 9));

    packet.m_bBigEndian = TRUE;
    EXPECT_EQ(packet.ReadLongBE(), 0x01020304u);
    // The second number was stored in the other order, 04 03 02 01, so reading it as big-endian
    // gives 0x04030201.
    EXPECT_EQ(packet.ReadLongBE(), 0x04030201u);
    packet.WriteByte(0xBB);
    packet.WriteByte(0xCC);
    // Three bytes left.
    EXPECT_THROW(packet.ReadLongBE(), CPacketException);
    // The failed read consumed nothing: the position still stands after the two numbers of four
    // bytes.
    EXPECT_EQ(packet.m_nPosition, 8u);
}

TEST(Packet, ReadStringStopsAtZeroEndOrMaximum) {
    struct Case {
        std::string bytes;
        DWORD skip;
        DWORD maximum;
        std::u16string text;
        DWORD position;
    };
    // A zero ends the text and is consumed but not returned, so xy leaves position 3. It also
    // counts towards the maximum: ab and its zero fit in 3. Texts with zeros are built with their
    // length, since a plain literal would end at the first zero.
    const Case cases[] = {
        {std::string("xy\0z", 4), 0, 0xFFFFFFFF, u"xy", 3}, {std::string("xy\0z", 4), 3, 0xFFFFFFFF, u"z", 4},
        {std::string("xy\0z", 4), 4, 0xFFFFFFFF, u"", 4},   {"abcdef", 0, 3, u"abc", 3},
        {std::string("ab\0", 3), 0, 3, u"ab", 3},           {std::string("\0abc", 4), 0, 10, u"", 1},
        {"caf\xE9", 0, 0xFFFFFFFF, u"caf\u00E9", 4}, // the ANSI code page
    };
    for (const Case& c : cases) {
        CTestPacket* packet = PacketOf(c.bytes);
        packet->m_nPosition = c.skip;
        EXPECT_EQ(packet->ReadString(c.maximum).str(), c.text) << c.bytes;
        EXPECT_EQ(packet->m_nPosition, c.position) << c.bytes;
        packet->DropReference();
    }
}

TEST(Packet, WriteStringInTheAnsiCodePage) {
    const std::u16string longText(300, u'\u00E9');
    struct Case {
        std::u16string text;
        BOOL null;
        std::string bytes;
    };
    // Each accented letter takes one byte in this code page. The long text needs 301 bytes with
    // its zero, more than a first block of 128.
    const Case cases[] = {
        {u"peer", TRUE, std::string("peer\0", 5)},
        {u"peer", FALSE, "peer"},
        {u"", TRUE, std::string("\0", 1)},
        {u"", FALSE, ""},
        {u"caf\u00E9", FALSE, "caf\xE9"},
        {longText, TRUE, std::string(300, '\xE9') + std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        CTestPacket packet;
        packet.WriteString(c.text.c_str(), c.null);
        EXPECT_EQ(BytesOf(packet), c.bytes) << c.bytes.size() << " bytes";
        // GetStringLength leaves out the closing zero, so one byte is taken off where the zero was
        // written.
        EXPECT_EQ(packet.GetStringLength(c.text.c_str()),
                  static_cast<int>(c.null ? c.bytes.size() - 1 : c.bytes.size()));
    }
}

TEST(Packet, HashOfTheFirstBytesOrOfAll) {
    auto sha1 = [](const std::string& bytes) {
        CSHA1 hasher;
        hasher.Add(bytes.data(), static_cast<DWORD>(bytes.size()));
        BYTE digest[20];
        hasher.Finish(digest);
        return HashToHex(digest);
    };
    BYTE digest[20];
    CTestPacket empty;
    ASSERT_TRUE(empty.GetHash(digest));
    // The well-known SHA-1 of no data, written out so that this check does not lean on CSHA1 as
    // the ones below do. It also covers a packet that never had anything written to it.
    EXPECT_EQ(HashToHex(digest), u"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");

    CTestPacket packet;
    packet.Write("abcdef", 6);
    ASSERT_TRUE(packet.GetHash(digest, 3));
    EXPECT_EQ(HashToHex(digest), sha1("abc"));
    ASSERT_TRUE(packet.GetHash(digest, 6));
    EXPECT_EQ(HashToHex(digest), sha1("abcdef"));
    // Asking for more bytes than the packet holds is refused; the hash is not cut down to the six
    // that are there.
    EXPECT_FALSE(packet.GetHash(digest, 7));
}

} // namespace
