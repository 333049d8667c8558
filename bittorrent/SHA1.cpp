/*
 * Computes SHA-1 digests of data that arrives in pieces of any length. Add compresses whole
 * 64-byte blocks as they come and keeps the remainder in the object's buffer; Finish pads a copy
 * of that remainder and writes the digest. Both send their blocks through one function pointer
 * shared by the whole process, which is set on first use from the processor's features and can be
 * replaced by SelectEngine. The byte count ties the steps together: modulo 64 it tells how full
 * the buffer is, and times 8 it is the length that ends the padding.
 */
#include "bittorrent/SHA1.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

using CompressFn = void (*)(std::uint32_t*, const BYTE*, size_t);

bool ProcessorHasShaExtensions() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    // Kept in variables now because the second CPUID call overwrites ecx. The SHA bit alone is not
    // enough: SSSE3 and SSE4.1 must be reported as well.
    const bool ssse3 = ecx & (1u << 9);
    const bool sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
#else
    return false;
#endif
}

// A static inside a function is set up on the first call, once even with several threads, so a
// hasher used during another file's static initialisation still finds an engine. It is atomic
// because SelectEngine may replace it while other threads hash.
std::atomic<CompressFn>& ActiveCompress() {
    static std::atomic<CompressFn> active{CSHA1::HasExtensions() ? sha1::CompressExtensions
                                                                 : sha1::CompressPortable};
    return active;
}

// n must be 1 to 31, as a shift by 32 is undefined for n = 0; the callers pass 1, 5 and 30.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Built byte by byte, so the input needs no alignment and the host's byte order does not matter.
// The casts keep the shift by 24 out of signed int.
inline std::uint32_t LoadBigEndian(const BYTE* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

inline void StoreBigEndian(BYTE* p, std::uint32_t v) {
    p[0] = BYTE(v >> 24);
    p[1] = BYTE(v >> 16);
    p[2] = BYTE(v >> 8);
    p[3] = BYTE(v);
}

// The round functions and constants of the four rounds.
struct Choose {
    static constexpr std::uint32_t k = 0x5A827999;
    // Picks bit by bit: where b is 1 the result is c, where b is 0 it is d.
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return d ^ (b & (c ^ d)); }
};
struct Parity1 {
    static constexpr std::uint32_t k = 0x6ED9EBA1;
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
};
struct Majority {
    static constexpr std::uint32_t k = 0x8F1BBCDC;
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        // Each result bit is the value that at least two of the inputs have: for 1, 0, 1 it is 0 |
        // (1 & 1) = 1.
        return (b & c) | (d & (b | c));
    }
};
struct Parity3 {
    static constexpr std::uint32_t k = 0xCA62C1D6;
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
};

// One step: the new first word lands in e, and b is rotated.
template <typename Round>
inline void Step(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
                 std::uint32_t w) {
    // The sum wraps modulo 2^32, as SHA-1 requires. It must come before the rotation below,
    // because the round function needs the old b.
    e += Rotl(a, 5) + Round::f(b, c, d) + Round::k + w;
    b = Rotl(b, 30);
}

// The twenty steps of one round, five per pass with the roles of the words
// rotated in place of moving the values, so that they all stay in registers.
template <typename Round, typename Word>
inline void TwentySteps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                        std::uint32_t& e, int first, Word& word) {
    // Each step's e holds the newest word and so takes the place of a in the next call. After five
    // steps every name is back in its first role, which lets the loop repeat unchanged.
    for (int i = first; i < first + 20; i += 5) {
        Step<Round>(a, b, c, d, e, word(i));
        Step<Round>(e, a, b, c, d, word(i + 1));
        Step<Round>(d, e, a, b, c, word(i + 2));
        Step<Round>(c, d, e, a, b, word(i + 3));
        Step<Round>(b, c, d, e, a, word(i + 4));
    }
}

} // namespace

namespace sha1 {

void CompressPortable(std::uint32_t* state, const BYTE* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        // The schedule is expanded as the steps need it, in a ring of 16
        // words: a separate loop is vectorised into overlapping stores and
        // loads that stall the processor.
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBigEndian(blocks + 4 * i);
        // Must be called once for each i in rising order, since from 16 on each call overwrites
        // the oldest slot. For i = 16 it mixes slots 13, 8, 2 and 0, then puts the new word in
        // slot 0, whose old value no later step needs.
        auto word = [&w](int i) -> std::uint32_t {
            if (i < 16)
                return w[i];
            const std::uint32_t v = Rotl(w[(i - 3) & 15] ^ w[(i - 8) & 15] ^ w[(i - 14) & 15] ^ w[i & 15], 1);
            w[i & 15] = v;
            return v;
        };

        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        TwentySteps<Choose>(a, b, c, d, e, 0, word);
        TwentySteps<Parity1>(a, b, c, d, e, 20, word);
        TwentySteps<Majority>(a, b, c, d, e, 40, word);
        TwentySteps<Parity3>(a, b, c, d, e, 60, word);

        // The state from before the block is added back in, and the sum is the starting state of
        // the next block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

} // namespace sha1

CSHA1::CSHA1() { Reset(); }

// The buffer needs no clearing: with a count of 0 none of its bytes are read before Add writes
// them.
void CSHA1::Reset() {
    m_nHash[0] = 0x67452301;
    m_nHash[1] = 0xEFCDAB89;
    m_nHash[2] = 0x98BADCFE;
    m_nHash[3] = 0x10325476;
    m_nHash[4] = 0xC3D2E1F0;
    m_nCount = 0;
}

void CSHA1::Transform(const BYTE* blocks, size_t count) {
    // Relaxed order is enough, because the pointer leads only to code and no other data is
    // published with it.
    ActiveCompress().load(std::memory_order_relaxed)(m_nHash, blocks, count);
}

void CSHA1::Add(const void* data, DWORD length) {
    const BYTE* in = static_cast<const BYTE*>(data);
    // Taken before the count grows, as it is the fill level left by earlier calls.
    size_t used = static_cast<size_t>(m_nCount % 64);
    m_nCount += length;

    if (used > 0) {
        const size_t take = std::min<size_t>(64 - used, length);
        std::memcpy(m_pBuffer + used, in, take);
        in += take;
        length -= static_cast<DWORD>(take);
        // A block that is still not full waits for the next call. With 60 bytes held and 10 added,
        // 4 complete the block, it is compressed, and the other 6 go on to the code below.
        if (used + take < 64)
            return;
        Transform(m_pBuffer, 1);
    }
    // Whole blocks straight from the caller's bytes, without a copy.
    if (length >= 64) {
        // With an empty buffer, 200 bytes are compressed as 3 blocks (192 bytes) and the last 8
        // are kept.
        Transform(in, length / 64);
        in += length & ~DWORD(63);
        length &= 63;
    }
    // The buffer is empty whenever this is reached, so the rest is stored from its start.
    if (length > 0)
        std::memcpy(m_pBuffer, in, length);
}

void CSHA1::Finish(BYTE* digest) const {
    std::uint32_t state[5];
    // Works on a copy of the state, so more data can be added after a digest was taken.
    std::memcpy(state, m_nHash, sizeof(state));

    // The tail: the unfinished block, 0x80, zeros up to 56 modulo 64 (a second
    // block when fewer than 8 bytes remain), then the length in bits.
    BYTE tail[128] = {};
    const size_t used = static_cast<size_t>(m_nCount % 64);
    std::memcpy(tail, m_pBuffer, used);
    tail[used] = 0x80;
    // With 55 bytes left, 0x80 fills byte 55 and the length takes bytes 56 to 63 of one block.
    // With 56 left there is no room for it, so it goes to bytes 120 to 127 of a second block.
    const size_t blocks = used < 56 ? 1 : 2;
    const std::uint64_t bits = m_nCount * 8;
    StoreBigEndian(tail + blocks * 64 - 8, static_cast<std::uint32_t>(bits >> 32));
    StoreBigEndian(tail + blocks * 64 - 4, static_cast<std::uint32_t>(bits));
    ActiveCompress().load(std::memory_order_relaxed)(state, tail, blocks);

    for (int i = 0; i < 5; ++i)
        StoreBigEndian(digest + 4 * i, state[i]);
}

bool CSHA1::HasExtensions() {
    // The processor is asked once and the answer kept for later calls.
    static const bool has = ProcessorHasShaExtensions();
    return has;
}

CSHA1::Engine CSHA1::CurrentEngine() {
    return ActiveCompress().load() == sha1::CompressExtensions ? Engine::Extensions : Engine::Portable;
}

// The change reaches hashers already in use, from their next compressed block on. The extensions
// are refused where they are missing because running them there would stop the program with an
// illegal instruction.
bool CSHA1::SelectEngine(Engine engine) {
    if (engine == Engine::Extensions && !HasExtensions())
        return false;
    ActiveCompress().store(engine == Engine::Extensions ? sha1::CompressExtensions : sha1::CompressPortable);
    return true;
}
