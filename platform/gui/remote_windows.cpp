/*
 * Carries a few window calls between processes of one user over a local packet socket. The asking
 * side packs a request with Writer, sends it on a fresh connection through Exchange and unpacks
 * the answer with Reader. The answering side is a single thread that takes one connection at a
 * time, runs the ordinary window call and writes back its result; writing nothing is how it
 * refuses. PublishWindows and WithdrawWindows steer that thread through one shared record, changed
 * under its lock and announced through an eventfd. A window must first be found by
 * FindRemoteWindow, which gives it the local handle that the other calls translate back.
 */
#include "platform/gui/remote_windows.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/named_lock.h"
#include "platform/core/thread.h"
#include "platform/display/display.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/gui/window_manager.h"

namespace platform::gui {

namespace {

constexpr DWORD kQueryTimeoutMs = 1000;
// Longer than a query's limit because the receiver's window procedure runs before the answer is
// sent.
constexpr DWORD kSendTimeoutMs = 5000;
// The largest WM_COPYDATA block carried, and a request around it.
constexpr size_t kMaxData = 1 << 20;
// A kSend request has 1 + 8 + 4 + 8 + 4 = 25 bytes before its data, so the largest block still
// fits.
constexpr size_t kMaxRequest = kMaxData + 64;

// The first byte of each request. Both processes must agree on these numbers and on the order of
// the fields after them.
enum Op : std::uint8_t { kFind = 1, kSend = 2, kForeground = 3 };

// ---- Wire format: little-endian numbers, texts as a count and UTF-16 units.

class Writer {
public:
    void U8(std::uint8_t v) { m_bytes.push_back(v); }
    void U32(std::uint32_t v) { Raw(v, 4); }
    void U64(std::uint64_t v) { Raw(v, 8); }
    void Text(const std::u16string& t) {
        // The count is in UTF-16 units, not bytes: "Hi" becomes 02 00 00 00 48 00 69 00.
        U32(static_cast<std::uint32_t>(t.size()));
        for (char16_t c : t)
            Raw(c, 2);
    }
    void Bytes(const void* data, size_t size) {
        auto* p = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    // Lowest byte first, whatever the host's order: 0x01020304 in 4 bytes goes out as 04 03 02 01.
    void Raw(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> m_bytes;
};

// Reads what another process sent: every length is checked against what is
// left, and a read past the end leaves the reader failed.
class Reader {
public:
    // Borrows the bytes, which must outlive the reader and the pointers Bytes returns.
    Reader(const std::uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Raw(1)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Raw(4)); }
    std::uint64_t U64() { return Raw(8); }
    std::u16string Text() {
        std::uint32_t n = U32();
        // Halving what is left, rather than doubling the count, cannot overflow. With 7 bytes
        // left, a count of 3 passes and 4 fails, before any character is stored.
        if (!m_ok || n > (m_size - m_at) / 2) {
            m_ok = false;
            return {};
        }
        std::u16string t;
        for (std::uint32_t i = 0; i < n; ++i)
            t.push_back(static_cast<char16_t>(Raw(2)));
        return t;
    }
    const std::uint8_t* Bytes(size_t n) {
        if (!m_ok || n > m_size - m_at) {
            m_ok = false;
            return nullptr;
        }
        const std::uint8_t* p = m_data + m_at;
        m_at += n;
        return p;
    }

private:
    // After a failure every read yields 0, so callers may read all their fields and test ok()
    // once. m_at moves only after the check, so it never passes m_size and the subtraction cannot
    // wrap.
    std::uint64_t Raw(size_t size) {
        if (!m_ok || size > m_size - m_at) {
            m_ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (size_t i = 0; i < size; ++i)
            v |= static_cast<std::uint64_t>(m_data[m_at + i]) << (8 * i);
        m_at += size;
        return v;
    }
    const std::uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

// ---- Sockets.

std::string SocketPath() {
    std::string folder = PrivateRuntimeFolder();
    if (folder.empty())
        return {};
    std::string path = folder + "/" + DeviceScopedKey("windows") + ".sock";
    // Strictly shorter, as sun_path must also hold the terminating null that AddressOf copies. A
    // path that does not fit counts as none.
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

int ConnectTo(const std::string& path) {
    // SOCK_SEQPACKET keeps message boundaries: one send arrives as one recv, so requests and
    // answers need no length in front.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un a = AddressOf(path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One request and its answer; nothing when the other side is not there or
// does not answer in time.
std::optional<std::vector<std::uint8_t>> Exchange(const std::string& path, const Writer& request,
                                                  DWORD timeoutMs) {
    int fd = ConnectTo(path);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::vector<std::uint8_t>> answer;
    const auto& bytes = request.bytes();
    // MSG_NOSIGNAL turns a vanished peer into a failed send instead of a SIGPIPE that could end
    // the process. The time-out starts only once the request is sent.
    if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) &&
        WaitReadable(fd, timeoutMs) == WaitOutcome::Ready) {
        // Ample for the answers, which are 4 or 8 bytes long.
        std::array<std::uint8_t, 64> buffer;
        ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        // 0 means the other side closed without answering, which is how it refuses a request.
        if (n > 0)
            answer.emplace(buffer.begin(), buffer.begin() + n);
    }
    close(fd);
    return answer;
}

// ---- The answering side.

struct Server {
    // Guards running and wanted, which the answering thread shares with the threads that create
    // and destroy windows.
    std::mutex lock;
    bool running = false;
    std::string wanted; // the path to answer on
    int wakeFd = -1;    // tells the thread that `wanted` changed
};

Server& TheServer() {
    // Never deleted, so a thread still running at exit does not find its mutex destroyed.
    static auto* server = new Server; // lives until the process ends
    return *server;
}

// Binds the path unless a live process answers there; a socket file left by
// a process that is gone is replaced.
int Listen(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un a = AddressOf(path);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        bool taken = errno == EADDRINUSE;
        // The file alone proves nothing, since it outlasts its process. Only a successful
        // connection shows that someone still listens there; Serve sees this probe as a peer that
        // closes without a request.
        int probe = taken ? ConnectTo(path) : -1;
        if (probe >= 0)
            close(probe);
        if (!taken || probe >= 0 || unlink(path.c_str()) != 0 ||
            bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
    }
    if (listen(fd, 8) != 0) {
        close(fd);
        unlink(path.c_str());
        return -1;
    }
    return fd;
}

// Accepts a number from another process only if it names a parentless window here that is not
// being destroyed. The lock ends on return, so the result is the handle and not the Window
// pointer.
HWND OwnTopLevel(std::uint64_t value) {
    auto hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    auto& manager = WindowManager::Get();
    auto lock = manager.Lock();
    Window* w = manager.Find(hwnd);
    return w && !w->parent && !w->destroying ? hwnd : nullptr;
}

void Answer(Reader& in, Writer& out) {
    switch (in.U8()) {
    case kFind: {
        std::u16string cls = in.Text();
        // The flag tells a null argument, which matches anything, from an empty text.
        bool hasCls = in.U8() != 0;
        std::u16string name = in.Text();
        bool hasName = in.U8() != 0;
        if (!in.ok())
            return;
        HWND found = FindWindow(hasCls ? cls.c_str() : nullptr, hasName ? name.c_str() : nullptr);
        // A handle from this process's own remote table means nothing to the asker, so it is
        // reported as 0, not found.
        out.U64(IsRemoteWindow(found) ? 0 : reinterpret_cast<std::uintptr_t>(found));
        return;
    }
    case kSend: {
        HWND hwnd = OwnTopLevel(in.U64());
        UINT message = in.U32();
        COPYDATASTRUCT data;
        data.dwData = static_cast<ULONG_PTR>(in.U64());
        data.cbData = in.U32();
        const std::uint8_t* bytes = in.Bytes(data.cbData);
        // Must come before the copy below: bytes is null when the stated length exceeds what
        // arrived.
        if (!in.ok() || !hwnd || message != WM_COPYDATA)
            return;
        // The receiver reads the data as the type it expects (a text of
        // UTF-16 units), so it gets a copy aligned as new memory is.
        std::vector<std::uint8_t> aligned(bytes, bytes + data.cbData);
        data.lpData = aligned.data();
        // The wParam is 0 because the request carries no sender window. The copy lives only until
        // SendMessage returns, so the receiver must not keep the pointer. An asker that has
        // stopped waiting does not undo the delivery.
        out.U64(
            static_cast<std::uint64_t>(SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data))));
        return;
    }
    case kForeground: {
        HWND hwnd = OwnTopLevel(in.U64());
        if (!in.ok() || !hwnd)
            return;
        BOOL ok = SetForegroundWindow(hwnd);
        if (ok)
            if (auto* display = Screen::Get().GetDisplay())
                display->Raise();
        // FALSE is sent as an answer too, unlike the refusals above, which send nothing.
        out.U32(static_cast<std::uint32_t>(ok));
        return;
    }
    default:
        return;
    }
}

void Serve(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies the peer's user id, so the request cannot misstate it. The wait is
    // bounded because a silent peer would otherwise hold up every later connection.
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid() ||
        WaitReadable(connection, kQueryTimeoutMs) != WaitOutcome::Ready)
        return;
    std::vector<std::uint8_t> request(kMaxRequest);
    // With MSG_TRUNC, recv returns the packet's full length even when it was cut, so the next test
    // can drop an oversized request instead of parsing part of it.
    ssize_t n = recv(connection, request.data(), request.size(), MSG_TRUNC);
    if (n <= 0 || static_cast<size_t>(n) > request.size())
        return;
    Reader in(request.data(), static_cast<size_t>(n));
    Writer out;
    Answer(in, out);
    if (!out.bytes().empty())
        send(connection, out.bytes().data(), out.bytes().size(), MSG_NOSIGNAL);
}

UINT ServeThread(LPVOID) {
    Server& server = TheServer();
    std::string bound;
    int listenFd = -1;
    // Removes the file only if this thread is listening on it. When Listen failed because another
    // process answers there, that process's socket file must stay.
    auto unbind = [&] {
        if (listenFd >= 0) {
            close(listenFd);
            unlink(bound.c_str());
        }
        listenFd = -1;
    };
    for (;;) {
        {
            std::lock_guard guard(server.lock);
            // Withdrawn: the socket goes before a new start may bind it again.
            if (server.wanted.empty()) {
                unbind();
                server.running = false;
                return 0;
            }
            // bound changes even when Listen fails, so each new path is tried once and not on
            // every wake-up.
            if (server.wanted != bound) {
                unbind();
                bound = server.wanted;
                listenFd = Listen(bound);
            }
        }
        std::array<pollfd, 2> fds{pollfd{server.wakeFd, POLLIN, 0}, pollfd{listenFd, POLLIN, 0}};
        WaitOutcome outcome = WaitForDescriptors(fds, INFINITE);
        if (outcome == WaitOutcome::Stopped || outcome == WaitOutcome::Failed)
            break;
        // Reading resets the eventfd, however many writes it collected; left unread, it would end
        // each later wait at once. A write made between the check of wanted above and the wait is
        // kept, so no change is missed.
        if (fds[0].revents & POLLIN) {
            std::uint64_t ignored;
            [[maybe_unused]] auto r = read(server.wakeFd, &ignored, sizeof ignored);
        }
        if (listenFd >= 0 && (fds[1].revents & POLLIN)) {
            // The accepted socket does not inherit SOCK_NONBLOCK from the listening one on Linux.
            int connection = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                Serve(connection);
                close(connection);
            }
        }
    }
    // Reached when the wait was stopped or failed. Clearing running lets a later PublishWindows
    // start a new thread.
    std::lock_guard guard(server.lock);
    unbind();
    server.running = false;
    return 0;
}

// The path this process answers on, when it does.
bool AnswersOn(const std::string& path) {
    Server& server = TheServer();
    std::lock_guard guard(server.lock);
    return server.running && server.wanted == path;
}

// ---- Handles of other processes' windows.

struct RemoteHandles {
    std::mutex lock;
    // Entries are never removed, so a handle keeps its meaning here even after the other window is
    // gone; the answering side then refuses it.
    std::unordered_map<std::uintptr_t, std::uint64_t> remote; // our handle -> theirs
    std::uintptr_t next = 0x7FFE00000000;
};

RemoteHandles& Handles() {
    static auto* handles = new RemoteHandles; // lives until the process ends
    return *handles;
}

std::optional<std::uint64_t> RemoteValue(HWND hwnd) {
    auto& h = Handles();
    std::lock_guard guard(h.lock);
    auto it = h.remote.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it == h.remote.end())
        return std::nullopt;
    return it->second;
}

HWND HandleFor(std::uint64_t value) {
    auto& h = Handles();
    std::lock_guard guard(h.lock);
    // Reuses the earlier handle, so finding the same window twice gives handles that compare
    // equal.
    for (const auto& [local, theirs] : h.remote)
        if (theirs == value)
            return reinterpret_cast<HWND>(local);
    std::uintptr_t local = h.next;
    h.next += 4;
    h.remote.emplace(local, value);
    return reinterpret_cast<HWND>(local);
}

} // namespace

void PublishWindows() {
    std::string path = SocketPath();
    if (path.empty())
        return;
    Server& server = TheServer();
    std::lock_guard guard(server.lock);
    if (server.running) {
        // Also true when WithdrawWindows has cleared wanted but the thread has not yet noticed:
        // the path is put back and the thread carries on with its socket.
        if (server.wanted != path) {
            server.wanted = path;
            std::uint64_t one = 1;
            [[maybe_unused]] auto w = write(server.wakeFd, &one, sizeof one);
        }
        return;
    }
    // Made once and kept across restarts of the thread, which is why the thread may read it
    // without the lock.
    if (server.wakeFd < 0)
        server.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    server.wanted = path;
    // The new thread first takes the lock held here, so it sees wanted and running already set. If
    // it cannot start, running stays false and the next call tries again.
    server.running = AfxBeginThread(&ServeThread, nullptr) != nullptr;
}

void WithdrawWindows() {
    Server& server = TheServer();
    std::lock_guard guard(server.lock);
    if (!server.running || server.wanted.empty())
        return;
    // An empty path is the request to stop. The thread closes and removes the socket itself; this
    // call does not wait for it.
    server.wanted.clear();
    std::uint64_t one = 1;
    [[maybe_unused]] auto w = write(server.wakeFd, &one, sizeof one);
}

HWND FindRemoteWindow(LPCTSTR className, LPCTSTR windowName) {
    std::string path = SocketPath();
    if (path.empty() || AnswersOn(path))
        return nullptr;
    Writer request;
    request.U8(kFind);
    bool hasCls = className && !IS_INTRESOURCE(className);
    request.Text(hasCls ? std::u16string(className) : std::u16string());
    request.U8(hasCls);
    request.Text(windowName ? std::u16string(windowName) : std::u16string());
    request.U8(windowName != nullptr);
    auto answer = Exchange(path, request, kQueryTimeoutMs);
    if (!answer)
        return nullptr;
    Reader in(answer->data(), answer->size());
    std::uint64_t value = in.U64();
    return in.ok() && value ? HandleFor(value) : nullptr;
}

bool IsRemoteWindow(HWND hwnd) { return RemoteValue(hwnd).has_value(); }

LRESULT SendToRemoteWindow(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    auto value = RemoteValue(hwnd);
    auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The message test must precede any read through data, since lParam points to a COPYDATASTRUCT
    // only for WM_COPYDATA. A null lpData is fine when cbData is 0.
    if (!value || message != WM_COPYDATA || !data || data->cbData > kMaxData ||
        (data->cbData && !data->lpData)) {
        SetLastError(value ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Writer request;
    request.U8(kSend);
    request.U64(*value);
    request.U32(message);
    request.U64(data->dwData);
    request.U32(data->cbData);
    request.Bytes(data->lpData, data->cbData);
    auto answer = Exchange(SocketPath(), request, kSendTimeoutMs);
    // Without an answer the reader gets no bytes, so its first read fails. A refusal, a vanished
    // process and a late answer all end as ERROR_TIMEOUT, while a receiver's own 0 leaves the last
    // error alone.
    Reader in(answer ? answer->data() : nullptr, answer ? answer->size() : 0);
    std::uint64_t result = in.U64();
    if (!in.ok()) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    return static_cast<LRESULT>(result);
}

BOOL ForegroundRemoteWindow(HWND hwnd) {
    auto value = RemoteValue(hwnd);
    if (!value) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Writer request;
    request.U8(kForeground);
    request.U64(*value);
    auto answer = Exchange(SocketPath(), request, kQueryTimeoutMs);
    Reader in(answer ? answer->data() : nullptr, answer ? answer->size() : 0);
    std::uint32_t ok = in.U32();
    // FALSE covers both a missing answer and a window that could not be activated; neither sets
    // the last error here.
    return in.ok() && ok;
}

} // namespace platform::gui
