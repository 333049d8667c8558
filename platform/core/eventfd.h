// An eventfd used as a level: it polls readable from Set until Clear. The
// waitable objects of the core keep their own state and call Set and Clear only
// when that state changes, so the counter never exceeds one.
#pragma once

namespace platform {

class EventFd {
public:
    EventFd(); // non-blocking, closed on exec; fd() is -1 when none could be made
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void Set();
    void Clear();

private:
    int m_fd;
};

} // namespace platform
