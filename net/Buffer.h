// CBuffer: the growable byte buffer of connections, HTTP bodies and bencoded
// text, with line reading and gzip and deflate decoding.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CBuffer {
public:
    CBuffer() = default;
    virtual ~CBuffer();
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    // Moving hands the block over and leaves the source empty.
    CBuffer(CBuffer&& other) noexcept;
    CBuffer& operator=(CBuffer&& other) noexcept;

    // The largest block a buffer holds; growth past it fails.
    static constexpr DWORD kMaxCapacity = 0xFFFFFC00;
    // The most that Inflate and Ungzip produce: more is taken for a
    // decompression bomb and fails.
    static constexpr DWORD kMaxInflated = 16u << 20;

    void Clear() { m_nLength = 0; }
    // Appends n bytes. FALSE, with the buffer unchanged, when the result would
    // pass kMaxCapacity or the memory cannot be had.
    BOOL Add(const void* data, size_t n);
    // Drops n bytes from the front; 0 or more than the length does nothing.
    void Remove(size_t n);
    // Makes room for n more bytes behind the length, which stays; the caller
    // writes into the tail and raises m_nLength. FALSE as for Add.
    BOOL EnsureBuffer(size_t n);

    // Appends the bytes of an 8-bit text, without its null; a null text adds
    // nothing.
    BOOL Print(LPCSTR text);
    // Appends a UTF-16 text converted to the code page; a null text adds
    // nothing, an unknown code page gives FALSE.
    BOOL Print(LPCWSTR text, UINT codePage);
    // The bytes before the first LF, read in the code page and cut at their
    // last CR; removed with the LF unless peek is set. FALSE (and an empty
    // line) while no whole line is held.
    BOOL ReadLine(CString& line, BOOL peek = FALSE, UINT codePage = 0);

    // Replaces zlib (or raw deflate) data by what it decompresses to. The hint
    // is the expected size, used as the first room. FALSE, with the contents
    // kept, when the data does not decode.
    BOOL Inflate(DWORD hint = 0);
    // Replaces a gzip member by the data it holds (the trailer is not checked).
    // FALSE, with the contents kept, when the member does not decode.
    BOOL Ungzip();

    BYTE* m_pBuffer = nullptr;
    DWORD m_nLength = 0;
    DWORD m_nBuffer = 0;

private:
    BOOL Reserve(size_t need);
};

// The decompression of zlib (or raw deflate) data into a new block, whose size
// goes to outLength; null when it does not decode or would pass
// CBuffer::kMaxInflated. The hint is the expected size.
std::unique_ptr<BYTE[]> UncompressBlock(const void* source, DWORD sourceLength, DWORD& outLength, DWORD hint);
