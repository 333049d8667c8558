// The objects behind HINTERNET handles: sessions, connections and requests.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/handle.h"
#include "platform/net/http_transfer.h"
#include "platform/net/url.h"
#include "platform/net/wininet.h"

namespace platform::net {

class InternetObject : public KernelObject, public std::enable_shared_from_this<InternetObject> {
public:
    enum class Kind { Session, Connection, Request };

    InternetObject(Kind kind, std::shared_ptr<InternetObject> parent);
    Kind kind() const { return m_kind; }
    const std::shared_ptr<InternetObject>& parent() const { return m_parent; }

    // Gives the object a handle below its parent; null when the parent was
    // closed meanwhile.
    static HANDLE Register(const std::shared_ptr<InternetObject>& object);

    // Options, looked up from this object up to its session.
    void SetOption(DWORD option, std::variant<std::string, DWORD> value);
    std::optional<std::string> TextOption(DWORD option) const;
    std::optional<DWORD> NumberOption(DWORD option) const;

    // Closing the handle closes every object below and ends their calls.
    void OnHandleClosed() override;

protected:
    virtual void Abort() {}

private:
    const Kind m_kind;
    const std::shared_ptr<InternetObject> m_parent;
    mutable std::mutex m_lock;
    bool m_closed = false;
    HANDLE m_handle = nullptr;
    std::vector<std::weak_ptr<InternetObject>> m_children;
    std::map<DWORD, std::variant<std::string, DWORD>> m_options;
};

class Session final : public InternetObject {
public:
    Session(std::string agent, DWORD accessType, std::string proxies, std::string bypass);

    const std::string& agent() const { return m_agent; }
    const std::shared_ptr<HttpShare>& share() const { return m_share; }
    // How a request to this URL reaches its host.
    void ChooseProxy(const url::Parts& target, HttpRequestSpec& spec) const;

private:
    std::string m_agent;
    DWORD m_accessType;
    std::string m_proxies;
    std::vector<std::string> m_bypass;
    std::shared_ptr<HttpShare> m_share;
};

class Connection final : public InternetObject {
public:
    Connection(std::shared_ptr<InternetObject> session, std::string server, INTERNET_PORT port);
    const std::string& server() const { return m_server; }
    INTERNET_PORT port() const { return m_port; }

private:
    std::string m_server;
    INTERNET_PORT m_port;
};

class Request final : public InternetObject {
public:
    // A request of a connection, or (url set) a URL request of a session that
    // follows redirects.
    Request(std::shared_ptr<InternetObject> parent, std::string verb, std::string object, std::string version,
            std::string referer, std::string accept, DWORD flags, std::string url = {});

    // Adds header lines per HttpAddRequestHeaders; FALSE with the error set.
    bool AddHeaders(std::string_view lines, DWORD modifiers);
    // Sends (following redirects for a URL request), with extra header lines
    // for this sending only. 0 or a WinInet error.
    DWORD Send(std::string_view extraHeaders);

    // Calls on the request run one at a time; Abort does not wait for them.
    std::mutex& calls() { return m_calls; }
    HttpTransfer& transfer() { return m_transfer; }

private:
    void Abort() override { m_transfer.Abort(); }
    Session& session() const;
    DWORD SendTo(const std::string& target, const url::Parts& parts, bool withCredentials,
                 std::string_view extraHeaders);

    std::string m_verb, m_object, m_version, m_referer, m_accept;
    DWORD m_flags;
    std::string m_url;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::mutex m_calls;
    HttpTransfer m_transfer;
};

} // namespace platform::net
