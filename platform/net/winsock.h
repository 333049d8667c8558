// The device's socket interface (Winsock) over the host's sockets.
//
// Sockets are IPv4 TCP. SOCKET values are never reused, so a stale value reaches
// nothing. Network events (WSAEventSelect) are recorded as the device records
// them: FD_CONNECT once with its error, FD_READ again after each receive while
// data is waiting, FD_WRITE after the connect and after a send that would have
// blocked, FD_ACCEPT again after each accept, FD_CLOSE once with 0 for an orderly
// close or WSAECONNRESET for a reset, after the data before it has been read.
// Out-of-band data is not supported.
//
// This header declares its own socket types in the device's layout; it must not
// be mixed with the host's socket headers in one source file.
#pragma once

#include <sys/types.h> // u_char, u_short, u_int, u_long (u_long is the host's, 64 bits wide)

#include "platform/core/types.h"

using SOCKET = UINT_PTR;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;
using WSAEVENT = HANDLE;
inline WSAEVENT const WSA_INVALID_EVENT = nullptr;

using ADDRESS_FAMILY = u_short;
using GROUP = unsigned int;

inline constexpr int AF_INET = 2;
inline constexpr int PF_INET = AF_INET;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int IPPROTO_TCP = 6;

inline constexpr ULONG INADDR_ANY = 0x00000000;
inline constexpr ULONG INADDR_LOOPBACK = 0x7f000001;
inline constexpr ULONG INADDR_NONE = 0xffffffff;

struct in_addr {
    union {
        struct {
            u_char s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            u_short s_w1, s_w2;
        } S_un_w;
        ULONG S_addr;
    } S_un;
};
// The usual short names of the address fields.
#define s_addr S_un.S_addr
#define s_net S_un.S_un_b.s_b1
#define s_lh S_un.S_un_b.s_b3
#define s_impno S_un.S_un_b.s_b4

struct sockaddr {
    ADDRESS_FAMILY sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    ADDRESS_FAMILY sin_family;
    u_short sin_port; // network order
    in_addr sin_addr;
    char sin_zero[8];
};

using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;
using SOCKADDR_IN = sockaddr_in;
using PSOCKADDR_IN = sockaddr_in*;
using LPSOCKADDR_IN = sockaddr_in*;
using IN_ADDR = in_addr;

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]
using HOSTENT = hostent;
using LPHOSTENT = hostent*;

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

struct WSABUF {
    ULONG len;
    char* buf;
};
using LPWSABUF = WSABUF*;
struct QOS; // quality of service: never given by this platform
using LPQOS = QOS*;

// Socket options and controls.
inline constexpr int SOL_SOCKET = 0xffff;
inline constexpr int SO_REUSEADDR = 0x0004;
inline constexpr int SO_KEEPALIVE = 0x0008;
inline constexpr int SO_SNDBUF = 0x1001;
inline constexpr int SO_RCVBUF = 0x1002;
inline constexpr int SO_ERROR = 0x1007;
inline constexpr int TCP_NODELAY = 0x0001;
inline constexpr long FIONREAD = 0x4004667F;
inline constexpr long FIONBIO = static_cast<long>(0x8004667EU);
inline constexpr int MSG_PEEK = 0x2;
inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;
inline constexpr int SOMAXCONN = 0x7fffffff;

// Network events.
inline constexpr int FD_READ_BIT = 0;
inline constexpr int FD_WRITE_BIT = 1;
inline constexpr int FD_ACCEPT_BIT = 3;
inline constexpr int FD_CONNECT_BIT = 4;
inline constexpr int FD_CLOSE_BIT = 5;
inline constexpr int FD_MAX_EVENTS = 10;
inline constexpr LONG FD_READ = 1 << FD_READ_BIT;
inline constexpr LONG FD_WRITE = 1 << FD_WRITE_BIT;
inline constexpr LONG FD_ACCEPT = 1 << FD_ACCEPT_BIT;
inline constexpr LONG FD_CONNECT = 1 << FD_CONNECT_BIT;
inline constexpr LONG FD_CLOSE = 1 << FD_CLOSE_BIT;
inline constexpr LONG FD_ALL_EVENTS = (1 << FD_MAX_EVENTS) - 1;

struct WSANETWORKEVENTS {
    LONG lNetworkEvents;
    int iErrorCode[FD_MAX_EVENTS];
};
using LPWSANETWORKEVENTS = WSANETWORKEVENTS*;

// The accept condition.
inline constexpr int CF_ACCEPT = 0x0000;
inline constexpr int CF_REJECT = 0x0001;
inline constexpr int CF_DEFER = 0x0002;
using LPCONDITIONPROC = int (*)(LPWSABUF callerId, LPWSABUF callerData, LPQOS sqos, LPQOS gqos,
                                LPWSABUF calleeId, LPWSABUF calleeData, GROUP* g, DWORD_PTR callbackData);

// Event waits.
inline constexpr DWORD WSA_INFINITE = INFINITE;
inline constexpr DWORD WSA_WAIT_EVENT_0 = 0;
inline constexpr DWORD WSA_WAIT_IO_COMPLETION = 0xC0;
inline constexpr DWORD WSA_WAIT_TIMEOUT = 258;
inline constexpr DWORD WSA_WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD WSA_MAXIMUM_WAIT_EVENTS = 64;

// Error codes (WSAGetLastError, which is GetLastError).
inline constexpr int WSA_INVALID_HANDLE = 6;
inline constexpr int WSA_NOT_ENOUGH_MEMORY = 8;
inline constexpr int WSA_INVALID_PARAMETER = 87;
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAENAMETOOLONG = 10063;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// Byte order: the host is little-endian like the device.
constexpr u_short htons(u_short v) { return static_cast<u_short>((v << 8) | (v >> 8)); }
constexpr u_short ntohs(u_short v) { return htons(v); }
constexpr ULONG htonl(ULONG v) { return __builtin_bswap32(v); }
constexpr ULONG ntohl(ULONG v) { return htonl(v); }

constexpr WORD WINSOCK_VERSION = MAKEWORD(2, 2);

// Start-up and clean-up: counted; the last WSACleanup closes every socket.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int bind(SOCKET s, const sockaddr* name, int namelen);
// Fails with WSAEINVAL on a socket that was never bound.
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
// Accepts, then asks the condition with the caller's address; a socket the
// condition rejects is closed at once and WSAECONNREFUSED reported.
SOCKET WSAAccept(SOCKET s, sockaddr* addr, int* addrlen, LPCONDITIONPROC condition, DWORD_PTR callbackData);
int connect(SOCKET s, const sockaddr* name, int namelen);
int WSAConnect(SOCKET s, const sockaddr* name, int namelen, LPWSABUF callerData, LPWSABUF calleeData,
               LPQOS sqos, LPQOS gqos);
// Never raises SIGPIPE: a send on a broken connection fails with WSAECONNRESET.
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int shutdown(SOCKET s, int how);
int ioctlsocket(SOCKET s, long cmd, ULONG* argp);
inline int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
    ULONG value = static_cast<ULONG>(*argp);
    int r = ioctlsocket(s, cmd, &value);
    *argp = value;
    return r;
}
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);

// The length is an int as on the device: a size_t length reaches the host's
// own gethostname, which gives the same name but sets errno on failure.
int gethostname(char* name, int namelen);
// IPv4 addresses of a name, in a record that belongs to the calling thread and
// lasts until its next call. The lookup blocks; it returns early (failing with
// WSAEINTR) when the thread is asked to stop.
hostent* gethostbyname(const char* name);
// The dotted form of an address, "a.b.c.d" (and the shorter and hexadecimal
// forms the platform reads); INADDR_NONE when the text is none.
ULONG inet_addr(const char* cp);
// The address as a dotted text in a buffer of the calling thread.
char* inet_ntoa(in_addr in);

// Network events. A socket selected onto an event records the events of the
// mask and signals the event; WSAEventSelect makes the socket non-blocking,
// moves it off any event it was selected onto before and clears what was
// recorded (conditions that still hold, such as waiting data, are recorded
// again). A mask of 0 removes the selection. The event may be a WSAEVENT or any
// event of the platform.
WSAEVENT WSACreateEvent();
BOOL WSACloseEvent(WSAEVENT event);
BOOL WSASetEvent(WSAEVENT event);
BOOL WSAResetEvent(WSAEVENT event);
int WSAEventSelect(SOCKET s, WSAEVENT event, long networkEvents);
// The events recorded since the last call (cleared by it), and the event reset
// when one is given.
int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS networkEvents);
DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeout,
                               BOOL alertable);
