#include "tests/support/host_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testnet {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int Check(int r, const char* what) {
    if (r < 0)
        throw std::runtime_error(what);
    return r;
}

} // namespace

HostPeer& HostPeer::operator=(HostPeer&& other) noexcept {
    // Without this test, assigning a peer to itself would close the descriptor it should keep.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

HostPeer::~HostPeer() { Close(); }

HostPeer HostPeer::ConnectTo(std::uint16_t port) {
    int fd = Check(::socket(AF_INET, SOCK_STREAM, 0), "socket");
    sockaddr_in a = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        ::close(fd);
        throw std::runtime_error("connect");
    }
    return HostPeer(fd);
}

void HostPeer::Send(std::string_view data) {
    while (!data.empty()) {
        // send may take only part of the data, so the loop offers the rest again. MSG_NOSIGNAL
        // turns a write to a closed connection into an exception here instead of a SIGPIPE that
        // would end the test process.
        ssize_t n = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
        Check(static_cast<int>(n), "send");
        data.remove_prefix(static_cast<size_t>(n));
    }
}

std::string HostPeer::Receive(std::size_t size) {
    std::string data(size, '\0');
    ssize_t n = ::recv(m_fd, data.data(), size, 0);
    data.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return data;
}

std::string HostPeer::ReceiveAll() {
    std::string all;
    for (std::string part = Receive(65536); !part.empty(); part = Receive(65536))
        all += part;
    return all;
}

bool HostPeer::ReceiveUntilClosed(std::string& data, std::chrono::milliseconds patience) {
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(patience.count())) <= 0)
            return false;
        char chunk[65536];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return true;
        data.append(chunk, static_cast<size_t>(n));
    }
}

bool HostPeer::ClosedNow(std::string& data) { return ReceiveUntilClosed(data, std::chrono::milliseconds(0)); }

void HostPeer::ShutdownSend() { ::shutdown(m_fd, SHUT_WR); }

void HostPeer::Reset() {
    // Lingering switched on with a timeout of zero makes close drop unsent data and send a reset.
    linger l{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
}

void HostPeer::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

HostListener::HostListener() : m_fd(Check(::socket(AF_INET, SOCK_STREAM, 0), "socket")) {
    sockaddr_in a = Loopback(0);
    Check(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), "bind");
    Check(::listen(m_fd, 512), "listen");
    socklen_t len = sizeof a;
    Check(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len), "getsockname");
    m_port = ntohs(a.sin_port);
}

HostListener::~HostListener() { ::close(m_fd); }

std::uint16_t HostListener::FreePort() {
    int fd = Check(::socket(AF_INET, SOCK_STREAM, 0), "socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

HostPeer HostListener::Accept() { return HostPeer(Check(::accept(m_fd, nullptr, nullptr), "accept")); }

} // namespace testnet
