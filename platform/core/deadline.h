// A point in time after which a wait gives up, from a device time-out in
// milliseconds (INFINITE never passes). Measured on the monotonic clock.
#pragma once

#include <chrono>

#include "platform/core/types.h"

namespace platform {

class Deadline {
public:
    explicit Deadline(DWORD timeoutMs)
        : m_infinite(timeoutMs == INFINITE),
          m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}

    bool infinite() const { return m_infinite; }

    // Whole milliseconds left, rounded up so that a wait never ends early; 0
    // once passed, INFINITE when unbounded.
    DWORD RemainingMs() const {
        if (m_infinite)
            return INFINITE;
        auto left = m_end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return 0;
        return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }

private:
    bool m_infinite;
    std::chrono::steady_clock::time_point m_end;
};

} // namespace platform
