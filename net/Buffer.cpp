/*
 * Keeps a growable block of bytes that is appended to at the end and consumed from the front. Add
 * and EnsureBuffer obtain room through Reserve, both Print forms append through Add, and ReadLine
 * takes lines off with Remove. The length stays within the capacity and the capacity within
 * kMaxCapacity, which lets the size checks subtract without wrapping.
 */
#include "net/Buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/codepage.h"

namespace {

constexpr size_t kStep = 1024;
// A block past this size grows by half of itself at least, so that a stream of
// appends to a large body costs a logarithmic number of moves.
constexpr size_t kGeometricFrom = 256 * 1024;
// Appends that leave a buffer above kShrinkAbove under kShrinkTo give the
// memory back down to kShrinkTo.
constexpr size_t kShrinkAbove = 512 * 1024;
constexpr size_t kShrinkTo = 256 * 1024;

// 1 and 1024 both give 1024, 1025 gives 2048, and 0 stays 0.
constexpr size_t RoundUpToStep(size_t n) { return (n + kStep - 1) / kStep * kStep; }

} // namespace

CBuffer::~CBuffer() { std::free(m_pBuffer); }

CBuffer::CBuffer(CBuffer&& other) noexcept
    : m_pBuffer(std::exchange(other.m_pBuffer, nullptr)), m_nLength(std::exchange(other.m_nLength, 0)),
      m_nBuffer(std::exchange(other.m_nBuffer, 0)) {}

CBuffer& CBuffer::operator=(CBuffer&& other) noexcept {
    if (this != &other) {
        std::free(m_pBuffer);
        m_pBuffer = std::exchange(other.m_pBuffer, nullptr);
        m_nLength = std::exchange(other.m_nLength, 0);
        m_nBuffer = std::exchange(other.m_nBuffer, 0);
    }
    return *this;
}

// The need is the total capacity, not the extra room. On failure the old block and its contents
// remain valid.
BOOL CBuffer::Reserve(size_t need) {
    if (need <= m_nBuffer)
        return TRUE;
    if (need > kMaxCapacity)
        return FALSE;
    size_t capacity = RoundUpToStep(need);
    // A full block of 262144 bytes asked for one more grows to 393216, not just to the next step
    // of 263168.
    if (m_nBuffer >= kGeometricFrom)
        capacity =
            std::max(capacity, std::min<size_t>(RoundUpToStep(m_nBuffer + m_nBuffer / 2), kMaxCapacity));
    BYTE* block = static_cast<BYTE*>(std::realloc(m_pBuffer, capacity));
    if (!block)
        return FALSE;
    m_pBuffer = block;
    m_nBuffer = static_cast<DWORD>(capacity);
    return TRUE;
}

// The data must not point into this buffer, since realloc may move the block before the copy.
BOOL CBuffer::Add(const void* data, size_t n) {
    if (n > kMaxCapacity - m_nLength)
        return FALSE;
    const size_t need = m_nLength + n;
    if (need > m_nBuffer) {
        if (!Reserve(need))
            return FALSE;
    } else if (m_nBuffer > kShrinkAbove && need < kShrinkTo) {
        // Shrinking a block in place does not fail in practice; if it does,
        // the larger block simply stays.
        if (BYTE* block = static_cast<BYTE*>(std::realloc(m_pBuffer, kShrinkTo))) {
            m_pBuffer = block;
            m_nBuffer = kShrinkTo;
        }
    }
    // With nothing to add, both pointers may be null, and memcpy must not be given those.
    if (n > 0)
        std::memcpy(m_pBuffer + m_nLength, data, n);
    m_nLength += static_cast<DWORD>(n);
    return TRUE;
}

void CBuffer::Remove(size_t n) {
    // Asking for more than is held removes nothing at all.
    if (n == 0 || n > m_nLength)
        return;
    m_nLength -= static_cast<DWORD>(n);
    // The two regions can overlap, hence memmove. The capacity is kept; only Add shrinks it.
    std::memmove(m_pBuffer, m_pBuffer + n, m_nLength);
}

// Here n is room beyond the current length, so it is added to the length for Reserve.
BOOL CBuffer::EnsureBuffer(size_t n) {
    if (n <= m_nBuffer - m_nLength)
        return TRUE;
    if (n > kMaxCapacity - m_nLength)
        return FALSE;
    return Reserve(m_nLength + n);
}

BOOL CBuffer::Print(LPCSTR text) { return text ? Add(text, std::strlen(text)) : TRUE; }

BOOL CBuffer::Print(LPCWSTR text, UINT codePage) {
    if (!text)
        return TRUE;
    const auto encoded = platform::EncodeCodePage(codePage, text, false);
    // Text that cannot be encoded gives FALSE and leaves the buffer unchanged.
    return encoded && Add(encoded->bytes.data(), encoded->bytes.size());
}

BOOL CBuffer::ReadLine(CString& line, BOOL peek, UINT codePage) {
    line.Empty();
    if (m_nLength == 0)
        return FALSE;
    const BYTE* end = static_cast<const BYTE*>(std::memchr(m_pBuffer, '\n', m_nLength));
    // An incomplete line stays in the buffer until more bytes bring its newline.
    if (!end)
        return FALSE;
    const size_t length = static_cast<size_t>(end - m_pBuffer);
    const auto text = platform::DecodeCodePage(
        codePage, std::string_view(reinterpret_cast<const char*>(m_pBuffer), length), false);
    // For "OK\r\nrest" the length is 3, the cut at the carriage return leaves "OK", and removing 4
    // bytes leaves "rest". If decoding fails, the line comes back empty but is still consumed and
    // reported as read.
    if (text) {
        line = CString(*text);
        const int cr = line.ReverseFind(u'\r');
        if (cr >= 0)
            line = line.Left(cr);
    }
    if (!peek)
        Remove(length + 1);
    return TRUE;
}
