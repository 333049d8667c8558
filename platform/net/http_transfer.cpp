/*
 * Runs one HTTP request at a time on libcurl's multi interface and lets the caller pull the body
 * with blocking calls. Send resets the state, configures the easy handle and pumps until the final
 * response's headers are in; Available and Read pump further only when they need data. While
 * libcurl runs, it calls OnHeaderLine and OnBody, which fill the fields and either Read's buffer
 * or the bytes between m_head and m_tail. A full buffer pauses the transfer until Resume. Abort
 * only sets a flag and wakes the poll; Pump and the callbacks act on it.
 */
#include "platform/net/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/core/environment.h"
#include "platform/core/thread.h"
#include "platform/net/curl_init.h"
#include "platform/net/url.h"
#include "platform/net/wininet.h"

namespace platform::net {
namespace {

using url::EqualsNoCase;

// The body buffer: the transfer pauses when a chunk would not fit behind what
// waits to be read.
constexpr size_t kBodyBuffer = 1024 * 1024;
// The most libcurl receives and hands over at once (its own limit).
constexpr long kReceiveChunk = 512 * 1024;
// The most a response's header lines may take, 1xx responses included.
constexpr size_t kMaxHeaderBytes = 64 * 1024;

static_assert(CURL_LOCK_DATA_LAST <= 8, "one lock per kind of shared data");

// Locking and unlocking arrive as two separate calls from libcurl, so no scoped guard can be used;
// both pick the lock by the kind of data.
void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* share) {
    static_cast<HttpShare*>(share)->LockFor(data).lock();
}

void UnlockShare(CURL*, curl_lock_data data, void* share) {
    static_cast<HttpShare*>(share)->LockFor(data).unlock();
}

// Strips spaces and tabs only. The result points into the argument and lives no longer than its
// text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

DWORD WinInetError(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION:
        return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SEND_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    // Includes the write error that libcurl reports when a callback refuses data. Pump checks for
    // an abort or a header overflow first, so those keep their own codes.
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

} // namespace

// The comma operator makes the global set-up run before the first libcurl call.
HttpShare::HttpShare() : m_share((InitCurl(), curl_share_init())) {
    if (!m_share)
        return;
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, LockShare);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    // The callbacks get this address back, so the object must not move while the share is in use.
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

// Each HttpTransfer holds a shared_ptr to its share, so the share outlives the easy handles
// attached to it.
HttpShare::~HttpShare() { curl_share_cleanup(m_share); }

// A handle that could not be made stays null, and Send then reports an internal error.
HttpTransfer::HttpTransfer(std::shared_ptr<HttpShare> share)
    : m_share(std::move(share)), m_easy((InitCurl(), curl_easy_init())), m_multi(curl_multi_init()) {}

HttpTransfer::~HttpTransfer() {
    // The easy handle has to leave the multi handle before either is freed. The header list goes
    // last, because the easy handle refers to it.
    Detach();
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
    curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
}

void HttpTransfer::Detach() {
    if (m_attached)
        curl_multi_remove_handle(m_multi, m_easy);
    m_attached = false;
}

DWORD HttpTransfer::Send(const HttpRequestSpec& spec) {
    if (!m_easy || !m_multi || !m_share || !m_share->handle())
        return ERROR_INTERNET_INTERNAL_ERROR;
    Detach();
    m_receiveTimeoutMs = spec.receiveTimeoutMs;
    // m_aborted is not reset here, so once Abort was called a later Send also ends as cancelled.
    m_connected = m_done = m_skipped = m_paused = false;
    m_result = CURLE_OK;
    m_error = 0;
    m_headerBytes = 0;
    m_headerOverflow = m_headersDone = false;
    m_status = 0;
    m_statusText.clear();
    m_version.clear();
    m_lines.clear();
    m_fields.clear();
    m_head = m_tail = 0;
    if (!Configure(spec) || curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
        return ERROR_INTERNET_INTERNAL_ERROR;
    m_attached = true;
    if (DWORD e = Pump([this] { return m_headersDone; }))
        return e;
    // Pump also returns 0 when the transfer ended early. If libcurl saw no error but no final
    // status of 200 or above came, the response counts as invalid.
    if (!m_headersDone)
        return m_result != CURLE_OK ? EndResult() : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return 0;
}

bool HttpTransfer::Configure(const HttpRequestSpec& spec) {
    CURL* e = m_easy;
    // Drops the previous request's options, among them the pointer to the old header list, before
    // that list is freed.
    curl_easy_reset(e);
    curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
    curl_slist* list = nullptr;
    for (const auto& h : spec.headers)
        list = curl_slist_append(list, h.c_str());
    // libcurl keeps only the pointer, so the list must live until the next Configure or the
    // destructor.
    m_headerList = list;

    bool ok = curl_easy_setopt(e, CURLOPT_URL, spec.url.c_str()) == CURLE_OK;
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SHARE, m_share->handle());
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, spec.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    // A redirect is not followed; its 3xx status and headers go to the caller.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    if (spec.head)
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    if (!spec.userAgent.empty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, spec.userAgent.c_str());
    if (!spec.referer.empty())
        curl_easy_setopt(e, CURLOPT_REFERER, spec.referer.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeaderData);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBodyData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    // Called when the connection is ready and the request is about to be sent; from then on Pump
    // applies the receive timeout.
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveChunk);
    // 0 selects libcurl's own default here, not an endless wait.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(spec.connectTimeoutMs));
    // Without this, a proxy's "200 Connection established" would reach OnHeaderLine and pass for
    // the server's final response.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!spec.user.empty() || !spec.password.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(e, CURLOPT_USERNAME, spec.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, spec.password.c_str());
    }
    switch (spec.proxyMode) {
    case HttpRequestSpec::Proxy::None:
        curl_easy_setopt(e, CURLOPT_PROXY, ""); // the environment's proxy is not used either
        break;
    case HttpRequestSpec::Proxy::Given:
        curl_easy_setopt(e, CURLOPT_PROXY, spec.proxy.c_str());
        break;
    // With no proxy option set, libcurl looks at the proxy environment variables itself.
    case HttpRequestSpec::Proxy::Environment:
        break;
    }
    if (!spec.proxyUser.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, spec.proxyUser.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, spec.proxyPassword.c_str());
    }
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string authorities = EnvOr("BRISVANE_CA_FILE", "");
    if (!authorities.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, authorities.c_str());
    return ok;
}

// Drives the transfer until the condition holds, the transfer ends or the buffer is full. All
// three return 0, even when the transfer ended in failure, so callers check m_done and ask
// EndResult. An error stored in m_error stays until the next Send.
DWORD HttpTransfer::Pump(const std::function<bool()>& satisfied) {
    using Clock = std::chrono::steady_clock;
    m_lastProgress = Clock::now();
    for (;;) {
        if (m_aborted)
            return ERROR_INTERNET_OPERATION_CANCELLED;
        if (m_error)
            return m_error;
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK)
            return m_error = ERROR_INTERNET_INTERNAL_ERROR;
        int left = 0;
        // The end of the transfer is known only from these messages, so the queue is emptied after
        // each perform.
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                m_done = true;
                m_result = msg->data.result;
            }
        }
        // Asked again, because Abort may come during perform. A refusing callback makes libcurl
        // end with a general write error, and this check and the next give the real cause instead.
        if (m_aborted)
            return ERROR_INTERNET_OPERATION_CANCELLED;
        if (m_headerOverflow)
            return m_error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
        if (satisfied() || m_done || m_paused)
            return 0;

        long waitMs = 1000;
        // Before the connection is up, the connect timeout set in Configure is the limit.
        // Afterwards the idle time counts from the last header or body data: with a limit of 30000
        // ms and 29400 ms idle, the wait is at most 600 ms.
        if (m_connected) {
            auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastProgress);
            if (idle.count() >= static_cast<long>(m_receiveTimeoutMs))
                return m_error = ERROR_INTERNET_TIMEOUT;
            waitMs = std::min<long>(waitMs, static_cast<long>(m_receiveTimeoutMs) - idle.count());
        }
        // Lets a request to stop this thread end the wait at once; a negative descriptor means
        // there is nothing to watch.
        curl_waitfd stop{CurrentStopFd(), CURL_WAIT_POLLIN, 0};
        bool watchStop = stop.fd >= 0;
        curl_multi_poll(m_multi, watchStop ? &stop : nullptr, watchStop ? 1 : 0, static_cast<int>(waitMs),
                        nullptr);
        if (watchStop && stop.revents)
            return m_error = ERROR_INTERNET_OPERATION_CANCELLED;
    }
}

void HttpTransfer::Abort() {
    m_aborted = true;
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

void HttpTransfer::Resume() {
    if (m_paused) {
        // Cleared before the call, because libcurl may deliver the held chunk inside
        // curl_easy_pause, and OnBody may then set the flag again.
        m_paused = false;
        curl_easy_pause(m_easy, CURLPAUSE_CONT);
    }
}

DWORD HttpTransfer::EndResult() const {
    if (m_aborted)
        return ERROR_INTERNET_OPERATION_CANCELLED;
    if (m_error)
        return m_error;
    return WinInetError(static_cast<CURLcode>(m_result));
}

// Waits only when nothing is buffered. A return of 0 with a count of 0 means the end of the body;
// a failed transfer gives its error once the buffer is empty.
DWORD HttpTransfer::Available(DWORD& count) {
    count = 0;
    if (!m_headersDone)
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    if (m_skipped)
        return 0;
    if (Buffered() == 0 && !m_done) {
        Resume();
        if (DWORD e = Pump([this] { return Buffered() > 0; }))
            return e;
    }
    count = static_cast<DWORD>(std::min<size_t>(Buffered(), 0xFFFFFFFF));
    return count == 0 && m_done ? EndResult() : 0;
}

DWORD HttpTransfer::Read(char* buffer, DWORD size, DWORD& count) {
    count = 0;
    if (!m_headersDone)
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    if (m_skipped)
        return 0;
    // Buffered bytes are older than any still to come, so they go first. Fewer than size means the
    // buffer is now empty, and writing directly behind them keeps the order.
    size_t got = TakeBuffered(buffer, size);
    DWORD e = 0;
    if (got < size && !m_done) {
        // What arrives goes straight into the caller's buffer.
        m_direct = buffer + got;
        // Set before Resume, which may already deliver data. For 100 bytes asked and 30 buffered
        // this is 70; a chunk of 200 then gives 70 to the caller and 130 to the buffer.
        m_directWant = size - got;
        m_directGot = 0;
        Resume();
        e = Pump([this] { return m_directGot == m_directWant; });
        got += m_directGot;
        // The memory belongs to the caller, so no later callback may still find the pointer.
        m_direct = nullptr;
        m_directWant = m_directGot = 0;
    }
    count = static_cast<DWORD>(got);
    if (got > 0)
        return 0; // a failure is reported by the next call
    if (e)
        return e;
    return m_done && Buffered() == 0 ? EndResult() : 0;
}

size_t HttpTransfer::TakeBuffered(char* out, size_t size) {
    size_t n = std::min(size, Buffered());
    if (n == 0)
        return 0;
    std::memcpy(out, m_buffer.data() + m_head, n);
    m_head += n;
    // Starting over at the front of an empty buffer saves OnBody from moving bytes.
    if (m_head == m_tail)
        m_head = m_tail = 0;
    return n;
}

size_t HttpTransfer::OnBodyData(char* data, size_t size, size_t count, void* self) {
    return static_cast<HttpTransfer*>(self)->OnBody(data, size * count);
}

size_t HttpTransfer::OnBody(const char* data, size_t length) {
    // Returning fewer bytes than were offered makes libcurl end the transfer.
    if (m_aborted)
        return 0;
    m_lastProgress = std::chrono::steady_clock::now();
    size_t taken = 0;
    if (m_direct) {
        taken = std::min(length, m_directWant - m_directGot);
        std::memcpy(m_direct + m_directGot, data, taken);
        m_directGot += taken;
    }
    size_t rest = length - taken;
    if (rest == 0)
        return length;
    // A chunk that would not fit waits in libcurl, unless part of it was
    // taken already or nothing waits before it.
    if (taken == 0 && Buffered() > 0 && Buffered() + rest > kBodyBuffer) {
        m_paused = true;
        // libcurl offers the same chunk again after Resume, so a byte already copied from it would
        // appear twice.
        return CURL_WRITEFUNC_PAUSE;
    }
    // Moves the waiting bytes to the front before growing. In a 1024 KiB buffer with head at 600
    // and tail at 900, a chunk of 200 does not fit behind the tail; after the move the tail is at
    // 300 and no resize is needed.
    if (m_buffer.size() - m_tail < rest) {
        if (Buffered() > 0)
            std::memmove(m_buffer.data(), m_buffer.data() + m_head, Buffered());
        m_tail -= m_head;
        m_head = 0;
        if (m_buffer.size() - m_tail < rest)
            m_buffer.resize(std::max(kBodyBuffer, m_tail + rest));
    }
    std::memcpy(m_buffer.data() + m_tail, data + taken, rest);
    m_tail += rest;
    return length;
}

size_t HttpTransfer::OnHeaderData(char* data, size_t size, size_t count, void* self) {
    // The callback must return the full length, line ending included, or libcurl takes it for a
    // failure.
    size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return static_cast<HttpTransfer*>(self)->OnHeaderLine(line, length);
}

size_t HttpTransfer::OnHeaderLine(std::string_view line, size_t length) {
    if (m_aborted)
        return 0;
    // Adds up over the whole transfer, including trailers after a chunked body; only Send sets it
    // back.
    m_headerBytes += length;
    if (m_headerBytes > kMaxHeaderBytes) {
        m_headerOverflow = true;
        return 0;
    }
    m_lastProgress = std::chrono::steady_clock::now();
    if (line.starts_with("HTTP/")) {
        // A new response (after a 1xx): "HTTP/1.1 200 OK".
        m_lines.assign(1, std::string(line));
        m_fields.clear();
        size_t space = line.find(' ');
        m_version = std::string(line.substr(0, space));
        std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        m_status = 0;
        // Reads at most three digits. For "HTTP/1.1 200 OK" the status grows 2, 20, 200 and the
        // text left is "OK"; without a space the status stays 0 and the text is empty.
        size_t i = 0;
        for (; i < rest.size() && i < 3 && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
            m_status = m_status * 10 + (rest[i] - '0');
        m_statusText = std::string(Trim(rest.substr(i)));
        return length;
    }
    // The blank line ends one header block. After a 1xx status the real response is still to come,
    // so the wait goes on.
    if (line.empty()) {
        if (m_status >= 200)
            m_headersDone = true;
        return length;
    }
    if (m_lines.empty())
        return length; // no status line yet
    m_lines.emplace_back(line);
    // A line that starts with a blank continues the field before it: "X-A: one" followed by "
    // two" gives "one two".
    if ((line[0] == ' ' || line[0] == '\t') && !m_fields.empty()) {
        m_fields.back().second += ' ';
        m_fields.back().second += Trim(line);
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        m_fields.emplace_back(std::string(Trim(line.substr(0, colon))),
                              std::string(Trim(line.substr(colon + 1))));
    }
    return length;
}

int HttpTransfer::OnConnected(void* self, char*, char*, int, int) {
    auto* t = static_cast<HttpTransfer*>(self);
    t->m_connected = true;
    // Restarts the idle clock, so that time spent connecting does not count against the receive
    // timeout.
    t->m_lastProgress = std::chrono::steady_clock::now();
    return CURL_PREREQFUNC_OK;
}

std::optional<std::string> HttpTransfer::Header(std::string_view name, size_t index) const {
    for (const auto& [fieldName, value] : m_fields)
        if (EqualsNoCase(fieldName, name) && index-- == 0)
            return value;
    return std::nullopt;
}

std::optional<std::uint64_t> HttpTransfer::ContentLength() const {
    // With a chunked body the chunks mark the end, so a Content-Length beside it is ignored.
    for (size_t i = 0; auto coding = Header("transfer-encoding", i); ++i)
        if (coding->find("chunked") != std::string::npos)
            return std::nullopt;
    auto text = Header("content-length");
    // Nineteen digits are at most 9999999999999999999, which fits in 64 bits; twenty could
    // overflow the sum below.
    if (!text || text->empty() || text->size() > 19)
        return std::nullopt;
    std::uint64_t length = 0;
    for (char c : *text) {
        // A sign, a space or a list such as "12, 12" makes the length unknown.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length;
}

} // namespace platform::net
