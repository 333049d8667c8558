// Random bytes from the host's secure source, for keys, nonces, peer ids and
// GUIDs.
#pragma once

#include <cstddef>

namespace platform {

// Fills the buffer from getrandom; false only when the host cannot give the
// bytes (the buffer is then left undefined).
bool FillSecureRandom(void* buffer, std::size_t size);

} // namespace platform
