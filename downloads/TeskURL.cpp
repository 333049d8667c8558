/*
 * Fills a link record either from a plain URL or from a torrent's metainfo, and chooses by file
 * name what follows a finished download. The two constructors set different flags, m_bURL or
 * m_bBTH, and Clear returns the record to an empty state and releases the metainfo.
 */
#include "downloads/TeskURL.h"

#include <algorithm>

#include "downloads/DownloadWithAccelerator.h"
#include "rss/FeedText.h"

CTeskURL::CTeskURL(LPCTSTR url) {
    m_bURL = TRUE;
    m_sURL = url;
    m_sName = FileNameFromUrl(url);
    m_nKind = kindDownload;
    m_nPort = 0;
    m_nPostAction = GetPostAction(m_sName);
}

// The torrent must not be null. The body reads m_pTorrent because the argument has already been
// moved from.
CTeskURL::CTeskURL(std::unique_ptr<CBTInfo> torrent) : m_pTorrent(std::move(torrent)) {
    m_nKind = kindDownload;
    m_bBTH = TRUE;
    std::copy_n(m_pTorrent->m_pInfoHash, sizeof(m_pBTH), m_pBTH);
    m_bSHA1 = m_pTorrent->m_bHasSHA1;
    std::copy_n(m_pTorrent->m_pSHA1, sizeof(m_pSHA1), m_pSHA1);
    m_sName = m_pTorrent->m_sName;
    m_bSize = TRUE;
    m_nSize = m_pTorrent->m_nTotalSize;
}

void CTeskURL::Clear() {
    m_nKind = kindNone;
    m_bSHA1 = m_bBTH = m_bURL = m_bSize = FALSE;
    std::fill_n(m_pSHA1, sizeof(m_pSHA1), 0);
    std::fill_n(m_pBTH, sizeof(m_pBTH), 0);
    m_nPostAction = CDownloadWithAccelerator::postNone;
    m_sName.Empty();
    m_nSize = 0;
    m_nPort = 6881;
    m_sURL.Empty();
    m_pTorrent.reset();
}

DWORD CTeskURL::GetPostAction(const CString& name) {
    CString lower = name;
    lower.MakeLower();
    // The text may stand anywhere in the name, and this test comes first, so "a.opml.torrent"
    // counts as a torrent.
    if (lower.Find(u".torrent") >= 0)
        return CDownloadWithAccelerator::postTorrent;
    if (lower.Find(u".opml") >= 0)
        return CDownloadWithAccelerator::postOpml;
    return CDownloadWithAccelerator::postNone;
}
