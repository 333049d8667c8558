// Where the device lives on the host, and the other settings read from the
// environment.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The host folder that is the device's root "\": BRISVANE_ROOT, else
// $XDG_DATA_HOME/brisvane/device (~/.local/share/brisvane/device). Created on
// first use.
std::filesystem::path DeviceRootDir();

// Points the device at another folder (tests use a fresh temporary one). Every
// layer that keeps state per device (files, registry) follows the change.
void SetDeviceRootDir(const std::filesystem::path& dir);

// A counter that changes whenever the device root does, so that layers with
// cached state can notice.
unsigned DeviceRootGeneration();

// An environment variable, or the fallback when it is unset or empty.
std::string EnvOr(const char* name, const std::string& fallback);

} // namespace platform
