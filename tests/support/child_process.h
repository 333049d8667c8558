// A test partner that runs beside a test (a web server, a scripted server) and
// is stopped when the object goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    // Starts the program (looked up in PATH, then /usr/sbin) with its
    // arguments; its standard output can be read line by line. It is ended
    // when the thread that started it ends.
    explicit ChildProcess(const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line the program prints (without its end), empty at the end.
    std::string ReadLine();
    // Asks the program to end and waits for it.
    void Stop();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_pending;
};

// A loopback port that was free a moment ago.
unsigned short FreeLoopbackPort();

// Waits until something accepts connections on the loopback port; FALSE after
// ten seconds.
bool WaitForLoopbackPort(unsigned short port);

} // namespace testsupport
