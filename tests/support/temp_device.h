// A fresh, empty device root (and with it a fresh registry) for one test.
#pragma once

#include <filesystem>

namespace testsupport {

class TempDevice {
public:
    TempDevice();
    ~TempDevice();
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;

    // The host folder behind the device root "\".
    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_base;
    std::filesystem::path m_root;
};

} // namespace testsupport
