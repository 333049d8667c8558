/*
 * Passes on the base layer's answer and adds a timed grant of its own, which restarts its wait
 * each time it fires.
 */
#include "downloads/DownloadWithSearch.h"

#include "app/Options.h"
#include "platform/core/time.h"

BOOL CDownloadWithSearch::RequestMoreSources() {
    BOOL granted = CDownloadWithTiger::RequestMoreSources();
    const DWORD now = GetTickCount();
    // The flag lets the first search through at once. The unsigned subtraction stays right when
    // the tick count wraps to zero.
    if (CanSearch() && (!m_bSearchGranted || now - m_tSearchGranted > Options.Downloads.SearchPeriod / 4)) {
        m_tSearchGranted = now;
        m_bSearchGranted = TRUE;
        granted = TRUE;
    }
    return granted;
}
