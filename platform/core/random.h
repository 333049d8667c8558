// The device's pseudo-random generator. Its C library's rand()/srand() are
// the linear congruential generator below, with one state per thread that
// starts as if seeded with 1, and RAND_MAX 32767.
//
// The program calls rand() and srand() by those names. The platform library
// defines both (random.cpp), and being linked before the host C library, its
// definitions are the ones the process uses: the declarations stay those of
// <cstdlib>, so nothing clashes. This header sets RAND_MAX to the device's
// value. Secure bytes (keys, peer ids, GUIDs) come from secure_random.h.
#pragma once

#include <cstdint>
#include <cstdlib>

#undef RAND_MAX
#define RAND_MAX 32767

namespace platform {

// The device's generator as an object, for code that keeps its own sequence.
class DeviceRandom {
public:
    explicit DeviceRandom(std::uint32_t seed = 1) : m_state(seed) {}

    void Seed(std::uint32_t seed) { m_state = seed; }

    // 0 to RAND_MAX.
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state;
};

} // namespace platform
