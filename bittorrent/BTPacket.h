// CBTPacket: one message of the BitTorrent peer wire protocol, a type byte and
// its payload, framed on the wire by a 32-bit big-endian length. Packets come
// from the pool BTPacketPool and go back to it when their last holder drops them.
#pragma once

#include "net/PacketPool.h"

class CBuffer;

class CBTPacket : public CPacket {
public:
    static constexpr DWORD kProtocol = 6;

    enum : BYTE {
        BT_CHOKE = 0,
        BT_UNCHOKE = 1,
        BT_INTERESTED = 2,
        BT_NOT_INTERESTED = 3,
        BT_HAVE = 4,
        BT_BITFIELD = 5,
        BT_REQUEST = 6,
        BT_PIECE = 7,
        BT_CANCEL = 8,
        BT_EXTENSION_HANDSHAKE = 128, // a bencoded dictionary, only received
        BT_SOURCE_REQUEST = 129,
        BT_SOURCE_RESPONSE = 130,
        BT_KEEPALIVE = 255, // a frame of length 0
    };

    // The largest block a peer may ask for or send ("Torrent.RLIMIT" by
    // default), and so the longest frame taken: a PIECE of such a block. Every
    // other message is shorter, the BITFIELD of the most pieces a torrent may
    // have included.
    static constexpr DWORD kMaxBlock = 131072;
    static constexpr DWORD kMaxFrame = 1 + 8 + kMaxBlock;

    CBTPacket() : CPacket(kProtocol) {}

    // A reset packet of that type from the pool, with one reference.
    static CBTPacket* New(BYTE type);

    // Length (payload + 1), type and payload; a keep-alive is four zero bytes.
    void WriteToBuffer(CBuffer* buffer) const override;
    // Takes the first complete frame off the front of the buffer as a packet
    // (a keep-alive is type BT_KEEPALIVE); null, with nothing taken, while the
    // frame is incomplete. A frame longer than maxFrame throws CPacketException
    // before anything is taken or allocated.
    static CBTPacket* ReadBuffer(CBuffer* buffer, DWORD maxFrame = kMaxFrame);
    // The type as decimal text.
    CString GetTypeText() const override;
    void Release() override;

    // Bytes of the payload left behind the read position.
    DWORD GetRemaining() const { return m_nLength - m_nPosition; }

    BYTE m_nType = BT_KEEPALIVE;

    class CBTPacketPool : public CPacketPool {
    public:
        CBTPacketPool() = default;
        ~CBTPacketPool() override;

    protected:
        CPacket* AllocateBlock(DWORD count, size_t& packetSize) override;
        void FreeBlock(CPacket* block) override;

        friend class CBTPacket;
    };
};

extern CBTPacket::CBTPacketPool BTPacketPool;
