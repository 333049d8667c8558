#include "rss/FeedText.h"

#include "app/TextUtils.h"
#include "platform/core/compare.h"
#include "platform/net/wininet.h"
#include "rss/FeedMessages.h"

namespace {

// How feed names are folded before they are compared.
constexpr DWORD kFeedNameFolding = NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;

// Splits the URL; FALSE when it cannot be split.
bool SplitUrl(LPCTSTR url, CString& server, CString& object, CString& fileName) {
    DWORD service = 0;
    INTERNET_PORT port = 0;
    if (!AfxParseURL(url, service, server, object, port))
        return false;
    const int slash = object.ReverseFind(u'/');
    fileName = slash < 0 ? CString() : object.Mid(slash + 1);
    const int query = fileName.Find(u'?');
    if (query >= 0)
        fileName = fileName.Left(query);
    // A decoded name may hold separators, "..", or characters no file name
    // takes: it names one file in its folder, nothing else.
    fileName = UrlDecode(fileName);
    fileName = fileName.IsEmpty() ? CString(u"default") : SafeFileName(fileName);
    return true;
}

} // namespace

int CompareFeedNames(LPCTSTR first, LPCTSTR second) {
    return CompareString(LOCALE_SYSTEM_DEFAULT, kFeedNameFolding, first ? first : u"", -1,
                         second ? second : u"", -1) -
           CSTR_EQUAL;
}

std::u16string FeedNameKey(const CString& name) {
    return platform::FoldForComparison(name.view(), kFeedNameFolding);
}

CString ProductAddress(LPCTSTR path) {
    CString server;
    server.LoadString(IDS_RSS_PRODUCT_SERVER);
    return server + path;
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

CString FileNameFromUrl(LPCTSTR url) {
    CString server, object, fileName;
    return SplitUrl(url, server, object, fileName) ? fileName : CString();
}

CString CacheNameFromUrl(LPCTSTR url) {
    CString server, object, fileName;
    if (!SplitUrl(url, server, object, fileName))
        return CString();
    CString name;
    name.Format(u"%s_%i_%s", server.GetString(), object.GetLength(), fileName.GetString());
    return SafeFileName(name);
}
