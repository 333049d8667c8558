// The device clock's settings, answered from the host.
#pragma once

#include "platform/core/types.h"

namespace platform::registry {

// The clock's key under HKEY_LOCAL_MACHINE and its zone offset value.
inline constexpr char16_t kClockKeyPath[] = u"Software\\Microsoft\\Clock";
inline constexpr char16_t kGmtOffsetName[] = u"GMT_OFFSET";

// Minutes to add to local time to reach UTC, from the host's zone as it is
// now, daylight saving included: -60 in Paris in winter, 300 in New York.
LONG HostGmtOffsetMinutes();

} // namespace platform::registry
