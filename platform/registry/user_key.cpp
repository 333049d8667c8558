#include "platform/registry/user_key.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/environment.h"
#include "platform/core/secure_random.h"

namespace platform::registry {
namespace {

constexpr char kKeyFileName[] = "protect.key";

bool ReadAll(int fd, unsigned char* buffer, size_t size) {
    while (size > 0) {
        ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* buffer, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads the key file; missing tells that there is none yet.
std::optional<UserKey> ReadKey(const std::filesystem::path& file, bool* missing) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    *missing = fd < 0 && errno == ENOENT;
    if (fd < 0)
        return std::nullopt;
    std::optional<UserKey> key;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size == static_cast<off_t>(UserKey{}.size())) {
        // A key that others can read is no longer the user's own; close it off.
        if ((info.st_mode & 077) != 0)
            ::fchmod(fd, 0600);
        UserKey bytes;
        if (ReadAll(fd, bytes.data(), bytes.size()))
            key = bytes;
    }
    ::close(fd);
    return key;
}

// Writes a new key under a temporary name and links it into place, so that no
// one ever reads half a key. False also when another process won the race.
bool MakeKey(const std::filesystem::path& file) {
    std::string pattern = file.string() + ".XXXXXX";
    int fd = ::mkstemp(pattern.data()); // mode 0600
    if (fd < 0)
        return false;
    UserKey bytes;
    bool ok = FillSecureRandom(bytes.data(), bytes.size()) && WriteAll(fd, bytes.data(), bytes.size()) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::link(pattern.c_str(), file.c_str()) == 0;
    ::unlink(pattern.c_str());
    return ok;
}

} // namespace

std::filesystem::path UserConfigDir() {
    std::string dir = EnvOr("BRISVANE_CONFIG_DIR", "");
    if (!dir.empty())
        return dir;
    std::string config = EnvOr("XDG_CONFIG_HOME", "");
    if (config.empty())
        config = EnvOr("HOME", "/tmp") + "/.config";
    return std::filesystem::path(config) / "brisvane";
}

std::optional<UserKey> LoadUserKey() {
    std::filesystem::path dir = UserConfigDir();
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    std::filesystem::path file = dir / kKeyFileName;
    bool missing = false;
    if (auto key = ReadKey(file, &missing); key || !missing)
        return key;
    MakeKey(file);
    return ReadKey(file, &missing);
}

} // namespace platform::registry
