// Text helpers of the feed reader: names compared as the feed tree compares
// them, and a plain title from HTML.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

// Negative, 0 or positive as the platform's comparison of the system locale
// orders the two texts, ignoring case, kana type and width.
int CompareFeedNames(LPCTSTR first, LPCTSTR second);
inline BOOL IsSameFeedName(LPCTSTR first, LPCTSTR second) { return CompareFeedNames(first, second) == 0; }

// The text without its tags, entities and line breaks, at most limit - 2
// characters (a limit of 0 means 255); "No Title" for an empty text.
CString TitleFromHtml(LPCTSTR text, int limit);
