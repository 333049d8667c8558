#include "rss/FeedText.h"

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
