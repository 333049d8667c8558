// SHA-1 block compression with the processor's SHA extensions.
#include "bittorrent/SHA1.h"

#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define SHA1_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace {

struct Lanes {
    __m128i abcd;
    __m128i e[2];   // alternate between the rounds of one group and the next
    __m128i msg[4]; // the schedule: words 4g .. 4g+3 sit in msg[g % 4]
};

// Four rounds (group G of twenty) and the schedule work that overlaps them.
template <int G> SHA1_TARGET inline void Group(Lanes& s) {
    constexpr int cur = G % 4;
    __m128i& e = s.e[G % 2];
    if constexpr (G == 0)
        e = _mm_add_epi32(e, s.msg[0]);
    else
        e = _mm_sha1nexte_epu32(e, s.msg[cur]);
    s.e[(G + 1) % 2] = s.abcd;
    if constexpr (G >= 3 && G <= 18)
        s.msg[(G + 1) % 4] = _mm_sha1msg2_epu32(s.msg[(G + 1) % 4], s.msg[cur]);
    s.abcd = _mm_sha1rnds4_epu32(s.abcd, e, G / 5);
    if constexpr (G >= 1 && G <= 16)
        s.msg[(G + 3) % 4] = _mm_sha1msg1_epu32(s.msg[(G + 3) % 4], s.msg[cur]);
    if constexpr (G >= 2 && G <= 17)
        s.msg[(G + 2) % 4] = _mm_xor_si128(s.msg[(G + 2) % 4], s.msg[cur]);
}

template <int... G> SHA1_TARGET inline void AllGroups(Lanes& s, std::integer_sequence<int, G...>) {
    (Group<G>(s), ...);
}

} // namespace

namespace sha1 {

SHA1_TARGET void CompressExtensions(std::uint32_t* state, const BYTE* blocks, size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    Lanes s;
    s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdSaved = s.abcd;
        const __m128i eSaved = e0;
        for (int i = 0; i < 4; ++i)
            s.msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                                        byteSwap);
        s.e[0] = e0;
        AllGroups(s, std::make_integer_sequence<int, 20>());
        e0 = _mm_sha1nexte_epu32(s.e[0], eSaved);
        s.abcd = _mm_add_epi32(s.abcd, abcdSaved);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(s.abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

} // namespace sha1

#else

namespace sha1 {

// Never selected where the processor has no SHA extensions.
void CompressExtensions(std::uint32_t* state, const BYTE* blocks, size_t count) {
    CompressPortable(state, blocks, count);
}

} // namespace sha1

#endif
