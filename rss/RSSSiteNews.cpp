// A site's news file: taking a finished download into its place, parsing it,
// and opening and closing the site around it.
#include <memory>

#include "app/XMLElement.h"
#include "platform/fs/folder.h"
#include "rss/FeedFormat.h"
#include "rss/RSSManager.h"
#include "rss/RSSSite.h"

BOOL CRSSSite::HasNewsFile() {
    if (!m_sNewsFile.IsEmpty()) {
        m_sDownloadFile = CacheFile(kDownloadFilePattern);
        // The move fails while a news file is in place: a fetch that passed
        // its check deletes that first.
        if (CRSSManager::GetFileSize(m_sDownloadFile) > 0)
            MoveFile(m_sDownloadFile, m_sNewsFile);
        if (GetFileAttributes(m_sNewsFile) != INVALID_FILE_ATTRIBUTES) {
            if (CRSSManager::GetFileSize(m_sNewsFile) > 0)
                return TRUE;
            DeleteFile(m_sNewsFile);
        }
    }
    m_nItemCount = 0;
    m_nReadCount = 0;
    return FALSE;
}

BOOL CRSSSite::LoadNews(LPCTSTR path) {
    int format = feedRssOther;
    CString text;
    const std::unique_ptr<CXMLElement> root = LoadFeedDocument(path, format, text);
    if (!root)
        return FALSE;
    m_nFormat = format;
    m_sFormat = text;
    DeleteItems();
    m_pReadKeys.RemoveAll();
    m_nItemCount = 0;
    m_nReadCount = 0;
    LoadReadList();
    if (!ParseDocument(root.get()))
        return FALSE;
    RSSManager.SetModified();
    return TRUE;
}

BOOL CRSSSite::Open(BOOL open) {
    m_bOpen = open;
    if (open) {
        if (!HasNewsFile() || !LoadNews(m_sNewsFile))
            return FALSE;
        RebuildReadList();
        return TRUE;
    }
    RebuildReadList();
    DeleteItems();
    if (!m_pReadKeys.IsEmpty()) {
        SaveReadList();
        m_pReadKeys.RemoveAll();
    }
    return TRUE;
}
