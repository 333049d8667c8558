// The download list's pass on the Transfers thread, and the allowances that
// limit how many downloads have transfers and how many transfers run.
#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroups.h"
#include "downloads/Downloads.h"
#include "net/Transfers.h"
#include "platform/core/thread.h"
#include "platform/core/time.h"

namespace {

constexpr DWORD kNotifyInterval = 500;

} // namespace

void CDownloads::RunAll() {
    ++m_nRunCookie;
    const DWORD now = GetTickCount();
    if (m_bStatus && now - m_tStatus > Options.General.ToolTipTime) {
        m_bStatus = FALSE;
        m_sStatus.Empty();
        theApp.NotifyViews(1, 0);
    }
    // The list may change during each pause, so the next download is found
    // afresh after it: the first one whose run cookie is not this pass's. The
    // transfers lock is held for one download at a time, never over a pause.
    for (;;) {
        Sleep(Options.General.Transinterval);
        if (platform::StopRequested())
            return;
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        CDownload* download = NextToRun();
        if (!download)
            break;
        download->m_nRunCookie = m_nRunCookie;
        if (download->m_bPauseRequested)
            download->Pause();
        else
            download->RunStep();
    }
    if (GetTickCount() - m_tLastNotify > kNotifyInterval) {
        m_tLastNotify = GetTickCount();
        theApp.NotifyViews(1, 0);
    }
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    UpdateAllowances(FALSE);
    DownloadGroups.SaveGroups(FALSE);
}

CDownload* CDownloads::NextToRun() const {
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CDownload* download = m_pList.GetNext(pos);
        if (download->m_nRunCookie != m_nRunCookie)
            return download;
    }
    return nullptr;
}

void CDownloads::UpdateAllowances(BOOL noteStart) {
    if (noteStart)
        m_tLastConnect = GetTickCount();
    DWORD downloads = 0, transfers = 0;
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        const DWORD count = m_pList.GetNext(pos)->GetTransferCount();
        downloads += count > 0 ? 1 : 0;
        transfers += count;
    }
    m_bAllowMoreDownloads = downloads < Options.Downloads.MaxFiles;
    m_bAllowMoreTransfers = transfers < Options.Downloads.MaxTransfers;
}

BOOL CDownloads::AllowMoreTransfersTo(const IN_ADDR* address) const {
    DWORD transfers = 0;
    for (POSITION pos = m_pList.GetHeadPosition(); pos;)
        transfers += m_pList.GetNext(pos)->GetTransferCount(CDownloadWithTransfers::countAll, address);
    return address ? transfers == 0 : transfers < Options.Downloads.MaxTransfers;
}
