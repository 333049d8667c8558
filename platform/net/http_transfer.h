// One HTTP exchange driven by libcurl in the calling thread: the request goes
// out, the response's headers come in, and the body is pulled through a bounded
// buffer (the transfer pauses while it is full). Every wait also watches the
// thread's stop request and Abort, which any thread may call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace platform::net {

// What one sending of a request asks for. Texts are UTF-8.
struct HttpRequestSpec {
    enum class Proxy { Environment, None, Given };

    std::string url; // absolute and escaped, without credentials
    bool head = false;
    bool http10 = false;
    std::string userAgent;
    std::string referer;
    std::vector<std::string> headers; // "Name: value"
    std::string user, password;       // Basic authentication with the URL's host
    Proxy proxyMode = Proxy::Environment;
    std::string proxy;
    std::string proxyUser, proxyPassword;
    DWORD connectTimeoutMs = 0;
    DWORD receiveTimeoutMs = 0;
};

// A session's shared connections, name lookups and TLS sessions.
class HttpShare {
public:
    HttpShare();
    ~HttpShare();
    HttpShare(const HttpShare&) = delete;
    HttpShare& operator=(const HttpShare&) = delete;
    void* handle() const { return m_share; }
    std::mutex& LockFor(int data) { return m_locks[static_cast<size_t>(data) % std::size(m_locks)]; }

private:
    void* m_share;
    std::mutex m_locks[8];
};

class HttpTransfer {
public:
    explicit HttpTransfer(std::shared_ptr<HttpShare> share);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Each returns 0 or a WinInet error code.
    // Drops any earlier exchange, sends and waits for the response's headers.
    DWORD Send(const HttpRequestSpec& spec);
    // Waits for body data: the count buffered, 0 at the end.
    DWORD Available(DWORD& count);
    // Reads until `size` bytes or the end of the body.
    DWORD Read(char* buffer, DWORD size, DWORD& count);
    // Nothing more of the body is read.
    void SkipRest() { m_skipped = true; }
    // Ends a blocked or later call with ERROR_INTERNET_OPERATION_CANCELLED.
    // Any thread may call it.
    void Abort();

    bool hasResponse() const { return m_headersDone; }
    int status() const { return m_status; }
    const std::string& statusText() const { return m_statusText; }
    const std::string& version() const { return m_version; }
    // The status line, then each header line as received.
    const std::vector<std::string>& lines() const { return m_lines; }
    // The value of the index-th header of that name (without regard to case).
    std::optional<std::string> Header(std::string_view name, size_t index = 0) const;
    // The body's announced length, when it is not chunked.
    std::optional<std::uint64_t> ContentLength() const;

private:
    static size_t OnHeaderData(char* data, size_t size, size_t count, void* self);
    static size_t OnBodyData(char* data, size_t size, size_t count, void* self);
    static int OnConnected(void* self, char*, char*, int, int);
    size_t OnHeaderLine(std::string_view line, size_t length);
    size_t OnBody(const char* data, size_t length);
    bool Configure(const HttpRequestSpec& spec);
    void Detach();
    // Runs the transfer until `satisfied` holds, the transfer ends or fails.
    DWORD Pump(const std::function<bool()>& satisfied);
    void Resume();
    DWORD EndResult() const;
    size_t Buffered() const { return m_tail - m_head; }
    size_t TakeBuffered(char* out, size_t size);

    std::shared_ptr<HttpShare> m_share;
    void* m_easy;
    void* m_multi;
    void* m_headerList = nullptr;
    bool m_attached = false;
    std::atomic<bool> m_aborted = false;

    // The exchange.
    DWORD m_receiveTimeoutMs = 0;
    std::chrono::steady_clock::time_point m_lastProgress;
    bool m_connected = false;
    bool m_done = false;
    int m_result = 0;  // the transfer's CURLcode once done
    DWORD m_error = 0; // a failure of ours that ended the exchange
    bool m_skipped = false;
    bool m_paused = false;

    // The response.
    size_t m_headerBytes = 0;
    bool m_headerOverflow = false;
    bool m_headersDone = false;
    int m_status = 0;
    std::string m_statusText, m_version;
    std::vector<std::string> m_lines;
    std::vector<std::pair<std::string, std::string>> m_fields;

    // The body: what arrived and was not read yet, and a reader's own buffer
    // while a read waits.
    std::vector<char> m_buffer;
    size_t m_head = 0, m_tail = 0;
    char* m_direct = nullptr;
    size_t m_directWant = 0, m_directGot = 0;
};

} // namespace platform::net
