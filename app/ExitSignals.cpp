/*
 * Turns SIGINT and SIGTERM into reads on a watcher thread, which calls theApp.RequestExit for the
 * first. Blocking the signals keeps their default action from ending the process, and m_stop wakes
 * the watcher when the object is destroyed.
 */
#include "app/ExitSignals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>

#include "app/BrisvaneApp.h"

namespace {

sigset_t ExitSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

CExitSignals::CExitSignals() {
    sigset_t set = ExitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_signals = signalfd(-1, &set, SFD_CLOEXEC);
    m_stop = eventfd(0, EFD_CLOEXEC);
    if (m_signals >= 0 && m_stop >= 0)
        m_watcher = std::thread([this] { Watch(); });
}

CExitSignals::~CExitSignals() {
    if (m_watcher.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(m_stop, &one, sizeof one);
        // The watcher must have ended before the descriptors it polls are closed.
        m_watcher.join();
    }
    if (m_signals >= 0)
        close(m_signals);
    if (m_stop >= 0)
        close(m_stop);
}

void CExitSignals::Watch() {
    bool asked = false;
    for (;;) {
        pollfd fds[] = {{m_signals, POLLIN, 0}, {m_stop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Checked first, so a stop wins over a signal that arrives with it.
        if (fds[1].revents)
            return;
        signalfd_siginfo info;
        if (read(m_signals, &info, sizeof info) != sizeof info)
            continue;
        // Exits with 130 for SIGINT (2) or 143 for SIGTERM (15), running no destructors and saving
        // nothing.
        if (asked)
            std::_Exit(128 + static_cast<int>(info.ssi_signo));
        asked = true;
        theApp.RequestExit();
    }
}
