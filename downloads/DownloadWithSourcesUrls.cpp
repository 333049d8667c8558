// Sources added from links and from lists of links and addresses.
#include <algorithm>

#include "app/TextUtils.h"
#include "bittorrent/SHA1.h"
#include "downloads/Download.h"
#include "downloads/DownloadSource.h"
#include "downloads/DownloadWithSources.h"
#include "downloads/SourceLink.h"
#include "net/Network.h"

namespace {

constexpr int kNameFrom = 8;
constexpr int kMinNamedUrl = 10;
constexpr TCHAR kDefaultName[] = u"default.htm";
constexpr int kMinStampSpace = 2;

// Commas inside double quotes become backquotes, and the quotes spaces, so
// that a quoted link holding a comma survives the split at commas.
CString ProtectQuotedCommas(LPCTSTR text) {
    CString result(text);
    BOOL quoted = FALSE;
    for (int i = 0; i < result.GetLength(); ++i) {
        if (result[i] == u'"') {
            quoted = !quoted;
            result.SetAt(i, u' ');
        } else if (quoted && result[i] == u',') {
            result.SetAt(i, u'`');
        }
    }
    // The added comma closes the last entry, so the search for commas in AddUrlList finds that one
    // too.
    return result + u",";
}

} // namespace

BOOL CDownloadWithSources::AddUrlSource(LPCTSTR url, BOOL checkAddress, const FILETIME* lastSeen) {
    if (!url || !*url)
        return FALSE;
    const BOOL hashAuth = *url == u'@';
    // The mark is not part of the link: parsing, the refused list and the new source all get the
    // text after it.
    if (hashAuth)
        ++url;
    CSourceLink link;
    if (!link.Parse(url, TRUE))
        return FALSE;
    if (checkAddress && (link.m_pAddress.s_addr == Network.GetOwnAddress().sin_addr.s_addr ||
                         Network.IsReservedAddress(&link.m_pAddress, TRUE)))
        return FALSE;
    if (m_pFailedSources.Find(url))
        return FALSE;
    // Only two known hashes that differ refuse the link; when either side has none, it passes.
    if (link.m_bSHA1 && m_bSHA1 && !std::equal(m_pSHA1, m_pSHA1 + sizeof(m_pSHA1), link.m_pSHA1))
        return FALSE;
    if (m_sDisplayName.IsEmpty())
        NameFromUrl(url);
    return AddSource(new CDownloadSource(static_cast<CDownload*>(this), url, hashAuth, lastSeen));
}

void CDownloadWithSources::NameFromUrl(const CString& url) {
    if (url.GetLength() < kMinNamedUrl)
        return;
    const CString rest = url.Mid(kNameFrom);
    const int slash = rest.ReverseFind(u'/');
    CString name;
    if (slash >= 0) {
        name = rest.Mid(slash + 1);
        const int query = name.Find(u'?');
        if (query >= 0)
            name = name.Left(query);
        name = UrlDecode(name);
    }
    m_sDisplayName = name.IsEmpty() ? CString(kDefaultName) : name;
}

int CDownloadWithSources::AddUrlList(LPCTSTR text, BOOL checkAddress) {
    if (!text)
        return 0;
    const CString list = ProtectQuotedCommas(text);
    int added = 0;
    for (int start = 0, comma; (comma = list.Find(u',', start)) >= 0; start = comma + 1) {
        CString entry = list.Mid(start, comma - start);
        entry.TrimLeft();
        if (entry.Find(u"://") >= 0) {
            FILETIME stamp = {};
            BOOL stamped = FALSE;
            const int space = entry.ReverseFind(u' ');
            // The text after the last space is cut off whether or not it parses as a stamp. This
            // also removes the blank that a closing quote was turned into.
            if (space >= kMinStampSpace) {
                stamped = ParseUtcMinuteStamp(entry.Mid(space + 1), &stamp);
                entry = entry.Left(space);
                entry.TrimRight();
            }
            // Brings back the commas that ProtectQuotedCommas hid, now that the split is done.
            entry.Replace(u'`', u',');
            added += AddUrlSource(entry, checkAddress, stamped ? &stamp : nullptr) ? 1 : 0;
            continue;
        }
        const int colon = entry.Find(u':');
        // An address entry needs text before the colon, and the download's SHA-1 to build a link
        // from.
        if (colon < 1 || !m_bSHA1)
            continue;
        IN_ADDR address = {};
        CString portText = entry.Mid(colon + 1);
        portText.TrimRight();
        const WORD port = ParsePort(portText);
        if (!port || !ParseDottedAddress(entry.Left(colon), &address) || Network.IsReservedAddress(&address))
            continue;
        CString url;
        url.Format(u"http://%s:%i/uri-res/N2R?%s", DottedAddress(address), port, HashToBase32(m_pSHA1, TRUE));
        // The built link takes the same path as a given one, so the refused list and the duplicate
        // check apply to it as well.
        added += AddUrlSource(url, checkAddress) ? 1 : 0;
    }
    return added;
}
