#include "app/Options.h"
#include "downloads/DownloadMessages.h"
#include "downloads/DownloadWithTorrent.h"
#include "downloads/RetryDelay.h"
#include "platform/core/time.h"
#include "ui/Skin.h"

namespace {

// A tracker that gave a reason is asked again only after an hour.
constexpr DWORD kReasonWait = 3600000;

} // namespace

void CDownloadWithTorrent::OnTrackerResult(BOOL success, LPCTSTR reason) {
    if (success) {
        m_bTrackerError = FALSE;
        m_sTrackerStatus.Empty();
        m_nTrackerFailures = 0;
        return;
    }
    m_bTrackerError = TRUE;
    ++m_nTrackerFailures;
    m_sTrackerStatus.Empty();
    const DWORD now = GetTickCount();
    if (reason) {
        m_sTrackerStatus = reason;
        m_tNextAnnounce = now + kReasonWait;
    } else if (m_nTrackerFailures > Options.Torrent.MTR) {
        m_tNextAnnounce = now + kLongRetryDelay;
        Skin.LoadString(m_sTrackerStatus, IDS_DOWNLOAD_TRACKER_UNREACHABLE);
    } else {
        m_tNextAnnounce = now + RetryDelay(m_nTrackerFailures);
        CString format;
        Skin.LoadString(format, IDS_DOWNLOAD_TRACKER_RETRY);
        m_sTrackerStatus.Format(format, m_nTrackerFailures, Options.Torrent.MTR);
    }
}
