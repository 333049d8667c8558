// On the desktop a program is also ended by SIGINT (a terminal's Ctrl+C) and
// SIGTERM (a logout): the first one asks the application to exit as the user
// would, so that everything is saved; a second one ends the process at once.
#pragma once

#include <thread>

class CExitSignals {
public:
    // Blocks both signals in this thread and every thread started after it,
    // and watches them on a thread of its own. Build it before any other
    // thread starts.
    CExitSignals();
    ~CExitSignals();
    CExitSignals(const CExitSignals&) = delete;
    CExitSignals& operator=(const CExitSignals&) = delete;

private:
    void Watch();

    int m_signals = -1; // signalfd of SIGINT and SIGTERM
    int m_stop = -1;    // eventfd that ends the watch
    std::thread m_watcher;
};
