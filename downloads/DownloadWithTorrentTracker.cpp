// The announce schedule of a torrent: "started" until a tracker answers,
// updates at the tracker's interval, "stopped" when the download stops taking
// part, and the back-off after failed announces.
#include <algorithm>
#include <cstring>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "bittorrent/BTTrackerRequest.h"
#include "downloads/Download.h"
#include "downloads/DownloadMessages.h"
#include "downloads/DownloadWithTorrent.h"
#include "downloads/FragmentedFile.h"
#include "downloads/RetryDelay.h"
#include "net/Network.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "ui/Skin.h"

namespace {

// A tracker that gave a reason is asked again only after an hour.
constexpr DWORD kReasonWait = 3600000;
// The least time between two requests for more sources.
constexpr DWORD kSourceRequestWait = 15000;
// The most peers a request for more sources asks for.
constexpr DWORD kMaxSourceRequest = 100;
// Peers an update asks for when the download needs some, and when it has
// many sources but few transfers.
constexpr WORD kUpdateWant = 10;
constexpr WORD kManySourcesWant = 5;

// The tick has come (wrap-safe).
bool Reached(DWORD now, DWORD tick) { return static_cast<LONG>(now - tick) >= 0; }

} // namespace

BOOL CDownloadWithTorrent::RunTorrent(DWORD now) {
    if (!m_pTorrent.m_bValid)
        return TRUE;
    if (m_bFileError)
        return FALSE;
    if (now > m_tLastChoke && now - m_tLastChoke > 9999)
        RunChoking(now);
    if (m_pFile && !m_pFile->IsOpen() && !OpenFile())
        return FALSE;
    if (IsTaskRunning())
        return FALSE;

    if (IsPaused() || !IsTrying() || !Network.IsEnabled()) {
        SendStoppedAnnounce();
        m_tNextAnnounce = 0;
        // An answer to a "started" that comes after the "stopped" must not
        // lead to updates to a tracker that was told we left.
        m_bTrackerAnswered = FALSE;
        return TRUE;
    }

    auto* download = static_cast<CDownload*>(this);
    if (!m_bTrackerAnswered) {
        if (!m_bAnnouncing || Reached(now, m_tNextAnnounce)) {
            theApp.Message(MSG_INFO, u"Initiate announce for %s", m_pTorrent.m_sName.GetString());
            MakePeerId();
            m_bAnnouncing = TRUE;
            m_tNextAnnounce = now + Options.Torrent.DTP;
            m_nUploaded = m_nDownloaded = 0;
            CBTTrackerRequest::AnnounceStarted(download, GetStartedNumWant());
        }
        return TRUE;
    }
    if (!Reached(now, m_tNextAnnounce))
        return TRUE;

    theApp.Message(MSG_INFO, u"Performing tracker update for %s", m_pTorrent.m_sName.GetString());
    m_tNextAnnounce = now + Options.Torrent.DTP;
    CBTTrackerRequest::AnnounceUpdate(download, GetUpdateNumWant());
    return TRUE;
}

WORD CDownloadWithTorrent::GetStartedNumWant() const {
    const DWORD wanted = Options.Torrent.DLCLIMIT + 10;
    return GetSourceCount(TRUE, TRUE) < wanted ? static_cast<WORD>(std::min<DWORD>(wanted, 0xFFFF))
                                               : CBTTrackerRequest::kNoNumWant;
}

WORD CDownloadWithTorrent::GetUpdateNumWant() const {
    if (IsMoving())
        return IsCompleted() ? kUpdateWant : 0;
    const DWORD sources = GetPeerSourceCount();
    const DWORD busy = GetTransferCount(countBusy);
    const DWORD limit = Options.Torrent.DLCLIMIT;
    const BOOL many = sources > std::max<DWORD>(Options.Downloads.SW / 10, limit * 3 / 2);
    if (busy > limit)
        return many ? 0 : kUpdateWant;
    return many ? kManySourcesWant : CBTTrackerRequest::kNoNumWant;
}

void CDownloadWithTorrent::SendStoppedAnnounce() {
    if (!m_bAnnouncing)
        return;
    theApp.Message(MSG_INFO, u"Sending final announce for %s", m_pTorrent.m_sName.GetString());
    CBTTrackerRequest::AnnounceStopped(static_cast<CDownload*>(this));
    m_bAnnouncing = FALSE;
    m_bTrackerAnswered = FALSE;
}

BOOL CDownloadWithTorrent::RequestMoreSources() {
    const DWORD now = GetTickCount();
    if (!m_pFile || !m_bAnnouncing)
        return FALSE;
    // The first request of a download is never held back.
    if (m_tLastSourceRequest && now - m_tLastSourceRequest <= kSourceRequestWait)
        return FALSE;
    m_tLastSourceRequest = now ? now : 1;
    m_tNextAnnounce = now + Options.Torrent.DTP;
    CBTTrackerRequest::AnnounceUpdate(
        static_cast<CDownload*>(this),
        static_cast<WORD>(std::min(2 * Options.Torrent.DLCLIMIT, kMaxSourceRequest)));
    return TRUE;
}

BOOL CDownloadWithTorrent::MakePeerId() {
    theApp.Message(MSG_DEBUG, u"Creating Peer ID");
    if (std::any_of(std::begin(m_pPeerID), std::end(m_pPeerID), [](BYTE b) { return b != 0; }))
        return FALSE;
    int random = 0;
    if (Options.Torrent.SPI) {
        m_pPeerID[0] = '-';
        m_pPeerID[1] = 'v';
        m_pPeerID[2] = 'B';
        for (int i = 0; i < 4; ++i)
            m_pPeerID[3 + i] = static_cast<BYTE>('0' + theApp.m_nVersion[i]);
        m_pPeerID[7] = '-';
        random = 8;
    }
    platform::DeviceRandom generator(GetTickCount());
    for (int i = random; i < 20; ++i)
        m_pPeerID[i] = static_cast<BYTE>(generator.Next() & 0xFF);
    return TRUE;
}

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
