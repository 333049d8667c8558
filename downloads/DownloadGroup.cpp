/*
 * Keeps a group's members in join order without duplicates, and raises the shared cookie only when
 * the membership really changed, so repeated calls cause no needless save.
 */
#include "downloads/DownloadGroup.h"

#include "downloads/Download.h"
#include "downloads/DownloadGroups.h"

void CDownloadGroup::Add(CDownload* download) {
    if (Contains(download))
        return;
    m_pDownloads.AddTail(download);
    DownloadGroups.Changed();
}

void CDownloadGroup::Remove(CDownload* download) {
    if (POSITION pos = m_pDownloads.Find(download)) {
        m_pDownloads.RemoveAt(pos);
        DownloadGroups.Changed();
    }
}

void CDownloadGroup::Link(CDownload* download) {
    if (!download->m_bTorrent)
        return;
    for (POSITION pos = m_pFilters.GetHeadPosition(); pos;) {
        // One match is enough; case does not matter.
        if (m_pFilters.GetNext(pos).CompareNoCase(u".torrent") == 0) {
            Add(download);
            return;
        }
    }
}
