#include "platform/registry/clock.h"

#include <ctime>

namespace platform::registry {

LONG HostGmtOffsetMinutes() {
    // localtime_r need not look at TZ again; tzset makes it follow a change.
    tzset();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return 0;
    return static_cast<LONG>(-local.tm_gmtoff / 60);
}

} // namespace platform::registry
