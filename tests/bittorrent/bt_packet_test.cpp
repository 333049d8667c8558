// Peer wire messages: their wire form, and the framing of what a peer sends,
// complete, partial or hostile.
#include <gtest/gtest.h>

#include <string>

#include "bittorrent/BTPacket.h"
#include "net/Buffer.h"

namespace {

std::string WireOf(BYTE type, const std::string& payload) {
    CBTPacket* packet = CBTPacket::New(type);
    packet->Write(payload.data(), static_cast<DWORD>(payload.size()));
    CBuffer buffer;
    packet->WriteToBuffer(&buffer);
    packet->DropReference();
    return std::string(reinterpret_cast<const char*>(buffer.m_pBuffer), buffer.m_nLength);
}

CBuffer BufferOf(const std::string& bytes) {
    CBuffer buffer;
    buffer.Add(bytes.data(), bytes.size());
    return buffer;
}

const std::string kZero4("\0\0\0\0", 4);

TEST(BTPacket, MessagesHaveTheirWireForm) {
    const struct {
        BYTE type;
        std::string payload, wire;
    } cases[] = {
        {CBTPacket::BT_KEEPALIVE, "", kZero4},
        {CBTPacket::BT_CHOKE, "", std::string("\0\0\0\1\0", 5)},
        {CBTPacket::BT_INTERESTED, "", std::string("\0\0\0\1\2", 5)},
        {CBTPacket::BT_HAVE, std::string("\0\0\1\2", 4), std::string("\0\0\0\5\4\0\0\1\2", 9)},
        {CBTPacket::BT_BITFIELD, "\xF0", std::string("\0\0\0\2\5\xF0", 6)},
        {CBTPacket::BT_SOURCE_REQUEST, "", std::string("\0\0\0\1\x81", 5)},
        {CBTPacket::BT_SOURCE_RESPONSE, "de",
         std::string("\0\0\0\3\x82"
                     "de",
                     7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(WireOf(c.type, c.payload), c.wire);
    }
}

TEST(BTPacket, NumbersAreBigEndianBothWays) {
    CBTPacket* packet = CBTPacket::New(CBTPacket::BT_REQUEST);
    packet->WriteLongBE(1);
    packet->WriteLongBE(0x4000);
    packet->WriteLongBE(0x01020304);
    EXPECT_EQ(
        WireOf(CBTPacket::BT_REQUEST, std::string(reinterpret_cast<char*>(packet->m_pBuffer.get()), 12)),
        std::string("\0\0\0\x0D\6\0\0\0\1\0\0\x40\0\1\2\3\4", 17));
    EXPECT_EQ(packet->ReadLongBE(), 1u);
    EXPECT_EQ(packet->ReadLongBE(), 0x4000u);
    EXPECT_EQ(packet->ReadLongBE(), 0x01020304u);
    EXPECT_THROW(packet->ReadLongBE(), CPacketException);
    EXPECT_EQ(packet->GetTypeText(), u"6");
    packet->DropReference();
}

TEST(BTPacket, CompleteFramesAreTakenOneByOneAndPartOnesWait) {
    // A keep-alive, a HAVE, and the first bytes of a PIECE.
    CBuffer buffer =
        BufferOf(kZero4 + std::string("\0\0\0\5\4\0\0\0\7", 9) + std::string("\0\0\0\x0B\7\0", 6));

    CBTPacket* keepAlive = CBTPacket::ReadBuffer(&buffer);
    ASSERT_NE(keepAlive, nullptr);
    EXPECT_EQ(keepAlive->m_nType, CBTPacket::BT_KEEPALIVE);
    EXPECT_EQ(keepAlive->m_nLength, 0u);
    keepAlive->DropReference();

    CBTPacket* have = CBTPacket::ReadBuffer(&buffer);
    ASSERT_NE(have, nullptr);
    EXPECT_EQ(have->m_nType, CBTPacket::BT_HAVE);
    EXPECT_EQ(have->ReadLongBE(), 7u);
    have->DropReference();

    EXPECT_EQ(CBTPacket::ReadBuffer(&buffer), nullptr);
    EXPECT_EQ(buffer.m_nLength, 6u);
    buffer.Add("\0\0\0\0\0\0\0\0\x41", 9);
    CBTPacket* piece = CBTPacket::ReadBuffer(&buffer);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->m_nType, CBTPacket::BT_PIECE);
    EXPECT_EQ(piece->m_nLength, 10u);
    EXPECT_EQ(piece->m_pBuffer[9], 0x41);
    piece->DropReference();
    EXPECT_EQ(buffer.m_nLength, 0u);

    // Fewer than four bytes tell no length yet.
    CBuffer short3 = BufferOf(std::string("\0\0\0", 3));
    EXPECT_EQ(CBTPacket::ReadBuffer(&short3), nullptr);
    EXPECT_EQ(short3.m_nLength, 3u);
}

TEST(BTPacket, AFrameLongerThanAnyMessageIsRefusedBeforeItArrives) {
    const struct {
        std::string header;
        bool refused;
    } cases[] = {
        {std::string("\xFF\xFF\xFF\xFF", 4), true},
        {std::string("\x80\0\0\0\x07", 5), true},
        {std::string("\0\x02\0\x0A\x07", 5), true},  // kMaxFrame + 1
        {std::string("\0\x02\0\x09\x07", 5), false}, // kMaxFrame: waits for its bytes
    };
    for (const auto& c : cases) {
        CBuffer buffer = BufferOf(c.header);
        if (c.refused)
            EXPECT_THROW(CBTPacket::ReadBuffer(&buffer), CPacketException);
        else
            EXPECT_EQ(CBTPacket::ReadBuffer(&buffer), nullptr);
        EXPECT_EQ(buffer.m_nLength, c.header.size()) << "nothing is taken";
    }
    static_assert(CBTPacket::kMaxFrame == 0x2000A - 1);
}

} // namespace
