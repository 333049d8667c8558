// Host name lookups for the socket interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

// The IPv4 addresses (network order) and canonical name of a host: 0, or the
// negated device error (WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY). The
// host's resolver blocks; a thread that can be asked to stop runs it aside and
// gives up with WSAEINTR when asked.
int ResolveHost(const std::string& name, std::vector<std::uint32_t>& addresses, std::string& canonical);

} // namespace platform::net
