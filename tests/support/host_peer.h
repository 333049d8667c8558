// The far end of a loopback connection, on the host's own sockets (kept apart
// from the device's socket interface under test).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace testnet {

class HostPeer {
public:
    explicit HostPeer(int fd = -1) : m_fd(fd) {}
    HostPeer(HostPeer&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    HostPeer& operator=(HostPeer&& other) noexcept;
    ~HostPeer();

    // A blocking connection to 127.0.0.1:port.
    static HostPeer ConnectTo(std::uint16_t port);

    void Send(std::string_view data);
    // Up to `size` bytes, waiting for the first; empty at the end.
    std::string Receive(std::size_t size);
    // Reads until the other side closes.
    std::string ReceiveAll();
    // Reads into `data` until the other side closes (true), or until it has
    // been silent and open for the whole patience (false).
    bool ReceiveUntilClosed(std::string& data, std::chrono::milliseconds patience);
    // Whether the other side has closed, looking only at what is here now;
    // bytes that wait are read into `data`.
    bool ClosedNow(std::string& data);
    void ShutdownSend();
    // Closes with a reset instead of an orderly close.
    void Reset();
    void Close();

private:
    int m_fd;
};

class HostListener {
public:
    HostListener(); // 127.0.0.1, a free port
    ~HostListener();
    HostListener(const HostListener&) = delete;
    HostListener& operator=(const HostListener&) = delete;

    std::uint16_t port() const { return m_port; }
    // A port that no socket on this host uses at the moment of the call.
    static std::uint16_t FreePort();
    HostPeer Accept();

private:
    int m_fd;
    std::uint16_t m_port;
};

} // namespace testnet
