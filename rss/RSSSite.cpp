/*
 * Carries one site's fetch state and derives its cache paths, reload interval and counts. Reload
 * clears the marks of earlier tries and calls Queue, which puts the site on RSSManager's pending
 * list and wakes the transfers; StartRequest then makes it a running request or a failure. Status
 * changes happen under RSSManager.m_pSection, which the queueing methods take themselves and the
 * caller of StartRequest already holds.
 */
#include "rss/RSSSite.h"

#include <algorithm>
#include <cstring>

#include "app/Options.h"
#include "net/Transfers.h"
#include "platform/core/guid.h"
#include "platform/core/random.h"
#include "platform/core/scan.h"
#include "platform/core/time.h"
#include "platform/fs/folder.h"
#include "rss/FeedText.h"
#include "rss/RSSItem.h"
#include "rss/RSSManager.h"
#include "rss/RSSRequest.h"

namespace {

// Milliseconds of the reload intervals, from the manual one (never used:
// a manual site is never due) to a day.
constexpr DWORD kIntervals[] = {60000,   60000,    300000,   900000,   1800000,
                                3600000, 10800000, 21600000, 43200000, 86400000};

} // namespace

// The last check starts at the current tick, so a new site waits a whole interval before IsDue
// first answers TRUE.
CRSSSite::CRSSSite(CRSSGroup* parent)
    : m_tLastCheck(GetTickCount()), m_pImage(std::make_unique<CRSSImage>()), m_pParent(parent),
      m_sFileKey(MakeFileKey()) {
    // Needs m_sFileKey, which the initializer list has filled by now.
    MakePaths();
    ++s_nLive;
}

// The manager lets go of the site first, while its fields and items are still whole.
CRSSSite::~CRSSSite() {
    RSSManager.RemovePending(this);
    RSSManager.RemoveDownloading(this);
    RSSManager.OnSiteDeleted(this);
    DeleteItems();
    m_pReadKeys.RemoveAll();
    if (m_bDeleteFiles) {
        DeleteFile(m_sDownloadFile);
        DeleteFile(m_sNewsFile);
        DeleteFile(m_sReadList);
    }
    --s_nLive;
}

CString CRSSSite::MakeFileKey() {
    GUID guid;
    CoCreateGuid(&guid);
    // A new GUID, each byte moved by a pseudo-random value seeded with the
    // tick count; its braced text is the key.
    srand(GetTickCount());
    BYTE bytes[sizeof(GUID)];
    std::memcpy(bytes, &guid, sizeof(bytes));
    for (BYTE& byte : bytes)
        byte = static_cast<BYTE>(byte + rand() % 256);
    std::memcpy(&guid, bytes, sizeof(bytes));
    // The braced text of a GUID is 38 characters, 39 with its terminator, so it fits.
    TCHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return CString(text);
}

CString CRSSSite::CacheFile(LPCTSTR pattern, const CString& fileKey) {
    CString path;
    path.Format(pattern, Options.RSS.strCachePath.Get().GetString(), fileKey.GetString());
    return path;
}

CString CRSSSite::DownloadFileOf(const CString& fileKey) { return CacheFile(kDownloadFilePattern, fileKey); }

CString CRSSSite::NewsFileOf(const CString& fileKey) { return CacheFile(kNewsFilePattern, fileKey); }

void CRSSSite::MakePaths() {
    m_sDownloadFile = CacheFile(kDownloadFilePattern);
    m_sNewsFile = CacheFile(kNewsFilePattern);
    m_sReadList = CacheFile(u"%s\\%s.dat");
}

void CRSSSite::ResetStatus() {
    CSingleLock lock(&RSSManager.m_pSection, TRUE);
    if (m_nStatus == statusFetching || m_nStatus == statusQueued)
        m_nStatus = statusIdle;
}

void CRSSSite::Queue() {
    {
        CSingleLock lock(&RSSManager.m_pSection, TRUE);
        // The status test keeps a site from being listed twice. When AddPending refuses, the
        // status stays as it was and no thread is started.
        if (m_nStatus == statusFetching || m_nStatus == statusQueued || !RSSManager.AddPending(this))
            return;
        m_nStatus = statusQueued;
    }
    // Without the manager's lock, which is taken inside the transfers lock.
    Transfers.StartThread();
}

// Only marks the site: the manager's lists are not touched here. Queue does not clear m_bCancel,
// so a new fetch after a cancel goes through Reload.
void CRSSSite::Cancel() {
    CSingleLock lock(&RSSManager.m_pSection, TRUE);
    if (m_nStatus == statusFetching || m_nStatus == statusQueued) {
        m_bCancel = TRUE;
        m_nStatus = statusIdle;
    }
}

void CRSSSite::Reload() {
    {
        CSingleLock lock(&RSSManager.m_pSection, TRUE);
        m_nRetries = 0;
        m_bCancel = FALSE;
    }
    // The lock must be released by now: held here, it would still be held when Queue starts the
    // transfers.
    Queue();
}

void CRSSSite::StartRequest() {
    if (!m_sFeedURL.IsEmpty() && m_sFeedURL.Left(4).CompareNoCase(u"http") != 0)
        m_sFeedURL = u"http://" + m_sFeedURL;
    if (m_sFeedURL.IsEmpty() || !CRSSRequest::Create(this)) {
        m_nStatus = statusFailed;
        RSSManager.RemoveDownloading(this);
        return;
    }
    m_nStatus = statusFetching;
}

DWORD CRSSSite::GetInterval() const {
    // An index above 9 counts as 9, a day. With index 4 (1800000 ms), a time to live of "60" gives
    // 3600000 and wins, while "5" gives 300000 and the interval stays.
    const DWORD interval = kIntervals[std::min<DWORD>(m_nInterval, std::size(kIntervals) - 1)];
    int minutes = 0;
    if (m_sTTL.IsEmpty() || platform::Scan(m_sTTL.view(), u"%i", &minutes) != 1 || minutes <= 0)
        return interval;
    // A time to live beyond what the tick count measures waits as long as it can.
    const ULONGLONG ttl = std::min<ULONGLONG>(static_cast<ULONGLONG>(minutes) * 60000, 0xFFFFFFFF);
    return ttl >= interval ? static_cast<DWORD>(ttl) : interval;
}

BOOL CRSSSite::IsDue() {
    if (m_nInterval == 0)
        return FALSE;
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, 512 ms.
    if (GetInterval() >= now - m_tLastCheck)
        return FALSE;
    m_tLastCheck = now;
    return TRUE;
}

// 0 stands for "not counted yet". A count once taken is kept, so code that changes the list must
// set it back to 0, as LoadNews does.
DWORD CRSSSite::GetItemCount() {
    if (m_nItemCount == 0)
        m_nItemCount = static_cast<DWORD>(m_pItems.GetCount());
    return m_nItemCount;
}

DWORD CRSSSite::GetReadCount() {
    if (m_nReadCount == 0)
        m_nReadCount = static_cast<DWORD>(m_pReadKeys.GetSize());
    return m_nReadCount;
}

CRSSImage* CRSSSite::GetImage() {
    if (!m_pImage)
        m_pImage = std::make_unique<CRSSImage>();
    return m_pImage.get();
}

BOOL CRSSSite::IsNamed(LPCTSTR name) const { return IsSameFeedName(m_sName, name); }
