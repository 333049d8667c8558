// The URL of a test partner on this machine.
#pragma once

#include <string>

#include "platform/core/utf8.h"

namespace testsupport {

// "scheme://127.0.0.1:port" followed by the path.
inline std::u16string LoopbackUrl(unsigned short port, const std::string& path, const char* scheme = "http") {
    return platform::Utf8ToUtf16(std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path);
}

} // namespace testsupport
