// A fresh, empty device root (and with it a fresh registry) for one test.
#pragma once

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace testsupport {

class TempDevice {
public:
    TempDevice();
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;

    // The host folder behind the device root "\".
    const std::filesystem::path& root() const { return m_root; }

private:
    TempFolder m_base{"brisvane-test"};
    std::filesystem::path m_root;
};

} // namespace testsupport
