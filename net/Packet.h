// CPacket: the base of every protocol message the program builds or reads. A
// packet holds its bytes and a read position; it is reference-counted and comes
// from a pool (PacketPool.h), to which it returns when its last holder drops it.
#pragma once

#include <memory>

#include "platform/core/cstring.h"
#include "platform/core/exception.h"
#include "platform/core/types.h"

class CBuffer;

// Reading past the end of a packet. The message decoders catch it and treat
// the message as malformed.
class CPacketException : public CException {};

class CPacket {
public:
    explicit CPacket(DWORD protocol);
    virtual ~CPacket();
    CPacket(const CPacket&) = delete;
    CPacket& operator=(const CPacket&) = delete;

    // Empties the packet for its next use; the block and its capacity stay.
    virtual void Reset();
    // Appends the packet in its wire form.
    virtual void WriteToBuffer(CBuffer* buffer) const = 0;
    // The bytes from the read position up to a zero byte, the end or `maximum`
    // bytes, whichever comes first, read in the ANSI code page. Every byte looked
    // at is consumed, the zero byte too.
    virtual CString ReadString(DWORD maximum = 0xFFFFFFFF);
    // Appends the text in the ANSI code page, with its terminating zero byte
    // when `null` is set.
    virtual void WriteString(LPCTSTR text, BOOL null = TRUE);
    // The bytes the text takes in the ANSI code page, without a zero byte.
    virtual int GetStringLength(LPCTSTR text) const;
    virtual CString GetTypeText() const { return CString(); }
    // The SHA-1 of the first n bytes, or of all of them when n is all ones.
    // FALSE when n is more than the length.
    virtual BOOL GetHash(BYTE* digest, DWORD n = 0xFFFFFFFF) const;
    // Gives the packet back to its pool.
    virtual void Release() = 0;

    // Holders share a packet through its reference count; the holder that drops
    // the last reference gives it back to its pool.
    void AddReference() { ++m_nReference; }
    void DropReference() {
        if (--m_nReference == 0)
            Release();
    }

    // Appends bytes. The block grows by n, or by 128 for small writes.
    void Write(const void* data, DWORD n);
    void EnsureRoom(DWORD n);
    void WriteByte(BYTE value);
    // Four bytes, in network order while m_bBigEndian is set.
    void WriteLongBE(DWORD value);
    // Throws CPacketException, leaving the read position, when fewer than four
    // bytes remain.
    DWORD ReadLongBE();

    DWORD m_nProtocol;
    CPacket* m_pNext = nullptr; // the next free packet while in the pool
    LONG m_nReference = 0;
    std::unique_ptr<BYTE[]> m_pBuffer;
    DWORD m_nBuffer = 0; // capacity of m_pBuffer
    DWORD m_nLength = 0;
    DWORD m_nPosition = 0; // the read position
    BOOL m_bBigEndian = TRUE;
};
