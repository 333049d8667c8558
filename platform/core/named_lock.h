// Names shared by the processes of one user on one device root, held through
// lock files (flock) in a folder only that user can reach. Behind the named
// mutexes.
#pragma once

#include <string_view>

namespace platform {

// Opens the lock file of `name` and holds it for as long as the descriptor stays
// open. *existed tells whether another process held it already. -1 with the last
// error set when the lock folder is missing, foreign or not private, or the file
// cannot be locked.
int HoldNamedLock(std::string_view name, bool* existed);

} // namespace platform
