#include "platform/core/environment.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex g_lock;
std::filesystem::path g_root;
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
    std::lock_guard guard(g_lock);
    if (g_root.empty()) {
        g_root = DefaultRoot();
        std::error_code ec;
        std::filesystem::create_directories(g_root, ec);
    }
    return g_root;
}

void SetDeviceRootDir(const std::filesystem::path& dir) {
    std::lock_guard guard(g_lock);
    g_root = dir;
    std::error_code ec;
    std::filesystem::create_directories(g_root, ec);
    g_generation.fetch_add(1);
}

unsigned DeviceRootGeneration() { return g_generation.load(); }

} // namespace platform
