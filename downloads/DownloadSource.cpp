#include "downloads/DownloadSource.h"

#include <algorithm>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "bittorrent/DownloadTransferBT.h"
#include "bittorrent/SHA1.h"
#include "downloads/ArchiveFields.h"
#include "downloads/Download.h"
#include "downloads/Downloads.h"
#include "downloads/SourceLink.h"
#include "platform/core/filetime.h"
#include "platform/core/time.h"

namespace {

constexpr TCHAR kEd2kPrefix[] = u"ed2kftp://";
constexpr int kEd2kPrefixLength = 10;
// FILETIME counts units of 100 nanoseconds, so ten million of them make one second.
constexpr QWORD kFileTimeSecond = 10000000;
constexpr DWORD kShortWaitCap = 3600000; // an hour
constexpr DWORD kLongWaitCap = 86400000; // a day
constexpr DWORD kLongWaitFrom = 20;      // failures
constexpr DWORD kContentFailureLimit = 40;
constexpr DWORD kFailureLimit = 3;
constexpr DWORD kFewSources = 20;

// 2^failures times the base delay, capped; formed without overflow.
DWORD RetryDelay(DWORD failures, DWORD base) {
    const QWORD cap = failures < kLongWaitFrom ? kShortWaitCap : kLongWaitCap;
    // A 32-bit base shifted by at most 31 stays below 2^63, so the shift below cannot overflow;
    // from 32 failures on the cap is returned without shifting. A base of 0 means no delay at all.
    if (failures >= 32 || base == 0)
        return base ? static_cast<DWORD>(cap) : 0;
    // With a base of 5000 ms, 3 failures give 40000 ms; 10 failures would give 5120000 and are cut
    // to the hour; from 20 failures on the cap is the day.
    return static_cast<DWORD>(std::min(static_cast<QWORD>(base) << failures, cap));
}

// The address an "ed2kftp://" link names by the decimal number after its
// prefix; 0 when the number is missing or does not fit 32 bits.
DWORD Ed2kAddress(const CString& url) {
    QWORD value = 0;
    int i = kEd2kPrefixLength;
    for (; i < url.GetLength() && url[i] >= u'0' && url[i] <= u'9'; ++i) {
        value = value * 10 + (url[i] - u'0');
        // Testing after each digit keeps the value within 32 bits before the next multiplication,
        // so the QWORD cannot overflow however many digits follow. 4294967295 passes, 4294967296
        // gives 0.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<DWORD>(value);
}

} // namespace

// The other constructors delegate here, so m_tLastSeen already holds the current time when their
// bodies run.
CDownloadSource::CDownloadSource(CDownload* download) : m_pDownload(download) {
    GetSystemTimeAsFileTime(&m_tLastSeen);
}

CDownloadSource::CDownloadSource(CDownload* download, const BYTE* peerId, const IN_ADDR* address, WORD port)
    : CDownloadSource(download) {
    const CString host = DottedAddress(*address);
    if (peerId)
        m_sURL.Format(u"btc://%s:%i/%s/%s/", host, port, HashToBase32(peerId),
                      HashToBase32(download->m_pBTH));
    else
        m_sURL.Format(u"btc://%s:%i//%s/", host, port, HashToBase32(download->m_pBTH));
    m_bGUID = peerId != nullptr;
    m_sServer = u"BitTorrent";
    // Fills m_pGUID, m_pAddress and m_nPort from the URL just built; nothing above sets them.
    ParseURL();
}

CDownloadSource::CDownloadSource(CDownload* download, LPCTSTR url, BOOL hashAuth, const FILETIME* lastSeen)
    : CDownloadSource(download) {
    m_sURL = url;
    // A link that does not parse leaves the object with its URL but without protocol, address or
    // port.
    if (!ParseURL())
        return;
    m_bHashAuth = hashAuth;
    // A time up to one second ahead of the clock is still accepted; a later one is ignored and the
    // time of construction stays.
    if (lastSeen &&
        platform::FileTimeToQuad(*lastSeen) <= platform::FileTimeToQuad(m_tLastSeen) + kFileTimeSecond)
        m_tLastSeen = *lastSeen;
}

CDownloadSource::~CDownloadSource() {
    // A transfer that outlives its source (the download's sources cleared
    // under it) must not reach back to it.
    if (m_pTransfer)
        m_pTransfer->m_pSource = nullptr;
    FragmentPool.FreeChain(m_pPastFragment);
}

BOOL CDownloadSource::ParseURL() {
    CSourceLink link;
    // Never a name lookup: sources are made under the transfers lock. A host
    // name is known only when a parse outside the lock looked it up.
    if (!link.Parse(m_sURL, FALSE)) {
        theApp.Message(MSG_ERROR, u"Unable to parse URL: %s", WithoutUserInfo(m_sURL));
        return FALSE;
    }
    m_pAddress = link.m_pAddress.s_addr;
    m_nProtocol = link.m_nProtocol;
    m_nPort = link.m_nPort;
    m_bSHA1 |= link.m_bSHA1;
    if (m_nProtocol == kProtocolBT) {
        m_bGUID = link.m_bBTC;
        std::copy_n(link.m_pBTC, sizeof(m_pGUID), m_pGUID);
    }
    return TRUE;
}

BOOL CDownloadSource::IsSameSource(const CDownloadSource* other) const {
    // Equal GUIDs settle the matter even when the addresses differ. Different GUIDs do not: the
    // addresses and ports below can still make the two the same.
    if (m_bGUID && other->m_bGUID && std::equal(m_pGUID, m_pGUID + sizeof(m_pGUID), other->m_pGUID))
        return TRUE;
    if (m_nServerPort != other->m_nServerPort)
        return FALSE;
    // Behind a server the pair of server address and own address identifies the source, and
    // m_nPort is not compared.
    if (m_nServerPort)
        return m_pServerAddress == other->m_pServerAddress && m_pAddress == other->m_pAddress;
    return m_pAddress == other->m_pAddress && m_nPort == other->m_nPort;
}

CDownloadTransfer* CDownloadSource::CreateTransfer() {
    if (!CanHaveTransfer())
        return nullptr;
    m_pTransfer = new CDownloadTransferBT(this, nullptr);
    return m_pTransfer;
}

BOOL CDownloadSource::CanInitiate(BOOL /*connected*/, BOOL force) const {
    if (force)
        return TRUE;
    IN_ADDR address = {};
    address.s_addr = m_pAddress;
    return Downloads.AllowMoreTransfersTo(&address);
}

void CDownloadSource::OnFailure(BOOL keep) {
    if (CDownloadTransfer* transfer = m_pTransfer) {
        transfer->SetState(CDownloadTransfer::dtsNull);
        transfer->m_pSource = nullptr;
        m_pTransfer = nullptr;
    }
    const DWORD failures = m_nFailures;
    DWORD next = GetTickCount() + RetryDelay(failures, Options.Downloads.RTD);
    if (next == 0) // 0 would mean "at once"
        next = 1;
    DWORD limit = kContentFailureLimit;
    if (!m_bReadContent)
        limit = m_pDownload->GetSourceCount() <= kFewSources ? kFailureLimit : 0;
    m_pDownload->MarkModified();
    if (!keep && ++m_nFailures >= limit) {
        if (!Options.Downloads.ND) {
            Remove(FALSE, TRUE);
            return;
        }
        m_tAttempt = next;
        return;
    }
    if (m_tAttempt == 0 || static_cast<LONG>(next - m_tAttempt) > 0)
        m_tAttempt = next;
}

void CDownloadSource::OnSuccess() {
    m_bReadContent = TRUE;
    m_nFailures = 0;
    m_pDownload->MarkModified();
}

void CDownloadSource::SetLastSeen() {
    GetSystemTimeAsFileTime(&m_tLastSeen);
    m_pDownload->MarkModified();
}

BOOL CDownloadSource::IsDueWithin(DWORD now, DWORD ms) const {
    // Overdue sources give a negative difference and count as due. With now 1000 and ms 500, an
    // attempt at 900 or 1400 is due, one at 1600 is not.
    return m_tAttempt == 0 || static_cast<LONG>(m_tAttempt - now) <= static_cast<LONG>(ms);
}

void CDownloadSource::AddReceivedRange(QWORD offset, QWORD length) {
    m_bReadContent = TRUE;
    AddFragment(&m_pPastFragment, offset, length);
    m_pDownload->MarkModified();
}

BOOL CDownloadSource::TouchesRange(QWORD offset, QWORD length) const {
    if (!IsValidFragment(offset, length))
        return FALSE;
    if (const CDownloadTransfer* transfer = m_pTransfer)
        if (transfer->m_nState == CDownloadTransfer::dtsDownloading && transfer->m_nLength &&
            transfer->m_nOffset < offset + length && offset < transfer->m_nOffset + transfer->m_nLength)
            return TRUE;
    for (const CFragmentNode* node = m_pPastFragment; node; node = node->next)
        if (node->offset < offset + length && offset < node->End())
            return TRUE;
    return FALSE;
}

int CDownloadSource::GetColour() {
    if (m_nColour < 0)
        m_nColour = m_pDownload->PickColour(this);
    return m_nColour;
}

void CDownloadSource::Remove(BOOL closeTransfer, BOOL ban) {
    if (CDownloadTransfer* transfer = m_pTransfer) {
        if (closeTransfer) {
            // Its close settles this source as a failure that is not counted.
            transfer->Close(CDownloadTransfer::closeKeep);
        } else {
            transfer->m_pSource = nullptr;
            m_pTransfer = nullptr;
        }
    }
    m_pDownload->RemoveSource(this, ban);
}

// The same calls write and read, so their order is the file format. The GUID and both addresses
// are present only when the flag or port just before them is set, which is why those come first.
void CDownloadSource::Serialize(CArchive& ar, int /*version*/) {
    SerializeField(ar, m_sURL);
    SerializeField(ar, m_nProtocol);
    SerializeFlag(ar, m_bGUID);
    if (m_bGUID)
        SerializeRaw(ar, m_pGUID, sizeof(m_pGUID));
    SerializeField(ar, m_nPort);
    if (m_nPort)
        SerializeRaw(ar, &m_pAddress, sizeof(m_pAddress));
    SerializeField(ar, m_nServerPort);
    if (m_nServerPort)
        SerializeRaw(ar, &m_pServerAddress, sizeof(m_pServerAddress));
    SerializeField(ar, m_sName);
    SerializeField(ar, m_nIndex);
    SerializeFlag(ar, m_bHashAuth);
    SerializeFlag(ar, m_bSHA1);
    SerializeField(ar, m_sServer);
    SerializeField(ar, m_sNick);
    SerializeField(ar, m_nSpeed);
    SerializeFlag(ar, m_bPushOnly);
    SerializeFlag(ar, m_bWholeRange);
    SerializeFlag(ar, m_bReadContent);
    SerializeField(ar, m_tLastSeen.dwLowDateTime);
    SerializeField(ar, m_tLastSeen.dwHighDateTime);
    SerializeReceived(ar);

    // Without a port the address was not stored, so for these links it is taken from the URL
    // again.
    if (ar.IsLoading() && !m_nPort && m_sURL.Left(kEd2kPrefixLength).CompareNoCase(kEd2kPrefix) == 0)
        m_pAddress = Ed2kAddress(m_sURL);
}

void CDownloadSource::SerializeReceived(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(CountFragments(m_pPastFragment));
        for (CFragmentNode* node = m_pPastFragment; node; node = node->next)
            SerializeFragment(node, ar);
        return;
    }
    // Each range goes in front, so the list comes back in reverse order. The
    // range algebra refuses ranges past 63 bits and merges overlaps, so a
    // tampered file cannot break the list.
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
        QWORD offset = 0, length = 0;
        ar >> offset >> length;
        AddFragment(&m_pPastFragment, offset, length);
    }
}
