// gzip and deflate decoding of CBuffer contents, through zlib.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "net/Buffer.h"

namespace {

constexpr int kZlibWindow = 15;
constexpr int kRawWindow = -15;

// A zlib stream starts with a header whose method is deflate and whose two
// bytes, read big-endian, are a multiple of 31; anything else is taken for raw
// deflate, which some servers send for "deflate".
int WindowBitsFor(const BYTE* data, size_t length) {
    if (length >= 2 && (data[0] & 0x0F) == 8 && (data[0] >> 4) <= 7 && ((data[0] << 8) | data[1]) % 31 == 0)
        return kZlibWindow;
    return kRawWindow;
}

// Inflates one stream into the tail of out, growing it as needed up to
// CBuffer::kMaxInflated. Bytes after the end of the stream are ignored.
bool InflateStream(const BYTE* input, size_t length, int windowBits, size_t firstRoom, CBuffer& out) {
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(input);
    zs.avail_in = static_cast<uInt>(length);

    size_t room = std::clamp<size_t>(firstRoom, 1, CBuffer::kMaxInflated);
    bool done = false, failed = false;
    while (!done && !failed) {
        if (out.m_nBuffer == out.m_nLength) {
            if (out.m_nLength >= CBuffer::kMaxInflated || !out.EnsureBuffer(room)) {
                failed = true;
                break;
            }
            room = std::min<size_t>(room * 2, CBuffer::kMaxInflated - out.m_nLength);
        }
        const size_t free = std::min<size_t>(out.m_nBuffer, CBuffer::kMaxInflated) - out.m_nLength;
        zs.next_out = out.m_pBuffer + out.m_nLength;
        zs.avail_out = static_cast<uInt>(free);
        const int result = inflate(&zs, Z_NO_FLUSH);
        out.m_nLength += static_cast<DWORD>(free - zs.avail_out);
        if (result == Z_STREAM_END)
            done = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            failed = true; // corrupt data
        else if (zs.avail_out > 0)
            failed = true; // the input ended inside the stream
        else if (out.m_nLength >= CBuffer::kMaxInflated)
            failed = true; // a decompression bomb
    }
    inflateEnd(&zs);
    return done;
}

// The first room: the hint, or six times the input, the usual ratio of text.
size_t FirstRoom(size_t length, DWORD hint) { return hint ? hint : std::max<size_t>(length * 6, 1); }

} // namespace

std::unique_ptr<BYTE[]> UncompressBlock(const void* source, DWORD sourceLength, DWORD& outLength,
                                        DWORD hint) {
    const BYTE* input = static_cast<const BYTE*>(source);
    CBuffer out;
    if (!InflateStream(input, sourceLength, WindowBitsFor(input, sourceLength), FirstRoom(sourceLength, hint),
                       out))
        return nullptr;
    auto block = std::make_unique<BYTE[]>(out.m_nLength);
    std::memcpy(block.get(), out.m_pBuffer, out.m_nLength);
    outLength = out.m_nLength;
    return block;
}

BOOL CBuffer::Inflate(DWORD hint) {
    CBuffer out;
    if (!InflateStream(m_pBuffer, m_nLength, WindowBitsFor(m_pBuffer, m_nLength), FirstRoom(m_nLength, hint),
                       out))
        return FALSE;
    *this = std::move(out);
    return TRUE;
}

BOOL CBuffer::Ungzip() {
    enum : BYTE { FHCRC = 0x02, FEXTRA = 0x04, FNAME = 0x08, FCOMMENT = 0x10 };
    const BYTE* data = m_pBuffer;
    const size_t length = m_nLength;
    if (length < 10 || data[0] != 0x1F || data[1] != 0x8B || data[2] != 8)
        return FALSE;
    const BYTE flags = data[3];
    size_t pos = 10;

    if (flags & FEXTRA) {
        if (length - pos < 2)
            return FALSE;
        const size_t extra = data[pos] | (data[pos + 1] << 8);
        if (length - pos < extra + 2)
            return FALSE;
        pos += extra + 2;
    }
    // The name and the comment end at a zero byte each.
    for (BYTE field : {FNAME, FCOMMENT}) {
        if (!(flags & field))
            continue;
        const void* end = std::memchr(data + pos, 0, length - pos);
        if (!end)
            return FALSE;
        pos = static_cast<const BYTE*>(end) - data + 1;
    }
    if (flags & FHCRC) {
        if (length - pos < 2)
            return FALSE;
        pos += 2;
    }
    // The 8-byte trailer (CRC-32 and size) is left unread.
    if (length - pos <= 8)
        return FALSE;

    const size_t compressed = length - pos - 8;
    CBuffer out;
    if (!InflateStream(data + pos, compressed, kRawWindow, FirstRoom(compressed, 0), out))
        return FALSE;
    *this = std::move(out);
    return TRUE;
}
