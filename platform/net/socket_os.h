// The host's socket calls behind the device's socket interface, with neutral
// types so that the host's socket headers stay in one source file. Every call
// returns a value >= 0, or the negated errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net::os {

// An IPv4 address and port, both in network order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

enum class Option { ReuseAddress, KeepAlive, SendBuffer, ReceiveBuffer, NoDelay };

// A non-blocking TCP socket, closed on exec.
int OpenStreamSocket();
void Close(int fd);
int Bind(int fd, const Endpoint& local);
int Listen(int fd, int backlog);
// A non-blocking accepted socket.
int Accept(int fd, Endpoint& peer);
int Connect(int fd, const Endpoint& remote);
// Never raises SIGPIPE.
int Send(int fd, const char* data, int length, bool outOfBand);
int Receive(int fd, char* buffer, int length, bool peek, bool outOfBand);
// how: 0 receiving, 1 sending, 2 both.
int Shutdown(int fd, int how);
int SetOption(int fd, Option option, int value);
int GetOption(int fd, Option option, int& value);
int LocalEndpoint(int fd, Endpoint& local);
int PeerEndpoint(int fd, Endpoint& peer);
// The pending error of the socket (SO_ERROR), which reading clears.
int TakePendingError(int fd);
int BytesReadable(int fd);

int HostName(char* buffer, std::size_t size);
// The IPv4 addresses of a name (network order) and its canonical name, or the
// negated errno-style code of the lookup: ENOENT when the name has none,
// EAGAIN when the resolver could not answer now, EIO when it failed.
int ResolveIPv4(const std::string& name, std::vector<std::uint32_t>& addresses, std::string& canonical);
// The platform's reading of a dotted address: "a.b.c.d", "a.b.c", "a.b", "a",
// each part decimal, octal or hexadecimal. FALSE when the text is none.
bool ParseIPv4(const char* text, std::uint32_t& address);

} // namespace platform::net::os
