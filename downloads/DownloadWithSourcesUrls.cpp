// Sources added from links and from lists of links and addresses.
#include <algorithm>
#include <vector>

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
// An entry starts with a non-blank character, so cutting at index 2 or later leaves text before
// the stamp.
constexpr int kMinStampSpace = 2;

// Commas inside double quotes become backquotes, and the quotes spaces, so
// that a quoted link holding a comma survives the split at commas.
CString ProtectQuotedCommas(LPCTSTR text) {
    // Characters are replaced one for one, so the indexes stay valid during the walk.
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
    // The added comma closes the last entry, so the split loop needs no special case for it: "a,b"
    // becomes "a,b," and yields "a" and "b".
    return result + u",";
}

struct SourceListEntry {
    CString text;
    BOOL isUrl = FALSE;
    BOOL stamped = FALSE;
    FILETIME stamp = {};
};

// The entries of a comma-separated list, trimmed at their start: links, with
// their stamps taken off, and anything else as it stands.
std::vector<SourceListEntry> SplitSourceList(LPCTSTR text) {
    std::vector<SourceListEntry> entries;
    if (!text)
        return entries;
    const CString list = ProtectQuotedCommas(text);
    for (int start = 0, comma; (comma = list.Find(u',', start)) >= 0; start = comma + 1) {
        SourceListEntry entry;
        entry.text = list.Mid(start, comma - start);
        entry.text.TrimLeft();
        entry.isUrl = entry.text.Find(u"://") >= 0;
        if (entry.isUrl) {
            const int space = entry.text.ReverseFind(u' ');
            // What follows the last space is cut off whether or not it parses as a stamp. That
            // also removes the space a closing quote turned into; TrimRight takes the one left
            // between a quoted link and its stamp.
            if (space >= kMinStampSpace) {
                entry.stamped = ParseUtcMinuteStamp(entry.text.Mid(space + 1), &entry.stamp);
                entry.text = entry.text.Left(space);
                entry.text.TrimRight();
            }
            entry.text.Replace(u'`', u',');
        }
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

BOOL CDownloadWithSources::AddUrlSource(LPCTSTR url, BOOL checkAddress, const FILETIME* lastSeen) {
    if (!url || !*url)
        return FALSE;
    const BOOL hashAuth = *url == u'@';
    // The marker is stripped first, so parsing, the refused-link lookup and the new source all see
    // the plain link.
    if (hashAuth)
        ++url;
    // Never a name lookup here: sources are added under the transfers lock
    // (LookUpHosts does the lookups beforehand, outside it).
    CSourceLink link;
    if (!link.Parse(url, FALSE))
        return FALSE;
    if (checkAddress && (link.m_pAddress.s_addr == Network.GetOwnAddress().sin_addr.s_addr ||
                         Network.IsReservedAddress(&link.m_pAddress, TRUE)))
        return FALSE;
    if (m_pFailedSources.Find(url))
        return FALSE;
    // Hashes are compared only when both sides have one; a link without a hash is accepted.
    if (link.m_bSHA1 && m_bSHA1 && !std::equal(m_pSHA1, m_pSHA1 + sizeof(m_pSHA1), link.m_pSHA1))
        return FALSE;
    // Only an empty name is filled, so later links do not rename the download.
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
    // A link ending in a slash leaves the name empty and gets the default too.
    m_sDisplayName = name.IsEmpty() ? CString(kDefaultName) : name;
}

void CDownloadWithSources::LookUpHosts(LPCTSTR text) {
    for (const SourceListEntry& entry : SplitSourceList(text))
        if (entry.isUrl) {
            CSourceLink link;
            // The parse result is dropped; only the lookup matters. The "@" is removed as in
            // AddUrlSource, so both parse the same text.
            link.Parse(entry.text[0] == u'@' ? entry.text.Mid(1) : entry.text, TRUE);
        }
}

int CDownloadWithSources::AddUrlList(LPCTSTR text, BOOL checkAddress) {
    int added = 0;
    for (const SourceListEntry& entry : SplitSourceList(text)) {
        if (entry.isUrl) {
            added += AddUrlSource(entry.text, checkAddress, entry.stamped ? &entry.stamp : nullptr) ? 1 : 0;
            continue;
        }
        const int colon = entry.text.Find(u':');
        // Covers a missing colon (-1) and a leading one (0), and thus empty entries. Without a
        // SHA-1 there is nothing to ask the host for.
        if (colon < 1 || !m_bSHA1)
            continue;
        IN_ADDR address = {};
        CString portText = entry.text.Mid(colon + 1);
        portText.TrimRight();
        const WORD port = ParsePort(portText);
        // A port of 0 counts as unreadable. Reserved addresses are refused here even when
        // checkAddress is FALSE, unlike for links.
        if (!port || !ParseDottedAddress(entry.text.Left(colon), &address) ||
            Network.IsReservedAddress(&address))
            continue;
        CString url;
        // The request names the file by its hash, so no path on the host has to be known.
        url.Format(u"http://%s:%i/uri-res/N2R?%s", DottedAddress(address), port, HashToBase32(m_pSHA1, TRUE));
        added += AddUrlSource(url, checkAddress) ? 1 : 0;
    }
    return added;
}
