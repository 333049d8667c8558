/*
 * Holds a message as one growing block: writes append at m_nLength, reads advance m_nPosition, and
 * neither moves the other. The writers here go through Write, which gets its space from
 * EnsureRoom; growing replaces the block, so a pointer into it is good only until the next write.
 * Reset zeroes the counts but keeps the block, which spares a reused packet the allocation.
 */
#include "net/Packet.h"

#include <cstring>
#include <new>
#include <string>

#include "bittorrent/SHA1.h"
#include "platform/core/codepage.h"

namespace {

// Small writes grow the block by this much, so that a message built byte by
// byte costs few moves.
constexpr DWORD kGrowStep = 128;

} // namespace

CPacket::CPacket(DWORD protocol) : m_nProtocol(protocol) {}

CPacket::~CPacket() = default;

void CPacket::Reset() {
    m_nLength = 0;
    m_nPosition = 0;
    m_pNext = nullptr;
    m_bBigEndian = TRUE;
}

void CPacket::EnsureRoom(DWORD n) {
    // The subtraction relies on m_nLength never passing m_nBuffer. With 128 bytes of capacity and
    // 120 used, a write of 20 finds 8 free and grows the block to 256; a write of 500 grows it to
    // 628.
    if (n <= m_nBuffer - m_nLength)
        return;
    const DWORD growth = n > kGrowStep ? n : kGrowStep;
    // Without this test the sum could wrap to a small capacity, and the copy would run past the
    // block.
    if (growth > 0xFFFFFFFF - m_nBuffer)
        throw std::bad_alloc();
    const DWORD capacity = m_nBuffer + growth;
    auto block = std::make_unique_for_overwrite<BYTE[]>(capacity);
    if (m_nLength)
        std::memcpy(block.get(), m_pBuffer.get(), m_nLength);
    m_pBuffer = std::move(block);
    m_nBuffer = capacity;
}

void CPacket::Write(const void* data, DWORD n) {
    if (!n)
        return;
    EnsureRoom(n);
    std::memcpy(m_pBuffer.get() + m_nLength, data, n);
    m_nLength += n;
}

void CPacket::WriteByte(BYTE value) { Write(&value, 1); }

void CPacket::WriteLongBE(DWORD value) {
    // With the flag set, 258 goes out as the bytes 0, 0, 1, 2.
    if (m_bBigEndian)
        value = __builtin_bswap32(value);
    Write(&value, sizeof value);
}

DWORD CPacket::ReadLongBE() {
    DWORD value;
    if (m_nLength - m_nPosition < sizeof value)
        throw CPacketException();
    std::memcpy(&value, m_pBuffer.get() + m_nPosition, sizeof value);
    m_nPosition += sizeof value;
    return m_bBigEndian ? __builtin_bswap32(value) : value;
}

CString CPacket::ReadString(DWORD maximum) {
    const DWORD start = m_nPosition;
    DWORD end = start;
    BOOL zero = FALSE;
    // For the bytes "ab", zero, "c" the loop stops with end three past start: the text is "ab" and
    // the next read begins at "c".
    while (end - start < maximum && end < m_nLength) {
        if (m_pBuffer[end++] == 0) {
            zero = TRUE;
            break;
        }
    }
    m_nPosition = end;
    const DWORD textLength = end - start - (zero ? 1 : 0);
    if (!textLength)
        return CString();
    return platform::FromAnsi(
        std::string_view(reinterpret_cast<const char*>(m_pBuffer.get() + start), textLength));
}

void CPacket::WriteString(LPCTSTR text, BOOL null) {
    // Short texts are converted on the stack; the size asked for counts the
    // terminating zero byte.
    char small[kGrowStep];
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, small, sizeof small, nullptr, nullptr);
    std::string large;
    const char* bytes = small;
    // No size means that the text did not fit the stack buffer or cannot be converted; asking for
    // the size alone tells the two apart.
    if (size <= 0) {
        size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        if (size <= 0)
            return;
        large.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_ACP, 0, text, -1, large.data(), size, nullptr, nullptr);
        bytes = large.data();
    }
    Write(bytes, static_cast<DWORD>(null ? size : size - 1));
}

int CPacket::GetStringLength(LPCTSTR text) const {
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    return size > 0 ? size - 1 : 0;
}

BOOL CPacket::GetHash(BYTE* digest, DWORD n) const {
    if (n == 0xFFFFFFFF)
        n = m_nLength;
    else if (n > m_nLength)
        return FALSE;
    CSHA1 sha1;
    sha1.Add(m_pBuffer.get(), n);
    sha1.Finish(digest);
    return TRUE;
}
