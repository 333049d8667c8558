// A BitTorrent peer played by a test, on the host's own sockets: it sends raw
// bytes or messages and reads what our side sends, each read bounded in time.
#pragma once

#include <cstdint>
#include <string>

namespace bttest {

// The 68-byte handshake for an info hash and a peer id (20 bytes each).
std::string Handshake(const std::string& infoHash, const std::string& peerId);
// One framed message: length, type, payload.
std::string Message(int type, const std::string& payload = "");
std::string BigEndian(std::uint32_t value);

class WirePeer {
public:
    explicit WirePeer(int fd = -1) : m_fd(fd) {}
    WirePeer(WirePeer&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    ~WirePeer();
    WirePeer(const WirePeer&) = delete;
    WirePeer& operator=(const WirePeer&) = delete;

    static WirePeer ConnectTo(std::uint16_t port);

    void Send(const std::string& bytes);
    // Exactly size bytes; fewer when the other side closes or ms pass first.
    std::string Receive(std::size_t size, int ms = 10000);
    // The next message's type and payload (type -1 for a keep-alive); false
    // when none came whole within ms.
    bool ReceiveMessage(int& type, std::string& payload, int ms = 10000);
    // The next message of that type, skipping others; false when none came.
    bool WaitForMessage(int type, std::string& payload, int ms = 10000);
    // True once the other side has closed, within ms; bytes before the close
    // are skipped.
    bool WaitClosed(int ms = 10000);
    void Close();

private:
    int m_fd;
};

class WireListener {
public:
    WireListener(); // 127.0.0.1, a free port
    ~WireListener();
    WireListener(const WireListener&) = delete;
    WireListener& operator=(const WireListener&) = delete;

    std::uint16_t port() const { return m_port; }
    // The next connection, or an unconnected peer after ms.
    WirePeer Accept(int ms = 10000);

private:
    int m_fd;
    std::uint16_t m_port = 0;
};

} // namespace bttest
