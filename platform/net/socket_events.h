// The sockets selected onto one event, and the events themselves.
//
// A group is an epoll set of its sockets, each registered for exactly what it
// may still record, so that a wait costs no more than the sockets that have
// something to report. A WSAEVENT waits on its group directly (its descriptor
// is the group's epoll set, which also holds its own signal). Any other event
// of the platform gets a group that a background thread watches: it lets the
// sockets record and signals the event, as the device's network stack does.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/handle.h"
#include "platform/net/winsock.h"

namespace platform::net {

class EventGroup {
public:
    explicit EventGroup(std::weak_ptr<KernelObject> signalled = {});
    ~EventGroup();
    EventGroup(const EventGroup&) = delete;
    EventGroup& operator=(const EventGroup&) = delete;

    bool valid() const { return m_epoll >= 0; }
    int fd() const { return m_epoll; }

    // Makes a socket's registration `interest` (0 removes it); `registered`
    // is the socket's record of what is registered.
    void Register(SOCKET id, int fd, std::uint32_t& registered, std::uint32_t interest);
    // Adds a descriptor that signals the group's own event.
    void AddSignal(int fd);
    // Lets the sockets that are ready record their events; TRUE when one
    // recorded something new. The group's event is then signalled.
    bool Harvest();

private:
    int m_epoll;
    std::weak_ptr<KernelObject> m_signalled; // the event to signal, for other events than WSAEVENTs
};

// The group of the event behind a handle; null when the handle is no event.
std::shared_ptr<EventGroup> GroupOfEvent(HANDLE event);

// Creates a WSAEVENT: a manual-reset event whose wait covers its sockets.
HANDLE CreateSocketEvent();

// Stops watching the other events (the last WSACleanup).
void StopWatchingEvents();

} // namespace platform::net
