/*
 * Checks an argument, then either logs it or starts xdg-open with it. OpenOnDesktop holds one lock
 * over the log write, the reaping and the spawn, so the helpers that touch the child list rely on
 * their caller for locking. PercentEncode stands apart: it has no shared state and prepares text
 * before it becomes part of such an argument.
 */
#include "platform/shell/launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/core/types.h"

extern char** environ;

namespace platform::shell {

namespace {

std::mutex g_lock;
std::vector<pid_t> g_children; // started and not yet reaped

// Children end on their own (xdg-open hands over and exits); their exit is
// collected at the next launch so that none stays a zombie for long.
void ReapFinished() {
    // waitpid gives 0 only while the child still runs; a collected pid or an error (-1) drops the
    // entry.
    std::erase_if(g_children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool AppendToLog(const char* logPath, const std::string& line) {
    int fd = open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    // A partial write counts as a failure, although its bytes stay in the log.
    bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    if (!written)
        SetLastError(ERROR_WRITE_FAULT);
    return written;
}

bool Spawn(const std::string& argument) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Closes descriptors from 3 upwards in the child, so that it keeps only the standard three.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    char program[] = "xdg-open";
    // The argument vector takes writable char pointers, hence the copy.
    std::string copy = argument;
    char* argv[] = {program, copy.data(), nullptr};
    pid_t pid = 0;
    // Returns the error number itself and does not report through errno. Success means that the
    // program was started, not that it opened anything.
    int error = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    g_children.push_back(pid);
    return true;
}

} // namespace

bool OpenOnDesktop(const std::string& argument) {
    if (argument.empty() || argument[0] == '-') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Read as unsigned, so that UTF-8 bytes from 0x80 up are not mistaken for controls. A newline
    // would also split the log's line.
    for (unsigned char c : argument)
        if (c < 0x20 || c == 0x7F) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    std::lock_guard guard(g_lock);
    // An empty variable counts as unset.
    if (const char* log = std::getenv("BRISVANE_LAUNCH_LOG"); log && *log)
        return AppendToLog(log, "xdg-open " + argument + "\n");
    ReapFinished();
    return Spawn(argument);
}

std::string PercentEncode(std::string_view bytes, std::string_view keep) {
    static const char kHex[] = "0123456789ABCDEF";
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        bool unreserved = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
        bool kept = c < 0x80 && keep.find(static_cast<char>(c)) != std::string_view::npos;
        // A kept "%" must begin a complete escape: with "%" in `keep`, "a%20b" stays as it is
        // while "100%" becomes "100%25".
        if (c == '%' && kept && !(i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2])))
            kept = false;
        // isalnum depends on the locale, so bytes from 0x80 up are excluded here; "é" (C3 A9)
        // becomes "%C3%A9".
        if ((c < 0x80 && unreserved) || kept) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace platform::shell
