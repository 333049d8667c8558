#include "downloads/SourceLink.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "bittorrent/SHA1.h"
#include "net/Network.h"
#include "platform/core/utf8.h"

namespace {

constexpr TCHAR kHttpPrefix[] = u"http://";
constexpr int kHttpPrefixLength = 7;
constexpr TCHAR kBtcPrefix[] = u"btc://";
constexpr int kBtcPrefixLength = 6;
constexpr int kMinBtcHostLength = 7;
// 32 base32 characters of 5 bits each make 160 bits, the 20 bytes of a hash field.
constexpr int kHashTextLength = 32;
constexpr TCHAR kUrnPath[] = u"/uri-res/N2R?";
constexpr int kUrnPathLength = 13;
constexpr WORD kHttpPort = 80;
constexpr WORD kBtcPort = 6881;
constexpr DWORD kMaxPort = 65535;

// A name or dotted address, optionally followed by ":" and a port. A port
// that is empty, oversized or anything but digits is refused rather than
// read as the default port.
BOOL IsHostPart(const CString& host) {
    // The split is at the first colon, so "a:b:80" is refused: "b:80" is not all digits. ":80"
    // fails for want of a name.
    const int colon = host.Find(u':');
    if (colon < 0)
        return !host.IsEmpty();
    return colon > 0 && ParsePort(host.Mid(colon + 1)) != 0;
}

// Host names that a parse allowed to look them up found, with their
// addresses, so that a parse that may not look names up (one under the
// transfers lock) still knows them. The oldest name goes first once the
// table is full.
class CKnownHosts {
public:
    static constexpr size_t kMaxNames = 256;

    void Remember(const CString& name, const IN_ADDR& address) {
        std::lock_guard lock(m_pSection);
        for (auto& known : m_pNames)
            if (known.first == name) {
                known.second = address;
                return;
            }
        if (m_pNames.size() == kMaxNames)
            m_pNames.pop_front();
        m_pNames.emplace_back(name, address);
    }
    BOOL Find(const CString& name, IN_ADDR* address) const {
        std::lock_guard lock(m_pSection);
        for (const auto& known : m_pNames)
            if (known.first == name) {
                *address = known.second;
                return TRUE;
            }
        return FALSE;
    }

private:
    mutable std::mutex m_pSection;
    std::deque<std::pair<CString, IN_ADDR>> m_pNames;
};

CKnownHosts& KnownHosts() {
    static CKnownHosts hosts;
    return hosts;
}

// The host of a host part, without its port, in lower case.
CString HostName(const CString& host) {
    const int colon = host.Find(u':');
    CString name = colon < 0 ? host : host.Left(colon);
    name.MakeLower();
    return name;
}

} // namespace

CString WithoutUserInfo(const CString& link) {
    int host = link.Find(u"://");
    if (host < 0)
        return link;
    host += 3;
    int end = host;
    while (end < link.GetLength() && link[end] != u'/' && link[end] != u'?' && link[end] != u'#')
        ++end;
    int at = link.Left(end).ReverseFind(u'@');
    if (at < host)
        return link;
    return link.Left(host) + link.Mid(at + 1);
}

WORD ParsePort(const CString& text) {
    // Five digits reach 99999 at most, which cannot overflow the sum; the range check at the end
    // then turns "65536" into 0.
    if (text.IsEmpty() || text.GetLength() > 5)
        return 0;
    DWORD port = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return 0;
        port = port * 10 + static_cast<DWORD>(text[i] - u'0');
    }
    return port <= kMaxPort ? static_cast<WORD>(port) : 0;
}

CString DottedAddress(const IN_ADDR& address) { return platform::FromUtf8(inet_ntoa(address)); }

BOOL ParseDottedAddress(const CString& text, IN_ADDR* address) {
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] >= 0x80)
            return FALSE;
    const ULONG value = inet_addr(platform::ToUtf8(text).c_str());
    if (value == INADDR_NONE)
        return FALSE;
    address->s_addr = value;
    return TRUE;
}

CSourceLink::CSourceLink(LPCTSTR url) {
    if (url)
        Parse(url, TRUE);
}

// The temporary is built without a url, so its constructor does not call Parse, which would come
// back here.
void CSourceLink::Clear() { *this = CSourceLink(); }

// The url must not point into this record's own strings, because they are dropped before it is
// read.
BOOL CSourceLink::Parse(LPCTSTR url, BOOL resolve) {
    Clear();
    if (!url)
        return FALSE;
    if (ParseHTTP(url, resolve))
        return TRUE;
    Clear();
    if (ParseBTC(url, resolve))
        return TRUE;
    Clear();
    return FALSE;
}

BOOL CSourceLink::ParseHTTP(LPCTSTR url, BOOL resolve) {
    const CString link(url);
    if (link.Left(kHttpPrefixLength).Compare(kHttpPrefix) != 0)
        return FALSE;
    // The host part ends where an HTTP client's would: at the path, the query
    // or the fragment, whichever comes first. Credentials run up to its last
    // "@", so the address checked here is the one they would be sent to.
    CString rest = link.Mid(kHttpPrefixLength);
    const int end = rest.FindOneOf(u"/?#");
    CString host = end < 0 ? rest : rest.Left(end);
    m_sPath = end < 0 ? CString(u"/") : rest.Mid(end);
    if (m_sPath[0] != u'/')
        m_sPath = u"/" + m_sPath;
    const int at = host.ReverseFind(u'@');
    if (at >= 0)
        host = host.Mid(at + 1);
    if (!IsHostPart(host))
        return FALSE;

    // A URN that gives no hash does not fail the link; m_bSHA1 just stays FALSE.
    if (m_sPath.Left(kUrnPathLength).CompareNoCase(kUrnPath) == 0) {
        const CString urn = m_sPath.Mid(kUrnPathLength);
        if (urn.Left(9).CompareNoCase(u"urn:sha1:") == 0 || urn.Left(13).CompareNoCase(u"urn:bitprint:") == 0)
            m_bSHA1 = HashFromUrn(urn, m_pSHA1);
    }
    // The link is kept whole, credentials included, while ResolveHost receives the bare host.
    m_sURL = link;
    m_nProtocol = kProtocolHTTP;
    return ResolveHost(host, kHttpPort, resolve);
}

BOOL CSourceLink::ParseBTC(LPCTSTR url, BOOL resolve) {
    const CString link(url);
    if (link.Left(kBtcPrefixLength).CompareNoCase(kBtcPrefix) != 0)
        return FALSE;
    const CString rest = link.Mid(kBtcPrefixLength);
    const int hostEnd = rest.Find(u'/');
    // A missing slash gives -1, which fails this test too.
    if (hostEnd < kMinBtcHostLength)
        return FALSE;
    const CString host = rest.Left(hostEnd);
    const int peerEnd = rest.Find(u'/', hostEnd + 1);
    if (peerEnd < 0)
        return FALSE;
    const CString peer = rest.Mid(hostEnd + 1, peerEnd - hostEnd - 1);
    // A peer id of another length is ignored and the link can still be taken, whereas the info
    // hash below is required.
    if (peer.GetLength() == kHashTextLength)
        m_bBTC = HashFromBase32(peer, m_pBTC);
    const CString hash = rest.Mid(peerEnd + 1);
    // The length is a minimum because the closing slash is still part of this text.
    if (hash.GetLength() < kHashTextLength || !HashFromBase32(hash, m_pBTH))
        return FALSE;
    m_bBTH = TRUE;
    if (!IsHostPart(host))
        return FALSE;
    m_sURL = link;
    m_nProtocol = kProtocolBT;
    return ResolveHost(host, kBtcPort, resolve);
}

BOOL CSourceLink::ResolveHost(const CString& host, int defaultPort, BOOL resolve) {
    m_sAddress = host;
    SOCKADDR_IN address = {};
    if (!CNetwork::Resolve(host, defaultPort, &address, resolve))
        return FALSE;
    const CString name = HostName(host);
    IN_ADDR dotted = {};
    if (!ParseDottedAddress(name, &dotted)) {
        if (resolve)
            KnownHosts().Remember(name, address.sin_addr);
        else
            KnownHosts().Find(name, &address.sin_addr);
    }
    m_pAddress = address.sin_addr;
    m_nPort = ntohs(address.sin_port);
    return TRUE;
}
