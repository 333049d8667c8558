// The string-table ids of the tracker announces' log lines.
#pragma once

#include "platform/core/types.h"

enum : UINT {
    IDS_BT_TRACKER_ERROR = 7450,
    IDS_BT_TRACKER_RESPONSE = 7451,
    IDS_BT_TRACKER_PARSE_ERROR = 7484,
};
