/*
 * Builds the card list by walking the parts of BRISVANE_CARDS in order. Each part loses its
 * trailing separator, is dropped unless it is an existing folder with a valid name, and then gets
 * a mount name no earlier card holds.
 */
#include "platform/fs/cards.h"

#include <system_error>

#include "platform/core/environment.h"
#include "platform/core/utf8.h"
#include "platform/fs/names.h"
#include "platform/fs/path.h"

namespace platform::fs {
namespace {

bool NameTaken(const std::vector<StorageCard>& cards, std::u16string_view name) {
    for (const StorageCard& card : cards)
        if (NamesEqualNoCase(card.name, name))
            return true;
    return false;
}

// "/media/card/" and "/media/card" are the same folder.
std::filesystem::path WithoutTrailingSeparator(const std::filesystem::path& host) {
    std::filesystem::path normal = host.lexically_normal();
    // The root "/" has neither a file name nor a relative part, so it stays as it is.
    return normal.has_filename() || !normal.has_relative_path() ? normal : normal.parent_path();
}

} // namespace

std::vector<StorageCard> StorageCards() {
    std::vector<StorageCard> cards;
    std::string list = EnvOr("BRISVANE_CARDS", "");
    size_t start = 0;
    // With "a:b" the parts start at 0 and 2, then start becomes 4 and passes the size of 3.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::filesystem::path host = WithoutTrailingSeparator(list.substr(start, end - start));
        start = end + 1;
        std::error_code ec;
        if (host.empty() || !std::filesystem::is_directory(host, ec))
            continue;
        std::u16string name = Utf8ToUtf16(host.filename().string());
        if (!IsValidName(name))
            continue;
        std::u16string unique = name;
        // The number goes on the plain name each time, so a third "Card" tries "Card2" and gets
        // "Card3".
        for (int n = 2; NameTaken(cards, unique); ++n)
            unique = name + Utf8ToUtf16(std::to_string(n));
        cards.push_back({unique, host});
    }
    return cards;
}

} // namespace platform::fs
