/*
 * Plays one end of a BitTorrent connection over blocking IPv4 loopback sockets. Free functions
 * build the handshake and length-prefixed messages as byte strings, which Send writes unchanged,
 * so a test can also send malformed ones. Reads wait in poll before each recv, and calls that read
 * in several steps fix one deadline at the start and pass on only the time left.
 */
#include "tests/bittorrent/wire_peer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bttest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait forever".
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Also true when the other side has hung up or the socket failed, which the caller's recv then
// reports. With the deadline past it still polls once, so bytes already queued are read.
bool WaitReadable(int fd, Clock::time_point deadline) {
    pollfd entry = {fd, POLLIN, 0};
    return ::poll(&entry, 1, MillisecondsLeft(deadline)) > 0;
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

std::string BigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string Handshake(const std::string& infoHash, const std::string& peerId) {
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \x13 escape. 0x13 is 19, the length of the protocol name.
    return std::string("\x13"
                       "BitTorrent protocol") +
           std::string(8, '\0') + infoHash + peerId;
}

std::string Message(int type, const std::string& payload) {
    // The length counts the type byte too: a 4-byte payload gives length 5 and 9 bytes in all.
    return BigEndian(static_cast<std::uint32_t>(payload.size() + 1)) + static_cast<char>(type) + payload;
}

WirePeer::~WirePeer() { Close(); }

void WirePeer::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second Close, or the destructor after it, do nothing.
    m_fd = -1;
}

WirePeer WirePeer::ConnectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return WirePeer();
    }
    return WirePeer(fd);
}

void WirePeer::Send(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end
        // the test process.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

std::string WirePeer::Receive(std::size_t size, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::string bytes;
    while (bytes.size() < size && WaitReadable(m_fd, deadline)) {
        char chunk[65536];
        // Never asks for more than is still missing, so the start of the next message stays in the
        // socket.
        const ssize_t n = ::recv(m_fd, chunk, std::min(sizeof chunk, size - bytes.size()), 0);
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
}

bool WirePeer::ReceiveMessage(int& type, std::string& payload, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    const std::string length = Receive(4, ms);
    if (length.size() < 4)
        return false;
    // Through uint8_t first, since a signed char of 0x80 or more would set all the higher bits.
    const std::uint32_t n = std::uint32_t(std::uint8_t(length[0])) << 24 |
                            std::uint32_t(std::uint8_t(length[1])) << 16 |
                            std::uint32_t(std::uint8_t(length[2])) << 8 | std::uint8_t(length[3]);
    if (n == 0) {
        type = -1;
        payload.clear();
        return true;
    }
    const std::string body = Receive(n, MillisecondsLeft(deadline));
    if (body.size() < n)
        return false;
    type = std::uint8_t(body[0]);
    payload = body.substr(1);
    return true;
}

bool WirePeer::WaitForMessage(int type, std::string& payload, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Skipped messages overwrite payload as well, so after false it may hold one of theirs.
    for (int got = 0; ReceiveMessage(got, payload, MillisecondsLeft(deadline));)
        if (got == type)
            return true;
    return false;
}

bool WirePeer::WaitClosed(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (WaitReadable(m_fd, deadline)) {
        char chunk[4096];
        // A reset connection counts as closed, like an orderly end.
        if (::recv(m_fd, chunk, sizeof chunk, 0) <= 0)
            return true;
    }
    return false;
}

WireListener::WireListener() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address = Loopback(0);
    ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(m_fd, 8);
    // Port 0 let the system choose, so the real port is read back from the bound socket.
    socklen_t length = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

WireListener::~WireListener() { ::close(m_fd); }

WirePeer WireListener::Accept(int ms) {
    if (!WaitReadable(m_fd, Clock::now() + std::chrono::milliseconds(ms)))
        return WirePeer();
    return WirePeer(::accept(m_fd, nullptr, nullptr));
}

} // namespace bttest
