/*
 * Turns socket readiness, as epoll reports it, into signals on events that callers wait for. A
 * group is an epoll set keyed by socket id: harvesting it finds the ready sockets in the socket
 * table, lets them record, and signals the group's event if something new was recorded. A socket
 * event harvests its own group whenever a waiter tries to acquire it. Other events have their
 * groups harvested by one shared background thread, started on first use.
 */
#include "platform/net/socket_events.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/eventfd.h"
#include "platform/core/sync.h"
#include "platform/net/socket.h"

namespace platform::net {
namespace {

// The key of a descriptor in an epoll set that is no socket; SOCKET values
// start above it.
constexpr std::uint64_t kSignalKey = 0;

// A WSAEVENT: a manual-reset event of the platform's, signalled by
// SetEvent/WSASetEvent and by its sockets' network events.
class SocketEvent final : public KernelObject {
public:
    static std::shared_ptr<SocketEvent> Create() {
        HANDLE handle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        auto signal = LookupHandle(handle);
        CloseHandle(handle); // the event lives on as this object's signal
        if (!signal)
            return nullptr;
        auto event = std::make_shared<SocketEvent>(std::move(signal));
        // The event owns its group, while the group refers back weakly; two owning pointers would
        // form a cycle and neither would be freed.
        auto group = std::make_shared<EventGroup>(event);
        if (!group->valid())
            return nullptr;
        group->AddSignal(event->m_signal->WaitFd());
        event->m_group = std::move(group);
        return event;
    }

    explicit SocketEvent(std::shared_ptr<KernelObject> signal) : m_signal(std::move(signal)) {}
    const std::shared_ptr<EventGroup>& group() const { return m_group; }

    int WaitFd() override { return m_group->fd(); }
    bool TryAcquire() override {
        // Harvesting comes first because it sets m_signal when a socket records something new. In
        // the other order, a waiter woken by a socket would find the event still unsignalled.
        m_group->Harvest();
        return m_signal->TryAcquire();
    }
    bool SetSignal() override { return m_signal->SetSignal(); }
    bool ResetSignal() override { return m_signal->ResetSignal(); }

private:
    std::shared_ptr<KernelObject> m_signal;
    std::shared_ptr<EventGroup> m_group;
};

// Watches the groups of the platform's other events on a thread of its own,
// which lets their sockets record and signals the events.
class Watcher {
public:
    std::shared_ptr<EventGroup> GroupFor(const std::shared_ptr<KernelObject>& event) {
        std::lock_guard guard(m_lock);
        std::erase_if(m_watched, [](const Watched& w) { return w.group.expired(); });
        for (const Watched& w : m_watched)
            if (w.event.lock() == event)
                if (auto group = w.group.lock())
                    return group;
        if (!Start())
            return nullptr;
        auto group = std::make_shared<EventGroup>(event);
        epoll_event ev{};
        ev.events = EPOLLIN;
        // The first key is 1, past kSignalKey, and keys are not reused, so a late report for a
        // vanished group cannot reach another one.
        ev.data.u64 = ++m_lastKey;
        if (!group->valid() || epoll_ctl(m_epoll, EPOLL_CTL_ADD, group->fd(), &ev) != 0)
            return nullptr;
        m_watched.push_back({event, group, m_lastKey});
        return group;
    }

    void Stop() {
        std::thread thread;
        {
            std::lock_guard guard(m_lock);
            // The thread is moved out under the lock but joined after its release: Run takes the
            // same lock in Find, so joining under it could deadlock.
            thread = std::move(m_thread);
            m_watched.clear();
        }
        if (thread.joinable()) {
            m_stop.Set();
            thread.join();
            // Cleared only after the join; if it stayed set, the next thread started would return
            // at once.
            m_stop.Clear();
        }
    }

private:
    struct Watched {
        std::weak_ptr<KernelObject> event;
        std::weak_ptr<EventGroup> group;
        std::uint64_t key;
    };

    // Called with the lock held.
    bool Start() {
        if (m_epoll < 0) {
            m_epoll = epoll_create1(EPOLL_CLOEXEC);
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = kSignalKey;
            if (m_epoll < 0 || !m_stop.valid() || epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_stop.fd(), &ev) != 0)
                return false;
        }
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        return true;
    }

    void Run() {
        epoll_event ready[16];
        for (;;) {
            int n = epoll_wait(m_epoll, ready, 16, -1);
            if (n < 0 && errno != EINTR)
                return;
            for (int i = 0; i < n; ++i) {
                if (ready[i].data.u64 == kSignalKey)
                    return;
                if (auto group = Find(ready[i].data.u64))
                    group->Harvest();
            }
        }
    }

    std::shared_ptr<EventGroup> Find(std::uint64_t key) {
        std::lock_guard guard(m_lock);
        // The owning pointer handed back keeps the group alive while Run harvests it without
        // holding this lock.
        for (const Watched& w : m_watched)
            if (w.key == key)
                return w.group.lock();
        return nullptr;
    }

    std::mutex m_lock;
    std::vector<Watched> m_watched;
    std::uint64_t m_lastKey = kSignalKey;
    int m_epoll = -1;
    EventFd m_stop;
    std::thread m_thread;
};

Watcher& TheWatcher() {
    static Watcher* watcher = new Watcher; // lives until the process ends
    return *watcher;
}

} // namespace

EventGroup::EventGroup(std::weak_ptr<KernelObject> signalled)
    : m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_signalled(std::move(signalled)) {}

EventGroup::~EventGroup() {
    if (m_epoll >= 0)
        close(m_epoll);
}

void EventGroup::Register(SOCKET id, int fd, std::uint32_t& registered, std::uint32_t interest) {
    if (interest == registered)
        return;
    epoll_event ev{};
    ev.events = interest;
    ev.data.u64 = id;
    // Going from 0 to EPOLLIN adds the descriptor, from EPOLLIN to EPOLLIN | EPOLLOUT modifies it,
    // and from either to 0 deletes it.
    int op = registered == 0 ? EPOLL_CTL_ADD : interest == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    // A failed add or modify leaves the record unchanged, so the next call tries again. A delete
    // counts as done even on failure.
    if (epoll_ctl(m_epoll, op, fd, &ev) == 0 || op == EPOLL_CTL_DEL)
        registered = interest;
}

void EventGroup::AddSignal(int fd) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kSignalKey;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
}

bool EventGroup::Harvest() {
    constexpr int kBatch = 64;
    bool recorded = false;
    epoll_event ready[kBatch];
    // A bounded number of rounds: what is left keeps the set readable for the
    // next wait.
    for (int round = 0; round < 16; ++round) {
        // A zero timeout collects only what is ready now. A failed wait gives -1, which ends the
        // loop like any short batch; full batches allow up to 16 * 64 = 1024 reports per call.
        int n = epoll_wait(m_epoll, ready, kBatch, 0);
        for (int i = 0; i < n; ++i) {
            if (ready[i].data.u64 == kSignalKey)
                continue;
            // The set holds ids rather than pointers, so a socket that has already left the table
            // is simply passed over.
            if (auto socket = FindSocket(static_cast<SOCKET>(ready[i].data.u64)))
                recorded |= socket->OnReady(this, ready[i].events);
        }
        if (n < kBatch)
            break;
    }
    if (recorded)
        if (auto event = m_signalled.lock())
            event->SetSignal();
    return recorded;
}

std::shared_ptr<EventGroup> GroupOfEvent(HANDLE event) {
    auto object = LookupHandle(event);
    if (!object || object->WaitFd() < 0)
        return nullptr;
    // A socket event brings its own group and is harvested by its waiters, so it never involves
    // the watcher thread.
    if (auto own = std::dynamic_pointer_cast<SocketEvent>(object))
        return own->group();
    return TheWatcher().GroupFor(object);
}

HANDLE CreateSocketEvent() {
    auto event = SocketEvent::Create();
    return event ? RegisterHandle(event) : nullptr;
}

void StopWatchingEvents() { TheWatcher().Stop(); }

} // namespace platform::net
