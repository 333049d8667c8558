// The string-table ids of the network service's log lines.
#pragma once

#include "platform/core/types.h"

enum : UINT {
    IDS_NETWORK_DISCONNECTING = 7137,
    IDS_NETWORK_DISCONNECTED = 7138,
    IDS_NETWORK_STARTING = 7139,
    IDS_NETWORK_LINK_FAILED = 65026,
    IDS_NETWORK_LINK_RELEASE_FAILED = 65027,
    IDS_NETWORK_LINK_WAITING = 65028,
    IDS_NETWORK_LINK_LOST = 65029,
};
