/*
 * Creates a uniquely named temporary folder, points the platform's device root at a subfolder of
 * it, and removes the whole folder at the end.
 */
#include "tests/support/temp_device.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/core/environment.h"

namespace testsupport {

TempDevice::TempDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brisvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary device folder");
    m_base = pattern;
    m_root = m_base / "device";
    platform::SetDeviceRootDir(m_root);
}

TempDevice::~TempDevice() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
}

} // namespace testsupport
