/*
 * Points the platform's device root at a folder inside the temporary one.
 */
#include "tests/support/temp_device.h"

#include "platform/core/environment.h"

namespace testsupport {

TempDevice::TempDevice() {
    m_root = m_base.path() / "device";
    platform::SetDeviceRootDir(m_root);
}

} // namespace testsupport
