// The string-table ids of the feed reader's texts and log lines.
#pragma once

#include "platform/core/types.h"

enum : UINT {
    IDS_RSS_XML_OPEN_FAILED = 140,
    IDS_RSS_FORMAT_UNKNOWN = 141,
    IDS_RSS_SEARCH_INFO = 148,
    IDS_RSS_GUIDE_NAME = 153,
    IDS_RSS_FETCH_FAILED = 243,
    IDS_RSS_RETRIES_EXCEEDED = 244,
    IDS_RSS_QUEUE_FULL = 260,
    IDS_RSS_PRODUCT_SERVER = 312,
    IDS_RSS_NEWS_NAME = 313,
    IDS_RSS_SORT_UPDATE = 61217,
    IDS_RSS_SORT_AUTHOR = 61218,
    IDS_RSS_SORT_READ = 61219,
    IDS_RSS_SORT_NAME = 65020,
    IDS_RSS_SORT_DATE = 65021,
    IDS_PRODUCT_NAME = 57344,
};
