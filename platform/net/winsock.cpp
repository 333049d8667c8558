/*
 * Answers the device's Winsock calls for IPv4 TCP streams with the host's sockets. Calls on a
 * socket look up the shared Socket object behind the SOCKET value, check the arguments in the
 * device's terms, and pass the work to that object or to the os functions. Failures travel
 * inward-out as negated device errors until Fail or Finish stores them in the thread's last error.
 * A process-wide start count gates the socket and name calls: before WSAStartup they fail with
 * WSANOTINITIALISED, and the WSACleanup that brings the count back to 0 closes the sockets still
 * registered.
 */
#include "platform/net/winsock.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/sync.h"
#include "platform/net/resolver.h"
#include "platform/net/socket.h"
#include "platform/net/socket_events.h"
#include "platform/net/socket_os.h"

using platform::net::DeviceResult;
using platform::net::FindSocket;
using platform::net::Socket;
namespace os = platform::net::os;

namespace {

// Guards g_startCount, which threads may raise, lower and read at the same time.
std::mutex g_startLock;
int g_startCount = 0;

bool Started() {
    std::lock_guard guard(g_startLock);
    return g_startCount > 0;
}

int Fail(int error) {
    SetLastError(static_cast<DWORD>(error));
    return SOCKET_ERROR;
}

// For calls whose failure value is not SOCKET_ERROR: the second argument fixes the return type,
// such as SOCKET for INVALID_SOCKET.
template <typename T> T Fail(int error, T result) {
    SetLastError(static_cast<DWORD>(error));
    return result;
}

// A device result (a value, or the negated device error) as the call's result.
int Finish(int r) { return r >= 0 ? r : Fail(-r); }

// The socket behind a value, or null with the error set.
std::shared_ptr<Socket> Use(SOCKET s) {
    if (!Started()) {
        SetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    // The shared pointer keeps the object alive for the whole call, even if another thread removes
    // the socket from the table meanwhile.
    auto socket = FindSocket(s);
    if (!socket)
        SetLastError(WSAENOTSOCK);
    return socket;
}

bool ReadAddress(const sockaddr* name, int namelen, os::Endpoint& out) {
    if (!name || namelen < static_cast<int>(sizeof(sockaddr_in)))
        return false;
    // Copying the bytes puts no alignment demand on the caller's pointer. Address and port stay in
    // network order throughout.
    sockaddr_in a;
    std::memcpy(&a, name, sizeof a);
    if (a.sin_family != AF_INET)
        return false;
    out = os::Endpoint{a.sin_addr.s_addr, a.sin_port};
    return true;
}

// Writes an address where the caller asked for one; FALSE when the room given
// is too small.
bool WriteAddress(const os::Endpoint& e, sockaddr* name, int* namelen) {
    // No buffer counts as success, which lets accept callers ignore the peer. AddressOf must
    // therefore refuse a null name itself.
    if (!name)
        return true;
    if (!namelen || *namelen < static_cast<int>(sizeof(sockaddr_in)))
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = e.port;
    a.sin_addr.s_addr = e.address;
    std::memcpy(name, &a, sizeof a);
    *namelen = sizeof a;
    return true;
}

// Level and name are matched together, since names are only unique within a level. SO_ERROR is not
// in the list: getsockopt answers it before coming here, and setsockopt refuses it with
// WSAENOPROTOOPT.
bool DeviceOption(int level, int optname, os::Option& option) {
    if (level == SOL_SOCKET && optname == SO_REUSEADDR)
        option = os::Option::ReuseAddress;
    else if (level == SOL_SOCKET && optname == SO_KEEPALIVE)
        option = os::Option::KeepAlive;
    else if (level == SOL_SOCKET && optname == SO_SNDBUF)
        option = os::Option::SendBuffer;
    else if (level == SOL_SOCKET && optname == SO_RCVBUF)
        option = os::Option::ReceiveBuffer;
    else if (level == IPPROTO_TCP && optname == TCP_NODELAY)
        option = os::Option::NoDelay;
    else
        return false;
    return true;
}

// getsockname and getpeername.
int AddressOf(SOCKET s, int (*query)(int, os::Endpoint&), sockaddr* name, int* namelen) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!name)
        return Fail(WSAEFAULT);
    os::Endpoint address;
    if (int r = DeviceResult(query(socket->fd(), address)); r < 0)
        return Fail(-r);
    return WriteAddress(address, name, namelen) ? 0 : Fail(WSAEFAULT);
}

hostent* const kNoHost = nullptr;

// The answer of gethostbyname, per thread.
struct HostRecord {
    // Its pointers lead into the other members, so a filled record must stay where it is and must
    // not be copied.
    hostent entry{};
    std::string name;
    std::vector<std::uint32_t> addresses;
    std::vector<char*> addressList;
    // Stays null; h_aliases points at it, which reads as an empty null-terminated list.
    char* noAliases = nullptr;
};

} // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    // Start-up errors are returned directly and not stored as the last error, unlike in the other
    // calls.
    if (!data)
        return WSAEFAULT;
    if (LOBYTE(versionRequested) < 1)
        return WSAVERNOTSUPPORTED;
    std::memset(data, 0, sizeof *data);
    data->wVersion = versionRequested < WINSOCK_VERSION ? versionRequested : WINSOCK_VERSION;
    data->wHighVersion = WINSOCK_VERSION;
    std::strcpy(data->szDescription, "Brisvane sockets");
    std::strcpy(data->szSystemStatus, "Running");
    // Counted only after the checks have passed, so a failed start-up needs no matching
    // WSACleanup.
    std::lock_guard guard(g_startLock);
    ++g_startCount;
    return 0;
}

int WSACleanup() {
    {
        std::lock_guard guard(g_startLock);
        if (g_startCount == 0)
            return Fail(WSANOTINITIALISED);
        // With two start-ups the first clean-up ends here, leaving the count at 1 and the sockets
        // open.
        if (--g_startCount > 0)
            return 0;
    }
    // The lock is already released here, so Started does not block in other threads while sockets
    // close. They leave the table first, then each is closed, and the event watching stops last.
    for (auto& socket : platform::net::RemoveAllSockets())
        socket->Close();
    platform::net::StopWatchingEvents();
    return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET socket(int af, int type, int protocol) {
    if (!Started())
        return Fail(WSANOTINITIALISED, INVALID_SOCKET);
    if (af != AF_INET)
        return Fail(WSAEAFNOSUPPORT, INVALID_SOCKET);
    if (type != SOCK_STREAM)
        return Fail(WSAESOCKTNOSUPPORT, INVALID_SOCKET);
    if (protocol != 0 && protocol != IPPROTO_TCP)
        return Fail(WSAEPROTONOSUPPORT, INVALID_SOCKET);
    int fd = os::OpenStreamSocket();
    if (fd < 0)
        return Fail(-DeviceResult(fd), INVALID_SOCKET);
    // The caller receives the table's id, not the host descriptor; later calls find the object by
    // this id.
    return platform::net::NewSocket(fd, Socket::Phase::Fresh)->id();
}

int closesocket(SOCKET s) {
    if (!Started())
        return Fail(WSANOTINITIALISED);
    // Removal comes before closing, so a second closesocket on the same value finds nothing and
    // fails with WSAENOTSOCK.
    auto socket = platform::net::RemoveSocket(s);
    if (!socket)
        return Fail(WSAENOTSOCK);
    socket->Close();
    return 0;
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    os::Endpoint local;
    if (!ReadAddress(name, namelen, local))
        return Fail(WSAEFAULT);
    return Finish(socket->Bind(local));
}

int listen(SOCKET s, int backlog) {
    auto socket = Use(s);
    return socket ? Finish(socket->Listen(backlog)) : SOCKET_ERROR;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) { return WSAAccept(s, addr, addrlen, nullptr, 0); }

SOCKET WSAAccept(SOCKET s, sockaddr* addr, int* addrlen, LPCONDITIONPROC condition, DWORD_PTR callbackData) {
    auto listener = Use(s);
    if (!listener)
        return INVALID_SOCKET;
    // Checked before a connection is taken: a buffer that is too small costs the caller no pending
    // connection, and the WriteAddress at the end cannot fail for lack of room.
    if (addr && (!addrlen || *addrlen < static_cast<int>(sizeof(sockaddr_in))))
        return Fail(WSAEFAULT, INVALID_SOCKET);
    os::Endpoint peer;
    int fd = listener->Accept(peer);
    // Accept already gives a negated device error, so it needs no DeviceResult.
    if (fd < 0)
        return Fail(-fd, INVALID_SOCKET);
    if (condition) {
        // The host accepts unconditionally: the condition decides afterwards
        // and a refused caller is disconnected at once.
        sockaddr_in caller{};
        int callerLength = sizeof caller;
        WriteAddress(peer, reinterpret_cast<sockaddr*>(&caller), &callerLength);
        WSABUF callerId{static_cast<ULONG>(sizeof caller), reinterpret_cast<char*>(&caller)};
        GROUP g = 0;
        // The condition sees only the caller's address, as a 16-byte sockaddr_in that lives until
        // this block ends. The other buffers and both quality-of-service arguments are null.
        int verdict = condition(&callerId, nullptr, nullptr, nullptr, nullptr, nullptr, &g, callbackData);
        if (verdict != CF_ACCEPT) {
            // No Socket owns the descriptor yet, so it has to be closed by hand here or it would
            // leak.
            os::Close(fd);
            return Fail(verdict == CF_DEFER ? WSATRY_AGAIN : WSAECONNREFUSED, INVALID_SOCKET);
        }
    }
    auto accepted = platform::net::NewSocket(fd, Socket::Phase::Connected);
    // An accepted socket has its listener's selection.
    LONG mask = 0;
    // The call also fills in the mask; a null group means that the listener has no selection to
    // pass on.
    if (auto group = listener->group(mask))
        accepted->Select(std::move(group), mask);
    WriteAddress(peer, addr, addrlen);
    return accepted->id();
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
    return WSAConnect(s, name, namelen, nullptr, nullptr, nullptr, nullptr);
}

int WSAConnect(SOCKET s, const sockaddr* name, int namelen, LPWSABUF callerData, LPWSABUF calleeData,
               LPQOS sqos, LPQOS gqos) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    // Connect data and quality of service are refused, but a caller buffer of length 0 is let
    // through because it asks for nothing.
    if ((callerData && callerData->len) || sqos || gqos)
        return Fail(WSAEOPNOTSUPP);
    if (calleeData)
        calleeData->len = 0;
    os::Endpoint remote;
    if (!ReadAddress(name, namelen, remote))
        return Fail(WSAEFAULT);
    // Refused here rather than passed on, because a host such as Linux takes address 0 as the
    // local machine. Zero is the same in either byte order, so no conversion is needed.
    if (remote.address == INADDR_ANY || remote.port == 0)
        return Fail(WSAEADDRNOTAVAIL);
    return Finish(socket->Connect(remote));
}

int send(SOCKET s, const char* buf, int len, int flags) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    // A null buffer is accepted only together with a length of 0.
    if (len < 0 || (len > 0 && !buf))
        return Fail(WSAEFAULT);
    if (flags != 0)
        return Fail(WSAEOPNOTSUPP);
    return Finish(socket->Send(buf, len));
}

int recv(SOCKET s, char* buf, int len, int flags) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    if (len < 0 || (len > 0 && !buf))
        return Fail(WSAEFAULT);
    // Any bit besides MSG_PEEK is refused: flags of 3 leave 1 after the mask and fail.
    if (flags & ~MSG_PEEK)
        return Fail(WSAEOPNOTSUPP);
    return Finish(socket->Receive(buf, len, flags & MSG_PEEK));
}

int shutdown(SOCKET s, int how) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    if (how < SD_RECEIVE || how > SD_BOTH)
        return Fail(WSAEINVAL);
    return Finish(socket->Shutdown(how));
}

int ioctlsocket(SOCKET s, long cmd, ULONG* argp) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!argp)
        return Fail(WSAEFAULT);
    if (cmd == FIONBIO)
        return Finish(socket->SetNonBlocking(*argp != 0));
    if (cmd == FIONREAD) {
        // A negative count is reported as 0; converted directly, -1 would read as 4294967295
        // waiting bytes.
        int n = os::BytesReadable(socket->fd());
        *argp = n > 0 ? static_cast<ULONG>(n) : 0;
        return 0;
    }
    return Fail(WSAEINVAL);
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    os::Option option;
    if (!DeviceOption(level, optname, option))
        return Fail(WSAENOPROTOOPT);
    if (!optval || optlen < 1)
        return Fail(WSAEFAULT);
    // Flags may be given as a BOOL or as a single byte.
    int value = 0;
    // Lengths of 1 to 3 use the first byte alone, read as unsigned so that 0xFF gives 255 and not
    // -1. From 4 bytes on, the first four form the int.
    if (optlen >= static_cast<int>(sizeof(int)))
        std::memcpy(&value, optval, sizeof value);
    else
        value = static_cast<unsigned char>(optval[0]);
    return Finish(DeviceResult(os::SetOption(socket->fd(), option, value)));
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!optval || !optlen || *optlen < static_cast<int>(sizeof(int)))
        return Fail(WSAEFAULT);
    int value = 0;
    // The pending error is held by the Socket object, so it is taken from there and not through
    // the os options.
    if (level == SOL_SOCKET && optname == SO_ERROR) {
        value = socket->TakeError();
    } else {
        os::Option option;
        if (!DeviceOption(level, optname, option))
            return Fail(WSAENOPROTOOPT);
        if (int r = DeviceResult(os::GetOption(socket->fd(), option, value)); r < 0)
            return Fail(-r);
    }
    std::memcpy(optval, &value, sizeof value);
    *optlen = sizeof value;
    return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
    return AddressOf(s, os::LocalEndpoint, name, namelen);
}

int getpeername(SOCKET s, sockaddr* name, int* namelen) {
    return AddressOf(s, os::PeerEndpoint, name, namelen);
}

int gethostname(char* name, int namelen) {
    if (!Started())
        return Fail(WSANOTINITIALISED);
    char host[256] = {};
    // The host writes at most 255 bytes into a zeroed buffer, so the text stays terminated. The
    // caller needs room for the null too: a name of 6 characters fits a namelen of 7 but not 6.
    if (!name || os::HostName(host, sizeof host - 1) < 0 || static_cast<int>(std::strlen(host)) >= namelen)
        return Fail(WSAEFAULT);
    std::strcpy(name, host);
    return 0;
}

hostent* gethostbyname(const char* name) {
    if (!Started())
        return Fail(WSANOTINITIALISED, kNoHost);
    if (!name)
        return Fail(WSAEFAULT, kNoHost);
    thread_local HostRecord record;
    // The lookup fills locals first, so a failed one leaves the thread's previous record intact.
    std::vector<std::uint32_t> addresses;
    std::string canonical;
    int r = platform::net::ResolveHost(name, addresses, canonical);
    if (r < 0)
        return Fail(-r, kNoHost);
    record.name = canonical;
    record.addresses = std::move(addresses);
    record.addressList.clear();
    // The list points at the elements of record.addresses, so that vector must not change after
    // this loop. Two addresses give three entries, the last one null.
    for (auto& a : record.addresses)
        record.addressList.push_back(reinterpret_cast<char*>(&a));
    record.addressList.push_back(nullptr);
    record.entry.h_name = record.name.data();
    record.entry.h_aliases = &record.noAliases;
    record.entry.h_addrtype = AF_INET;
    record.entry.h_length = 4;
    record.entry.h_addr_list = record.addressList.data();
    return &record.entry;
}

ULONG inet_addr(const char* cp) {
    std::uint32_t address;
    return os::ParseIPv4(cp, address) ? address : INADDR_NONE;
}

char* inet_ntoa(in_addr in) {
    thread_local char text[16];
    const auto& b = in.S_un.S_un_b;
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b.s_b1, b.s_b2, b.s_b3, b.s_b4);
    return text;
}

WSAEVENT WSACreateEvent() {
    HANDLE event = platform::net::CreateSocketEvent();
    if (!event)
        SetLastError(WSA_NOT_ENOUGH_MEMORY);
    return event;
}

BOOL WSACloseEvent(WSAEVENT event) {
    // Looked up first so that an unknown handle is reported as WSA_INVALID_HANDLE.
    if (!platform::LookupHandle(event)) {
        SetLastError(WSA_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(event);
}

BOOL WSASetEvent(WSAEVENT event) { return SetEvent(event); }
BOOL WSAResetEvent(WSAEVENT event) { return ResetEvent(event); }

int WSAEventSelect(SOCKET s, WSAEVENT event, long networkEvents) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    // The event is not looked at when the mask is 0, so it may be null or already closed.
    if (networkEvents == 0) {
        socket->Select(nullptr, 0);
        return 0;
    }
    auto group = platform::net::GroupOfEvent(event);
    if (!group)
        return Fail(WSAEINVAL);
    socket->Select(std::move(group), static_cast<LONG>(networkEvents));
    return 0;
}

int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS networkEvents) {
    auto socket = Use(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!networkEvents)
        return Fail(WSAEFAULT);
    // Reset before the events are taken: one recorded in between signals the event again, while
    // the opposite order could wipe out its signal. A failed reset leaves the recorded events
    // untaken.
    if (event && !ResetEvent(event))
        return Fail(WSAEINVAL);
    socket->TakeEvents(*networkEvents);
    return 0;
}

DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeout,
                               BOOL alertable) {
    if (count == 0 || count > WSA_MAXIMUM_WAIT_EVENTS || !events) {
        SetLastError(WSA_INVALID_PARAMETER);
        return WSA_WAIT_FAILED;
    }
    // Nothing is ever queued to a thread here, so an alertable wait is a plain one.
    (void)alertable;
    return WaitForMultipleObjects(count, events, waitAll, timeout);
}
