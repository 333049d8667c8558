// libcurl's process-wide set-up, done once before the first use.
#pragma once

namespace platform::net {

void InitCurl();

} // namespace platform::net
