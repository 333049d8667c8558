/*
 * Resolves host names to IPv4 addresses without tying a stoppable thread to the blocking resolver.
 * Such a thread starts a detached helper and waits for its event; a thread without a stop
 * descriptor calls the resolver itself. Both share one record, which lives until the last of them
 * lets go.
 */
#include "platform/net/resolver.h"

#include <poll.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/eventfd.h"
#include "platform/core/thread.h"
#include "platform/net/socket_os.h"
#include "platform/net/winsock.h"

namespace platform::net {
namespace {

struct Lookup {
    std::string name;
    std::mutex lock;
    int result = 0;
    std::vector<std::uint32_t> addresses;
    std::string canonical;
    EventFd done;

    void Run() {
        std::vector<std::uint32_t> found;
        std::string canonicalName;
        // Works on locals, so the lock is not held while the resolver blocks.
        int r = os::ResolveIPv4(name, found, canonicalName);
        std::lock_guard guard(lock);
        result = r;
        addresses = std::move(found);
        canonical = std::move(canonicalName);
        done.Set();
    }
};

int DeviceError(int r) {
    switch (r) {
    case 0:
        return 0;
    case -ENOENT:
        return -WSAHOST_NOT_FOUND;
    case -EAGAIN:
        return -WSATRY_AGAIN;
    default:
        return -WSANO_RECOVERY;
    }
}

} // namespace

int ResolveHost(const std::string& name, std::vector<std::uint32_t>& addresses, std::string& canonical) {
    // Nothing could interrupt the wait here, so a helper thread would gain nothing.
    if (CurrentStopFd() < 0)
        return DeviceError(os::ResolveIPv4(name, addresses, canonical));
    auto lookup = std::make_shared<Lookup>();
    lookup->name = name;
    if (!lookup->done.valid())
        return -WSAENOBUFS;
    try {
        // The lookup owns its record, so a caller that gave up leaves it to end
        // by itself.
        std::thread([lookup] { lookup->Run(); }).detach();
    } catch (const std::system_error&) {
        // If no thread can be started, the lookup still succeeds, but cannot be interrupted.
        return DeviceError(os::ResolveIPv4(name, addresses, canonical));
    }
    pollfd done{lookup->done.fd(), POLLIN, 0};
    if (WaitForDescriptors({&done, 1}, INFINITE) != WaitOutcome::Ready)
        return -WSAEINTR;
    // Run signals while still holding the lock, so this waits until it has let go.
    std::lock_guard guard(lookup->lock);
    addresses = lookup->addresses;
    canonical = lookup->canonical;
    return DeviceError(lookup->result);
}

} // namespace platform::net
