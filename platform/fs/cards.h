// Storage cards: host folders named in BRISVANE_CARDS (separated by ':'), each
// mounted at "\<its folder name>".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::fs {

struct StorageCard {
    std::u16string name; // the mount name, e.g. "Storage Card"
    std::filesystem::path host;
};

// The cards present now (their folders exist), in the order listed. A name
// that is already taken gets a number, as the device numbers a second card
// ("Storage Card2").
std::vector<StorageCard> StorageCards();

} // namespace platform::fs
