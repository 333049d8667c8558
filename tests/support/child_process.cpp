/*
 * Starts a helper program with fork and exec, reads its standard output through a pipe, and finds
 * or probes loopback TCP ports. The constructor resolves the program's path and creates the pipe
 * before it forks; the parent keeps the read end, which ReadLine drains through a buffer that
 * lasts between calls. Stop ends and reaps the child and closes the pipe, and the destructor calls
 * it too, so an explicit Stop is optional.
 */
#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

namespace testsupport {
namespace {

sockaddr_in Loopback(unsigned short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

std::string Locate(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program;
    std::string path = std::string(getenv("PATH") ? getenv("PATH") : "") + ":/usr/sbin:/sbin";
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        // For the last entry end is npos, and npos - start still exceeds what is left, so substr
        // takes the rest of the text.
        std::string candidate = path.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    throw std::runtime_error("program not found: " + program);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
    std::string program = Locate(arguments.at(0));
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    m_pid = fork();
    if (m_pid == 0) {
        // The partner ends with the test even when the test does not end well.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and unwritten stream buffers copied from the parent. A
        // failed exec therefore shows up as an early end of the output, not as an exception.
        _exit(127);
    }
    // With a write end still open here, read would never report the end of the output after the
    // child exits.
    close(pipeFds[1]);
    m_output = pipeFds[0];
    if (m_pid < 0) {
        // A constructor that throws gets no destructor call, so the read end is closed by hand.
        close(m_output);
        throw std::runtime_error("cannot start " + program);
    }
}

ChildProcess::~ChildProcess() { Stop(); }

std::string ChildProcess::ReadLine() {
    for (;;) {
        // The buffer comes first because one read can bring several lines: "a\nb\nc" gives "a",
        // then "b" without another read, while "c" waits for its line end or the end of the
        // output.
        if (size_t end = m_pending.find('\n'); end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        char chunk[256];
        ssize_t n = read(m_output, chunk, sizeof chunk);
        if (n <= 0)
            return std::exchange(m_pending, std::string());
        m_pending.append(chunk, static_cast<size_t>(n));
    }
}

void ChildProcess::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status;
        // Waiting reaps the child, so no zombie stays behind; the -1 then turns a second Stop into
        // a no-op.
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    if (m_output >= 0)
        close(m_output);
    m_output = -1;
}

unsigned short FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose, and getsockname reads the choice back.
    sockaddr_in a = Loopback(0);
    socklen_t length = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("no free port");
    close(fd);
    return ntohs(a.sin_port);
}

bool WaitForLoopbackPort(unsigned short port) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(port);
        bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (up)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace testsupport
