// Text helpers of the feed reader: a plain title from HTML.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

// The text without its tags, entities and line breaks, at most limit - 2
// characters (a limit of 0 means 255); "No Title" for an empty text.
CString TitleFromHtml(LPCTSTR text, int limit);
