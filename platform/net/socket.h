// One socket of the device's interface: its host descriptor, its state and the
// network events it records for the event it is selected onto.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/eventfd.h"
#include "platform/net/socket_os.h"
#include "platform/net/winsock.h"

namespace platform::net {

class EventGroup;

// The device's error code for an errno value.
int WsaErrorFromErrno(int error);
// A host result (a value, or the negated errno) as a device result (a value,
// or the negated device error code).
int DeviceResult(int hostResult);

class Socket {
public:
    enum class Phase { Fresh, Connecting, Connected, Failed, Listening };

    Socket(SOCKET id, int fd, Phase phase);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    SOCKET id() const { return m_id; }
    int fd() const { return m_fd; }

    // Each returns 0 or a count, or the negated device error code.
    int Bind(const os::Endpoint& local);
    int Listen(int backlog);
    // The accepted descriptor, or an error.
    int Accept(os::Endpoint& peer);
    int Connect(const os::Endpoint& remote);
    int Send(const char* data, int length);
    int Receive(char* buffer, int length, bool peek);
    int Shutdown(int how);
    int SetNonBlocking(bool nonBlocking);
    // SO_ERROR: an error seen by the network events, else the host's pending one.
    int TakeError();

    // Selects the socket onto a group for the events of the mask (0 and no
    // group remove the selection), clearing what was recorded.
    void Select(std::shared_ptr<EventGroup> group, LONG mask);
    std::shared_ptr<EventGroup> group(LONG& mask);
    // Looks at the socket, then hands over and clears what was recorded.
    void TakeEvents(WSANETWORKEVENTS& out);
    // What epoll reported for the socket in `group`; TRUE when this recorded a
    // new network event.
    bool OnReady(const EventGroup* group, std::uint32_t events);
    // closesocket: the socket leaves its event and blocked calls on it return.
    void Close();

private:
    std::uint32_t Interest() const;
    bool Observe(std::uint32_t events);
    bool Record(int bit, int error);
    void Rearm(LONG events);
    void Register(std::uint32_t interest);
    void PromoteIfConnected();
    // Repeats a host call (a result or the negated errno) that would block,
    // waiting between attempts on a blocking socket.
    template <typename Attempt> int UntilDone(short events, Attempt attempt);
    // Waits for the descriptor in a blocking call; 0, or -WSAEINTR when the
    // socket was closed or the thread asked to stop.
    int WaitFor(short events);

    const SOCKET m_id;
    const int m_fd;
    std::mutex m_lock;
    Phase m_phase;
    bool m_bound = false;
    std::atomic<bool> m_nonBlocking = false;
    bool m_closed = false;
    bool m_sendShut = false;
    int m_error = 0;      // a device error seen by the network events, for SO_ERROR
    int m_closeError = 0; // the device error of a reset, for FD_CLOSE
    std::unique_ptr<EventFd> m_wake;

    std::shared_ptr<EventGroup> m_group;
    LONG m_mask = 0;
    LONG m_armed = 0; // events that are recorded at their next occurrence
    LONG m_recorded = 0;
    int m_errors[FD_MAX_EVENTS] = {};
    bool m_closeReported = false;
    std::uint32_t m_registered = 0; // the epoll interest registered with the group
};

// The table of live sockets. Values grow and are never reused.
std::shared_ptr<Socket> NewSocket(int fd, Socket::Phase phase);
std::shared_ptr<Socket> FindSocket(SOCKET s);
std::shared_ptr<Socket> RemoveSocket(SOCKET s);
std::vector<std::shared_ptr<Socket>> RemoveAllSockets();

} // namespace platform::net
