// Adding downloads: from link records, torrent files and feed links.
#include <algorithm>
#include <memory>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroups.h"
#include "downloads/DownloadMessages.h"
#include "downloads/Downloads.h"
#include "downloads/TeskURL.h"
#include "net/Network.h"
#include "net/Transfers.h"
#include "platform/core/time.h"
#include "ui/Skin.h"

CDownload* CDownloads::AddFromLink(CTeskURL* link) {
    if (!link || (link->m_nKind != CTeskURL::kindSources && link->m_nKind != CTeskURL::kindDownload))
        return nullptr;
    // The network starts before the lock is taken: it looks up the device's
    // own address.
    if (!Network.IsEnabled())
        Network.Connect();
    // So are the host names of the link's sources: adding sources under the
    // lock never looks a name up.
    if (!link->m_bURL)
        CDownloadWithSources::LookUpHosts(link->m_sURL);
    CSingleLock lock(&Transfers.m_pSection, TRUE);

    if (CDownload* existing = FindLinked(link)) {
        theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_ALREADY_LISTED, existing->GetDisplayName());
        if (!link->m_sURL.IsEmpty() && !link->m_bURL)
            existing->AddUrlList(link->m_sURL, FALSE);
        return existing;
    }
    CDownload* download = MakeFromLink(link);
    if (!download)
        return nullptr;
    m_pList.AddTail(download);

    m_bStatus = TRUE;
    Skin.LoadString(m_sStatus, IDS_DOWNLOAD_ADDED_STATUS);
    m_tStatus = GetTickCount();
    theApp.Message(MSG_NOTICE, IDS_DOWNLOAD_ADDED, download->GetDisplayName(),
                   download->m_bTorrent ? download->GetSourceCount() : 1u);

    if (download->m_bTorrent && CountTrying(TRUE) < Options.Torrent.DLIMIT) {
        download->StartTrying();
        download->RequestMoreSources();
    }
    if (link->m_bURL)
        download->m_nPostAction = link->m_nPostAction;
    // Linked again now that the download is known to be a torrent or not.
    DownloadGroups.LinkDownload(download);
    Transfers.StartThread();
    theApp.NotifyViews(2, 0);
    return download;
}

// Hashes are tried before the URL, which is compared only for a link with m_bURL set.
CDownload* CDownloads::FindLinked(const CTeskURL* link) const {
    // Every hash the link carries is looked for, so a torrent whose content
    // SHA-1 is new but whose info hash is listed is not added twice.
    if (link->m_bSHA1)
        if (CDownload* download = FindBySHA1(link->m_pSHA1))
            return download;
    if (link->m_bBTH)
        if (CDownload* download = FindByInfoHash(link->m_pBTH))
            return download;
    return link->m_bURL ? FindByURL(link->m_sURL) : nullptr;
}

// The download stays in the unique_ptr until it is released to the caller, so each refusal below
// also destroys it.
CDownload* CDownloads::MakeFromLink(CTeskURL* link) {
    auto download = std::make_unique<CDownload>();
    if (link->m_bSHA1) {
        download->m_bSHA1 = TRUE;
        std::copy_n(link->m_pSHA1, sizeof(download->m_pSHA1), download->m_pSHA1);
    }
    if (link->m_bBTH) {
        std::copy_n(link->m_pBTH, sizeof(download->m_pBTH), download->m_pBTH);
        download->m_bTorrent = TRUE;
        download->m_bShared = TRUE;
    }
    // This runs after the info hash step and clears m_bTorrent, so a link with both ends up as a
    // plain download.
    if (link->m_bURL) {
        download->m_bAccelerated = TRUE;
        download->m_bTorrent = FALSE;
        download->m_bExpanded = FALSE;
        download->m_sURL = link->m_sURL;
    }
    if (!link->m_sName.IsEmpty())
        download->m_sDisplayName = link->m_sName;
    if (link->m_bSize)
        download->m_nSize = link->m_nSize;
    if (!download->m_bTorrent)
        return download.release();

    // AddUrlList runs for both kinds, but a result of 0 refuses only a kindSources link.
    if (!link->m_sURL.IsEmpty() && download->AddUrlList(link->m_sURL, FALSE) == 0 &&
        link->m_nKind == CTeskURL::kindSources)
        return nullptr;
    // A torrent download lives by its metainfo: without one it is not made.
    if (!link->m_pTorrent || !download->SetTorrent(*link->m_pTorrent))
        return nullptr;
    return download.release();
}

CDownload* CDownloads::AddTorrentFile(LPCTSTR path) {
    CSingleLock lock(&Transfers.m_pSection, TRUE);
    auto torrent = std::make_unique<CBTInfo>();
    if (!torrent->LoadFile(path)) {
        theApp.Message(MSG_ERROR, IDS_DOWNLOAD_BAD_TORRENT, CString(path));
        return nullptr;
    }
    CTeskURL link(std::move(torrent));
    CDownload* download = AddFromLink(&link);
    lock.Unlock();
    if (download && !Network.IsEnabled())
        Network.Connect(TRUE);
    return download;
}

CDownload* CDownloads::AddFeedUrl(LPCTSTR url) {
    CTeskURL link(url);
    // Set before AddFromLink, which copies the action only to a download it creates.
    link.m_nPostAction = CDownloadWithAccelerator::postOpml;
    return AddFromLink(&link);
}
