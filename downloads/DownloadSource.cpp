#include "downloads/DownloadSource.h"

#include "downloads/ArchiveFields.h"
#include "platform/core/time.h"

namespace {

constexpr TCHAR kEd2kPrefix[] = u"ed2kftp://";
constexpr int kEd2kPrefixLength = 10;

// The address an "ed2kftp://" link names by the decimal number after its
// prefix; 0 when the number is missing or does not fit 32 bits.
DWORD Ed2kAddress(const CString& url) {
    QWORD value = 0;
    int i = kEd2kPrefixLength;
    for (; i < url.GetLength() && url[i] >= u'0' && url[i] <= u'9'; ++i) {
        value = value * 10 + (url[i] - u'0');
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<DWORD>(value);
}

} // namespace

CDownloadSource::CDownloadSource(CDownload* download) : m_pDownload(download) {
    GetSystemTimeAsFileTime(&m_tLastSeen);
}

CDownloadSource::~CDownloadSource() { FragmentPool.FreeChain(m_pPastFragment); }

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
