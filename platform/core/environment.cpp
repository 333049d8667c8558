#include "platform/core/environment.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// The root is asked for while the program's singletons are built, so it is made
// on first use and kept until the process ends, whatever the order of static
// construction and destruction.
struct RootState {
    std::mutex lock;
    std::filesystem::path root;
};

RootState& State() {
    static RootState* state = new RootState;
    return *state;
}

std::atomic<unsigned> g_generation{1};

std::filesystem::path DefaultRoot() {
    std::string explicitRoot = EnvOr("BRISVANE_ROOT", "");
    if (!explicitRoot.empty())
        return explicitRoot;
    std::string data = EnvOr("XDG_DATA_HOME", "");
    if (data.empty())
        data = EnvOr("HOME", "/tmp") + "/.local/share";
    return std::filesystem::path(data) / "brisvane" / "device";
}

} // namespace

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::filesystem::path DeviceRootDir() {
    RootState& s = State();
    std::lock_guard guard(s.lock);
    if (s.root.empty()) {
        s.root = DefaultRoot();
        std::error_code ec;
        std::filesystem::create_directories(s.root, ec);
    }
    return s.root;
}

void SetDeviceRootDir(const std::filesystem::path& dir) {
    RootState& s = State();
    std::lock_guard guard(s.lock);
    s.root = dir;
    std::error_code ec;
    std::filesystem::create_directories(s.root, ec);
    g_generation.fetch_add(1);
}

unsigned DeviceRootGeneration() { return g_generation.load(); }

} // namespace platform
