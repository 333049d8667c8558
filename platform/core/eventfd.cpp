#include "platform/core/eventfd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

EventFd::EventFd() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventFd::~EventFd() {
    if (m_fd >= 0)
        close(m_fd);
}

void EventFd::Set() {
    std::uint64_t one = 1;
    // Cannot fail: the counter stays far below its limit.
    [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
}

void EventFd::Clear() {
    std::uint64_t value;
    // EAGAIN when it was not set: nothing to clear.
    [[maybe_unused]] ssize_t n = read(m_fd, &value, sizeof value);
}

} // namespace platform
