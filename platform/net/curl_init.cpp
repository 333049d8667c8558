/*
 * Runs libcurl's global set-up once, even when several threads arrive together.
 */
#include "platform/net/curl_init.h"

#include <curl/curl.h>

#include <mutex>

namespace platform::net {

void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace platform::net
