#include "platform/core/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/environment.h"
#include "platform/core/types.h"

namespace platform {
namespace {

int OpenLockFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        SetLastError(errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_ACCESS_DENIED);
    return fd;
}

} // namespace

std::string PrivateRuntimeFolder() {
    std::string runtime = EnvOr("XDG_RUNTIME_DIR", "");
    std::filesystem::path folder = !runtime.empty() ? std::filesystem::path(runtime) / "brisvane"
                                                    : DeviceRootDir().parent_path() / ".locks";
    std::string path = folder.string();
    mkdir(path.c_str(), 0700);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return path;
}

// 64-bit FNV-1a, so that any name of any length maps to a safe, short file
// name.
std::string DeviceScopedKey(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&hash](std::string_view bytes) {
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 0x100000001b3ull;
        }
    };
    add(DeviceRootDir().string());
    add(std::string_view("\0", 1));
    add(name);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Every process that has the name open holds a shared lock on its file. A
// creator finds out whether it is the first by trying an exclusive lock, then
// turns it into a shared one; the gate file makes that check and turn one step
// against other creators.
int HoldNamedLock(std::string_view name, bool* existed) {
    std::string folder = PrivateRuntimeFolder();
    if (folder.empty())
        return -1;
    std::string base = folder + "/" + DeviceScopedKey(name);
    int gate = OpenLockFile(base + ".gate");
    if (gate < 0)
        return -1;
    int fd = OpenLockFile(base + ".lock");
    bool ok = fd >= 0 && flock(gate, LOCK_EX) == 0;
    if (ok) {
        *existed = flock(fd, LOCK_EX | LOCK_NB) != 0;
        ok = flock(fd, LOCK_SH | LOCK_NB) == 0;
        flock(gate, LOCK_UN);
    }
    close(gate);
    if (!ok && fd >= 0) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}

} // namespace platform
