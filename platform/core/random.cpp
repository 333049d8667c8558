#include "platform/core/random.h"

namespace {
thread_local platform::DeviceRandom t_generator;
}

// These replace the host C library's rand and srand for the whole process
// (see random.h).
extern "C" int rand() noexcept { return t_generator.Next(); }
extern "C" void srand(unsigned seed) noexcept { t_generator.Seed(seed); }
