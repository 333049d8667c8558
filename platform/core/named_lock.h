// Names shared by the processes of one user on one device root, held through
// lock files (flock) in a folder only that user can reach. Behind the named
// mutexes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder of these locks and of the other per-user meeting points of the
// processes ($XDG_RUNTIME_DIR/brisvane, else ".locks" beside the device root),
// made with mode 0700. Empty with the last error set when it is not the user's
// own or others may enter it.
std::string PrivateRuntimeFolder();

// A short file name (16 hexadecimal digits) for a name on the current device
// root.
std::string DeviceScopedKey(std::string_view name);

// Opens the lock file of `name` and holds it for as long as the descriptor stays
// open. *existed tells whether another process held it already. -1 with the last
// error set when the lock folder is missing, foreign or not private, or the file
// cannot be locked.
int HoldNamedLock(std::string_view name, bool* existed);

} // namespace platform
