/*
 * Gives Winsock behaviour to host sockets: blocking calls that can be woken, a connection phase,
 * and network events that are recorded once and then re-enabled. The descriptor's readiness
 * arrives through OnReady or a poll in TakeEvents; Observe turns it into recorded events, and
 * Interest derives what must still be watched. Calls such as Receive re-arm their event through
 * Rearm. One lock guards the state and is released before any wait, so Close can interrupt it. A
 * table maps socket ids to shared objects. Results are counts or 0, and errors are negated Winsock
 * codes.
 */
#include "platform/net/socket.h"

#include <poll.h>
#include <sys/epoll.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <utility>

#include "platform/core/thread.h"
#include "platform/net/socket_events.h"

namespace platform::net {

static_assert(EPOLLIN == POLLIN && EPOLLOUT == POLLOUT && EPOLLRDHUP == POLLRDHUP && EPOLLERR == POLLERR &&
                  EPOLLHUP == POLLHUP,
              "a socket's interest is used with poll and with epoll");

// Takes a positive errno value. A connect in progress counts as "would block", as Winsock reports
// it, and values without an entry become WSAEINVAL.
int WsaErrorFromErrno(int error) {
    switch (error) {
    case EAGAIN:
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAEBADF;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
        return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ENAMETOOLONG:
        return WSAENAMETOOLONG;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

// Counts pass through and only errors are translated: 12 stays 12, and -ECONNREFUSED becomes
// -WSAECONNREFUSED.
int DeviceResult(int hostResult) { return hostResult >= 0 ? hostResult : -WsaErrorFromErrno(-hostResult); }

namespace {

// These events go quiet once recorded, until the matching call re-arms them. FD_CONNECT and
// FD_CLOSE are not among them, as each is reported once.
constexpr LONG kRearmable = FD_READ | FD_WRITE | FD_ACCEPT;
constexpr LONG kSupported = kRearmable | FD_CONNECT | FD_CLOSE;

} // namespace

Socket::Socket(SOCKET id, int fd, Phase phase) : m_id(id), m_fd(fd), m_phase(phase) {
    // A descriptor that starts in a later phase, such as a connected one, has a local address
    // already, so Bind must refuse it.
    if (phase != Phase::Fresh)
        m_bound = true;
}

// The descriptor closes only here, when the last shared pointer goes. Its number thus cannot be
// reused while another thread's call still works on it.
Socket::~Socket() { os::Close(m_fd); }

int Socket::Bind(const os::Endpoint& local) {
    std::lock_guard guard(m_lock);
    if (m_bound)
        return -WSAEINVAL;
    // A restarted program gets its port back although connections of the last
    // run still linger; two listeners on one port stay impossible.
    os::SetOption(m_fd, os::Option::ReuseAddress, 1);
    int r = DeviceResult(os::Bind(m_fd, local));
    if (r == 0)
        m_bound = true;
    return r;
}

int Socket::Listen(int backlog) {
    std::lock_guard guard(m_lock);
    if (m_phase == Phase::Connecting || m_phase == Phase::Connected)
        return -WSAEISCONN;
    // The host would bind an unbound socket to a random port; the device refuses.
    if (!m_bound)
        return -WSAEINVAL;
    // A backlog of 0 or less becomes 1, and 10000 becomes 4096.
    int r = DeviceResult(os::Listen(m_fd, std::clamp(backlog, 1, 4096)));
    if (r == 0) {
        // The phase must change first, because Interest derives the events to watch from it.
        m_phase = Phase::Listening;
        Register(Interest());
    }
    return r;
}

int Socket::Accept(os::Endpoint& peer) {
    {
        // The lock covers only the check; holding it while waiting would block Close, which has to
        // end the wait.
        std::lock_guard guard(m_lock);
        if (m_phase != Phase::Listening)
            return -WSAEINVAL;
    }
    return UntilDone(POLLIN, [&] {
        int r = os::Accept(m_fd, peer);
        // Re-arming comes after the attempt, so the connection just taken does not count as a new
        // event, while another one still queued does.
        Rearm(FD_ACCEPT);
        return r;
    });
}

int Socket::Connect(const os::Endpoint& remote) {
    {
        std::lock_guard guard(m_lock);
        switch (m_phase) {
        case Phase::Listening:
            return -WSAEINVAL;
        case Phase::Connecting:
            return -WSAEALREADY;
        case Phase::Connected:
            return -WSAEISCONN;
        default:
            break;
        }
        int r = os::Connect(m_fd, remote);
        // "In progress" is not a failure: the connect is under way and its outcome follows later.
        if (r < 0 && r != -EINPROGRESS)
            return DeviceResult(r);
        m_bound = true;
        // Even a connect that completes at once reports FD_CONNECT, so the
        // outcome is always taken from the socket's first writability.
        m_phase = Phase::Connecting;
        Register(Interest());
        if (m_nonBlocking)
            return r == 0 ? 0 : -WSAEWOULDBLOCK;
    }
    // A blocking connect waits for writability without the lock, then reads the outcome from the
    // socket's pending error.
    if (int w = WaitFor(POLLOUT); w < 0)
        return w;
    std::lock_guard guard(m_lock);
    int error = os::TakePendingError(m_fd);
    if (error != 0) {
        m_phase = Phase::Failed;
        return -WsaErrorFromErrno(error < 0 ? -error : error);
    }
    m_phase = Phase::Connected;
    return 0;
}

int Socket::Send(const char* data, int length) {
    PromoteIfConnected();
    int sent = 0;
    // A blocking send goes on until everything is out; a non-blocking one returns after its first
    // success. If the host takes 4096 of 10000 bytes, the first continues at offset 4096 and the
    // second returns 4096.
    for (;;) {
        int r = os::Send(m_fd, data + sent, length - sent, false);
        if (r >= 0) {
            sent += r;
            if (m_nonBlocking || sent >= length)
                return sent;
            continue;
        }
        // Bytes already sent are reported before an error, since the caller must know how far the
        // data got.
        if (r != -EAGAIN) {
            if (sent > 0)
                return sent;
            std::lock_guard guard(m_lock);
            // A broken pipe after the program's own shutdown is WSAESHUTDOWN; otherwise it
            // translates to a connection reset.
            if (r == -EPIPE && m_sendShut)
                return -WSAESHUTDOWN;
            return DeviceResult(r);
        }
        if (m_nonBlocking) {
            // FD_WRITE is re-armed only when the host's buffer was full, so it is reported when
            // there is room again and not after each send.
            Rearm(FD_WRITE);
            return sent > 0 ? sent : -WSAEWOULDBLOCK;
        }
        if (int w = WaitFor(POLLOUT); w < 0)
            return sent > 0 ? sent : w;
    }
}

int Socket::Receive(char* buffer, int length, bool peek) {
    PromoteIfConnected();
    return UntilDone(POLLIN, [&] {
        int r = os::Receive(m_fd, buffer, length, peek, false);
        // Re-arming after the read lets data left in the socket raise FD_READ again. With a reader
        // that takes 100 of 300 bytes, the remaining 200 lead to another event.
        Rearm(FD_READ);
        if (r == -ECONNRESET) {
            std::lock_guard guard(m_lock);
            // Reading takes the error from the host socket, so it is kept here for the FD_CLOSE
            // that follows.
            m_closeError = WSAECONNRESET;
        }
        return r;
    });
}

int Socket::Shutdown(int how) {
    int r = DeviceResult(os::Shutdown(m_fd, how));
    // Closing only the receiving side leaves sending open; both other ways make a later Send
    // report WSAESHUTDOWN.
    if (r == 0 && how != SD_RECEIVE) {
        std::lock_guard guard(m_lock);
        m_sendShut = true;
    }
    return r;
}

int Socket::SetNonBlocking(bool nonBlocking) {
    std::lock_guard guard(m_lock);
    // A socket selected onto an event stays non-blocking.
    if (!nonBlocking && m_group)
        return -WSAEINVAL;
    m_nonBlocking = nonBlocking;
    return 0;
}

int Socket::TakeError() {
    std::lock_guard guard(m_lock);
    // Observe has already taken such an error from the host socket, so the kept copy comes first.
    // It is handed out once and then cleared.
    if (m_error != 0)
        return std::exchange(m_error, 0);
    int error = os::TakePendingError(m_fd);
    return error == 0 ? 0 : WsaErrorFromErrno(error < 0 ? -error : error);
}

void Socket::Select(std::shared_ptr<EventGroup> group, LONG mask) {
    std::lock_guard guard(m_lock);
    // The old group must drop the socket before m_group is replaced, because afterwards nothing
    // leads back to it.
    if (m_group)
        m_group->Register(m_id, m_fd, m_registered, 0);
    // Unsupported bits are dropped. A null group or a mask with nothing left cancels the
    // selection.
    m_mask = group ? mask & kSupported : 0;
    m_group = m_mask ? std::move(group) : nullptr;
    m_recorded = 0;
    std::fill(std::begin(m_errors), std::end(m_errors), 0);
    // Conditions that hold, such as data waiting or a close, are recorded
    // again for the new selection.
    m_closeReported = false;
    m_armed = m_mask & kRearmable;
    // This holds for a cancelled selection too; the caller must switch back with SetNonBlocking,
    // which refuses while a group is set.
    m_nonBlocking = true;
    Register(Interest());
}

std::shared_ptr<EventGroup> Socket::group(LONG& mask) {
    std::lock_guard guard(m_lock);
    mask = m_mask;
    return m_group;
}

void Socket::TakeEvents(WSANETWORKEVENTS& out) {
    std::lock_guard guard(m_lock);
    // A poll without waiting picks up conditions that hold now but have not come through OnReady
    // yet. The interest bits can be used directly because poll and epoll share their values.
    if (std::uint32_t interest = Interest()) {
        pollfd p{m_fd, static_cast<short>(interest), 0};
        if (::poll(&p, 1, 0) > 0)
            Observe(static_cast<std::uint32_t>(p.revents));
    }
    // Events and error codes are handed out together and cleared, so the next call reports only
    // what was recorded since.
    out.lNetworkEvents = m_recorded;
    std::copy(std::begin(m_errors), std::end(m_errors), out.iErrorCode);
    m_recorded = 0;
    std::fill(std::begin(m_errors), std::end(m_errors), 0);
}

bool Socket::OnReady(const EventGroup* group, std::uint32_t events) {
    std::lock_guard guard(m_lock);
    // A notification may still arrive from a group the socket has left or after Close; it must not
    // count for the current selection.
    if (m_group.get() != group || m_closed)
        return false;
    bool recorded = Observe(events);
    // Computed after Observe, which may have changed the phase and disarmed the events it
    // recorded.
    std::uint32_t interest = Interest();
    if (!recorded) {
        // What fired without telling anything new stays off until a call
        // re-enables an event; hang-ups cannot be masked, so such a socket
        // leaves the set for that time.
        if (events & (EPOLLHUP | EPOLLERR))
            interest = 0;
        else
            interest &= ~events;
    }
    Register(interest);
    return recorded;
}

void Socket::Close() {
    std::lock_guard guard(m_lock);
    // Set under the lock before the wake-up, so a waiter that wakes finds it, and a call that is
    // about to wait sees it in WaitFor and returns.
    m_closed = true;
    if (m_group)
        m_group->Register(m_id, m_fd, m_registered, 0);
    m_group.reset();
    if (m_wake)
        m_wake->Set();
}

// What the socket's registration must cover for the events that it may still
// record.
std::uint32_t Socket::Interest() const {
    if (!m_group || m_closed)
        return 0;
    switch (m_phase) {
    case Phase::Connecting:
        return EPOLLOUT; // the outcome of the connect, whatever the mask
    case Phase::Connected: {
        std::uint32_t interest = 0;
        if (m_armed & FD_READ)
            interest |= EPOLLIN;
        if (m_armed & FD_WRITE)
            interest |= EPOLLOUT;
        // The peer's close is watched until it has been reported, since a hang-up lasts and would
        // otherwise keep firing.
        if ((m_mask & FD_CLOSE) && !m_closeReported)
            interest |= EPOLLRDHUP;
        return interest;
    }
    case Phase::Listening:
        return (m_armed & FD_ACCEPT) ? std::uint32_t{EPOLLIN} : 0;
    default:
        return 0;
    }
}

// Records what the readiness `events` means for the socket. Called with the
// lock held.
bool Socket::Observe(std::uint32_t events) {
    // The result tells OnReady whether anything new was recorded; a phase change alone does not
    // count.
    bool recorded = false;
    if (m_phase == Phase::Connecting) {
        if (!(events & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
            return false;
        // Taking the error also clears it in the host socket, so a failure is stored in m_error
        // for TakeError.
        int error = os::TakePendingError(m_fd);
        if (error != 0) {
            m_phase = Phase::Failed;
            m_error = WsaErrorFromErrno(error < 0 ? -error : error);
            // The failure is recorded as an event only if FD_CONNECT was selected, but the phase
            // changes in either case.
            return (m_mask & FD_CONNECT) && Record(FD_CONNECT_BIT, m_error);
        }
        m_phase = Phase::Connected;
        if (m_mask & FD_CONNECT)
            recorded = Record(FD_CONNECT_BIT, 0);
        // The connected socket's own conditions follow: FD_WRITE at once.
    }
    if (m_phase == Phase::Connected) {
        bool hangUp = events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR);
        if (events & EPOLLERR) {
            int error = os::TakePendingError(m_fd);
            if (error > 0)
                m_closeError = m_error = WsaErrorFromErrno(error);
        }
        // A closed connection is readable too, so the byte count is needed to tell waiting data
        // from a mere end of stream.
        int waiting = (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) ? os::BytesReadable(m_fd) : 0;
        if (waiting > 0 && (m_armed & FD_READ))
            recorded |= Record(FD_READ_BIT, 0);
        // An orderly close is reported once the data before it has been read.
        bool dataFirst = waiting > 0 && m_closeError == 0 && (m_mask & FD_READ);
        // With 100 bytes waiting and the peer gone, FD_READ is recorded and FD_CLOSE held back
        // until the data is read. A close with an error, or a selection without FD_READ, does not
        // wait for that.
        if (hangUp && (m_mask & FD_CLOSE) && !m_closeReported && !dataFirst) {
            m_closeReported = true;
            recorded |= Record(FD_CLOSE_BIT, m_closeError);
        }
        // A failed or hung-up socket also polls as writable, but sending on it would not work, so
        // no FD_WRITE is recorded.
        if ((events & EPOLLOUT) && !(events & (EPOLLERR | EPOLLHUP)) && (m_armed & FD_WRITE))
            recorded |= Record(FD_WRITE_BIT, 0);
    } else if (m_phase == Phase::Listening) {
        if ((events & EPOLLIN) && (m_armed & FD_ACCEPT))
            recorded |= Record(FD_ACCEPT_BIT, 0);
    }
    return recorded;
}

// Disarms the event so that it is not recorded again before Rearm. It always returns true, which
// lets Observe fold the call into its own result.
bool Socket::Record(int bit, int error) {
    m_recorded |= 1 << bit;
    m_errors[bit] = error;
    m_armed &= ~(1 << bit);
    return true;
}

// The call that re-enables an event was made: the event is recorded again at
// its next occurrence.
void Socket::Rearm(LONG events) {
    std::lock_guard guard(m_lock);
    // Events outside the selection cannot be armed, so without a selection this has no effect.
    m_armed |= events & m_mask & kRearmable;
    std::uint32_t interest = Interest();
    // Registers again only when an event to watch is missing from the registration; one that is
    // merely wider than needed stays.
    if (interest & ~m_registered)
        Register(interest);
}

void Socket::Register(std::uint32_t interest) {
    if (m_group)
        m_group->Register(m_id, m_fd, m_registered, interest);
}

// A connect that completed is taken into account before the socket is used, so
// that FD_CONNECT comes before what the connection then does.
void Socket::PromoteIfConnected() {
    std::lock_guard guard(m_lock);
    if (m_phase != Phase::Connecting)
        return;
    pollfd p{m_fd, POLLOUT, 0};
    // The poll does not wait: a connect still under way leaves the phase unchanged, and the
    // following host call reports its own result.
    if (::poll(&p, 1, 0) > 0)
        Observe(static_cast<std::uint32_t>(p.revents));
}

template <typename Attempt> int Socket::UntilDone(short events, Attempt attempt) {
    // The attempt comes first, and is repeated after each wait, because another thread may take
    // the data or connection between the wake-up and the next try.
    for (;;) {
        int r = attempt();
        if (r != -EAGAIN)
            return DeviceResult(r);
        if (m_nonBlocking)
            return -WSAEWOULDBLOCK;
        if (int w = WaitFor(events); w < 0)
            return w;
    }
}

int Socket::WaitFor(short events) {
    int wake;
    {
        std::lock_guard guard(m_lock);
        if (m_closed)
            return -WSAEINTR;
        // Created under the lock on the first wait, so Close either finds the event and sets it,
        // or has already set m_closed.
        if (!m_wake)
            m_wake = std::make_unique<EventFd>();
        wake = m_wake->fd();
    }
    // Waits for the socket and the wake-up event together; any outcome but readiness, or a set
    // wake-up event, ends the call as interrupted.
    pollfd fds[] = {{m_fd, events, 0}, {wake, POLLIN, 0}};
    if (platform::WaitForDescriptors(fds, INFINITE) != WaitOutcome::Ready || fds[1].revents)
        return -WSAEINTR;
    std::lock_guard guard(m_lock);
    // Close may have run after the socket became ready, so the flag is checked once more before
    // the caller goes on.
    return m_closed ? -WSAEINTR : 0;
}

namespace {

struct SocketTable {
    std::mutex lock;
    std::unordered_map<SOCKET, std::shared_ptr<Socket>> sockets;
    // Ids count up from here independently of host descriptors, so a closed socket's id is not
    // given out again at once, as a descriptor number could be.
    SOCKET next = 0x100;
};

SocketTable& Table() {
    // Never deleted, so threads that still run during process exit do not meet a destroyed table.
    static SocketTable* table = new SocketTable; // lives until the process ends
    return *table;
}

} // namespace

std::shared_ptr<Socket> NewSocket(int fd, Socket::Phase phase) {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    auto socket = std::make_shared<Socket>(t.next++, fd, phase);
    t.sockets.emplace(socket->id(), socket);
    return socket;
}

// The returned pointer shares ownership, so the socket stays valid for the call even if another
// thread removes it meanwhile.
std::shared_ptr<Socket> FindSocket(SOCKET s) {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.sockets.find(s);
    return it == t.sockets.end() ? nullptr : it->second;
}

// Removal only ends lookups. It does not call Close, so the caller has to do so to wake threads
// waiting on the socket.
std::shared_ptr<Socket> RemoveSocket(SOCKET s) {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.sockets.find(s);
    if (it == t.sockets.end())
        return nullptr;
    auto socket = std::move(it->second);
    t.sockets.erase(it);
    return socket;
}

// Hands all sockets over in one step under the table lock, so the caller can close them without
// holding it.
std::vector<std::shared_ptr<Socket>> RemoveAllSockets() {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    std::vector<std::shared_ptr<Socket>> all;
    for (auto& [id, socket] : t.sockets)
        all.push_back(std::move(socket));
    t.sockets.clear();
    return all;
}

} // namespace platform::net
