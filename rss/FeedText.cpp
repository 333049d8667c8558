#include "rss/FeedText.h"

#include "platform/core/compare.h"

int CompareFeedNames(LPCTSTR first, LPCTSTR second) {
    return CompareString(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH,
                         first ? first : u"", -1, second ? second : u"", -1) -
           CSTR_EQUAL;
}

CString TitleFromHtml(LPCTSTR text, int limit) {
    if (!text || !*text)
        return CString(u"No Title");
    const int room = (limit == 0 ? 255 : limit) - 2;
    std::u16string title;
    for (LPCTSTR p = text; *p && static_cast<int>(title.size()) < room; ++p) {
        if (*p == u'<' || *p == u'&') {
            // A tag up to its '>', an entity up to its ';' (both included).
            const TCHAR end = *p == u'<' ? u'>' : u';';
            while (p[1] && p[1] != end)
                ++p;
            if (!p[1])
                break;
            ++p;
        } else if (*p != u'\r' && *p != u'\n') {
            title += *p;
        }
    }
    return CString(std::move(title));
}
