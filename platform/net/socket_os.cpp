/*
 * Wraps the host's socket, option and name lookup calls so that callers see plain integers and
 * endpoints. Most calls pass through one helper that folds errno into the return value, and those
 * that yield an address share a second one that converts it. Addresses and ports stay in network
 * order throughout. Sockets opened or accepted here are non-blocking, so a call that cannot
 * proceed returns a negated errno instead of waiting.
 */
#include "platform/net/socket_os.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::net::os {
namespace {

// Must wrap the host call directly, since another library call in between could overwrite errno.
int Result(int r) { return r < 0 ? -errno : r; }

sockaddr_in ToHost(const Endpoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // No htons here: the endpoint already holds network order, and a second swap would turn port
    // 80 into 20480.
    a.sin_port = e.port;
    a.sin_addr.s_addr = e.address;
    return a;
}

Endpoint FromHost(const sockaddr_in& a) { return Endpoint{a.sin_addr.s_addr, a.sin_port}; }

bool HostOption(Option option, int& level, int& name) {
    switch (option) {
    case Option::ReuseAddress:
        level = SOL_SOCKET, name = SO_REUSEADDR;
        return true;
    case Option::KeepAlive:
        level = SOL_SOCKET, name = SO_KEEPALIVE;
        return true;
    case Option::SendBuffer:
        level = SOL_SOCKET, name = SO_SNDBUF;
        return true;
    case Option::ReceiveBuffer:
        level = SOL_SOCKET, name = SO_RCVBUF;
        return true;
    case Option::NoDelay:
        level = IPPROTO_TCP, name = TCP_NODELAY;
        return true;
    }
    return false;
}

template <typename Call> int AddressCall(Call call, Endpoint& out) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int r = Result(call(reinterpret_cast<sockaddr*>(&a), &len));
    // The caller's endpoint is written only on success, so a failed accept or name query leaves it
    // as it was.
    if (r >= 0)
        out = FromHost(a);
    return r;
}

} // namespace

int OpenStreamSocket() {
    return Result(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
}

void Close(int fd) {
    if (fd >= 0)
        ::close(fd);
}

int Bind(int fd, const Endpoint& local) {
    sockaddr_in a = ToHost(local);
    return Result(::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

int Listen(int fd, int backlog) { return Result(::listen(fd, backlog)); }

int Accept(int fd, Endpoint& peer) {
    return AddressCall(
        [fd](sockaddr* a, socklen_t* len) { return ::accept4(fd, a, len, SOCK_NONBLOCK | SOCK_CLOEXEC); },
        peer);
}

int Connect(int fd, const Endpoint& remote) {
    sockaddr_in a = ToHost(remote);
    return Result(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

int Send(int fd, const char* data, int length, bool outOfBand) {
    // With MSG_NOSIGNAL, sending on a connection the peer has closed returns -EPIPE instead of
    // raising a signal that would by default end the process.
    int flags = MSG_NOSIGNAL | (outOfBand ? MSG_OOB : 0);
    return Result(static_cast<int>(::send(fd, data, static_cast<size_t>(length), flags)));
}

int Receive(int fd, char* buffer, int length, bool peek, bool outOfBand) {
    int flags = (peek ? MSG_PEEK : 0) | (outOfBand ? MSG_OOB : 0);
    return Result(static_cast<int>(::recv(fd, buffer, static_cast<size_t>(length), flags)));
}

int Shutdown(int fd, int how) {
    static const int hows[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
    if (how < 0 || how > 2)
        return -EINVAL;
    return Result(::shutdown(fd, hows[how]));
}

int SetOption(int fd, Option option, int value) {
    int level, name;
    // On false, level and name are still uninitialised, so the return has to come before their
    // use.
    if (!HostOption(option, level, name))
        return -ENOPROTOOPT;
    return Result(::setsockopt(fd, level, name, &value, sizeof value));
}

int GetOption(int fd, Option option, int& value) {
    int level, name;
    if (!HostOption(option, level, name))
        return -ENOPROTOOPT;
    socklen_t len = sizeof value;
    return Result(::getsockopt(fd, level, name, &value, &len));
}

int LocalEndpoint(int fd, Endpoint& local) {
    return AddressCall([fd](sockaddr* a, socklen_t* len) { return ::getsockname(fd, a, len); }, local);
}

int PeerEndpoint(int fd, Endpoint& peer) {
    return AddressCall([fd](sockaddr* a, socklen_t* len) { return ::getpeername(fd, a, len); }, peer);
}

int TakePendingError(int fd) {
    int error = 0;
    socklen_t len = sizeof error;
    // The sign separates two kinds of error: a pending ECONNREFUSED comes back positive, while a
    // failure of the query itself, such as -EBADF, is negative.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) < 0)
        return -errno;
    return error;
}

int BytesReadable(int fd) {
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) < 0)
        return -errno;
    return n;
}

int HostName(char* buffer, std::size_t size) { return Result(::gethostname(buffer, size)); }

int ResolveIPv4(const std::string& name, std::vector<std::uint32_t>& addresses, std::string& canonical) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, the resolver would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    int r = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (r != 0) {
        switch (r) {
        case EAI_NONAME:
        case EAI_NODATA:
        case EAI_ADDRFAMILY:
            return -ENOENT;
        case EAI_AGAIN:
            return -EAGAIN;
        default:
            return -EIO;
        }
    }
    addresses.clear();
    canonical = list->ai_canonname ? list->ai_canonname : name;
    for (addrinfo* a = list; a; a = a->ai_next) {
        auto address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        // Repeated addresses are dropped and the resolver's order is kept, so the first entry
        // remains its preferred one.
        for (auto known : addresses)
            seen = seen || known == address;
        if (!seen)
            addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    return 0;
}

bool ParseIPv4(const char* text, std::uint32_t& address) {
    in_addr a{};
    // With fewer than four parts, the last one fills the remaining bytes: "10.258" has 258 = 1 *
    // 256 + 2 and reads as 10.0.1.2. Null or empty text is rejected, and address is then left
    // untouched.
    if (!text || !*text || ::inet_aton(text, &a) == 0)
        return false;
    address = a.s_addr;
    return true;
}

} // namespace platform::net::os
