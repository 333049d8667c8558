// Text helpers of the feed reader: names compared as the feed tree compares
// them, the product's web addresses, a plain title from HTML, and file names
// made from URLs.
#pragma once

#include <string>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

// Negative, 0 or positive as the platform's comparison of the system locale
// orders the two texts, ignoring case, kana type and width.
int CompareFeedNames(LPCTSTR first, LPCTSTR second);
inline BOOL IsSameFeedName(LPCTSTR first, LPCTSTR second) { return CompareFeedNames(first, second) == 0; }
// The name as that comparison sees it: two names are the same exactly when
// their keys are equal.
std::u16string FeedNameKey(const CString& name);

// The product's web server followed by the path.
CString ProductAddress(LPCTSTR path);

// The text without its tags, entities and line breaks, at most limit - 2
// characters (a limit of 0 means 255); "No Title" for an empty text.
CString TitleFromHtml(LPCTSTR text, int limit);

// The file name of a URL: its object's last part, without the query,
// URL-decoded and made safe as one file name; "default" when empty. Empty
// when the URL does not split.
CString FileNameFromUrl(LPCTSTR url);
// The name of a URL's file in a cache: server, object length and file name
// as "host_17_logo.png" for "http://host/img/logo.png?s=1".
CString CacheNameFromUrl(LPCTSTR url);
