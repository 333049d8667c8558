// The current user's data-protection key, made on first use.
#pragma once

#include <array>
#include <filesystem>
#include <optional>

namespace platform::registry {

using UserKey = std::array<unsigned char, 32>;

// $BRISVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/brisvane, else
// ~/.config/brisvane.
std::filesystem::path UserConfigDir();

// The key from "protect.key" in that folder. A missing key is made from the
// secure source, in a folder of mode 0700 and a file of mode 0600, published
// whole (two processes making it at once agree on one). nullopt when the key
// cannot be read or made, or the file is not a 32-byte regular file.
std::optional<UserKey> LoadUserKey();

} // namespace platform::registry
