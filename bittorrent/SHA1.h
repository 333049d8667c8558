// SHA-1 digests and the texts that carry them.
//
// A hash is a plain array of 20 bytes; the all-zero hash stands for "none".
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CSHA1 {
public:
    CSHA1();
    virtual ~CSHA1() = default;

    void Reset();
    void Add(const void* data, DWORD length);
    // Writes the digest of everything added since the last Reset. The hasher
    // itself is left as it was, so a second Finish gives the same digest.
    void Finish(BYTE* digest) const;

    // How blocks are compressed: the processor's SHA extensions where it has
    // them, the portable code otherwise. Process-wide; the benchmarks and the
    // tests switch it to measure and check each engine.
    enum class Engine { Portable, Extensions };
    static bool HasExtensions();
    static Engine CurrentEngine();
    // FALSE (and no change) when the processor lacks the engine.
    static bool SelectEngine(Engine engine);

private:
    void Transform(const BYTE* blocks, size_t count);

    std::uint32_t m_nHash[5];
    std::uint64_t m_nCount;
    BYTE m_pBuffer[64];
};

namespace sha1 {
// The compression function over whole 64-byte blocks, one per engine.
void CompressPortable(std::uint32_t* state, const BYTE* blocks, size_t count);
void CompressExtensions(std::uint32_t* state, const BYTE* blocks, size_t count);
} // namespace sha1

// 40 upper-case hexadecimal digits, prefixed "urn:sha1:" when urn is set.
CString HashToHex(const BYTE* hash, BOOL urn = FALSE);
// 32 characters of the RFC 4648 base32 alphabet without padding, prefixed
// "urn:sha1:" when urn is set.
CString HashToBase32(const BYTE* hash, BOOL urn = FALSE);
// Reads the first 32 characters of text as base32; FALSE for a missing or short
// text, a character outside the alphabet, or the all-zero hash. The output is
// written only on success.
BOOL HashFromBase32(LPCTSTR text, BYTE* hash);
// Reads "urn:sha1:", "sha1:", "urn:bitprint:" or "bitprint:" followed by a
// base32 SHA-1 (of a bitprint, only its SHA-1 part is read).
BOOL HashFromUrn(LPCTSTR text, BYTE* hash);
BOOL IsNullHash(const BYTE* hash);
