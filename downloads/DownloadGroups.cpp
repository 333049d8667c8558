/*
 * Keeps the owned list of groups and moves downloads in and out of them under one lock. Methods
 * call each other while holding m_pSection, which works because a thread may enter a critical
 * section it already holds. m_pSuper points at one entry of m_pList, and GetAllGroup makes it on
 * demand.
 */
#include "downloads/DownloadGroups.h"

#include "app/Options.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroup.h"
#include "downloads/Downloads.h"

CDownloadGroups::~CDownloadGroups() {
    while (!m_pList.IsEmpty())
        delete m_pList.RemoveHead();
}

void CDownloadGroups::CreateDefaults() {
    CSingleLock lock(&m_pSection, TRUE);
    Clear();
    // Has to follow Clear, and comes first so that "All" heads the list.
    GetAllGroup();
    CDownloadGroup* audio = Add(u"Audio");
    for (LPCTSTR filter : {u".mp3", u".ogg", u".wav", u".wma"})
        audio->AddFilter(filter);
    CDownloadGroup* video = Add(u"Video");
    for (LPCTSTR filter : {u".asf", u".avi", u".mov", u".mpg", u".mpeg", u".ogm", u".wmv"})
        video->AddFilter(filter);
    Add(u"BitTorrent")->AddFilter(u"torrent");
    for (POSITION pos = Downloads.m_pList.GetHeadPosition(); pos;)
        LinkDownload(Downloads.m_pList.GetNext(pos));
}

CDownloadGroup* CDownloadGroups::Add(LPCTSTR name) {
    CSingleLock lock(&m_pSection, TRUE);
    auto* group = new CDownloadGroup(name);
    m_pList.AddTail(group);
    Changed();
    return group;
}

CDownloadGroup* CDownloadGroups::GetAllGroup() {
    CSingleLock lock(&m_pSection, TRUE);
    if (!m_pSuper)
        m_pSuper = Add(u"All");
    return m_pSuper;
}

void CDownloadGroups::Clear() {
    CSingleLock lock(&m_pSection, TRUE);
    while (!m_pList.IsEmpty())
        delete m_pList.RemoveHead();
    // The group it pointed at has just been deleted; null makes GetAllGroup build a new one.
    m_pSuper = nullptr;
    Changed();
}

void CDownloadGroups::LinkDownload(CDownload* download) {
    CSingleLock lock(&m_pSection, TRUE);
    // Added directly, since Link takes torrents only; a download already in "All" is not added
    // twice.
    GetAllGroup()->Add(download);
    for (POSITION pos = m_pList.GetHeadPosition(); pos;)
        m_pList.GetNext(pos)->Link(download);
}

void CDownloadGroups::Unlink(CDownload* download, BOOL includeSuper) {
    CSingleLock lock(&m_pSection, TRUE);
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CDownloadGroup* group = m_pList.GetNext(pos);
        if (includeSuper || group != m_pSuper)
            group->Remove(download);
    }
}

CString CDownloadGroups::GetCompletedFolder(CDownload* download) {
    CSingleLock lock(&m_pSection, TRUE);
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        const CDownloadGroup* group = m_pList.GetNext(pos);
        // List order decides when a download is in several groups; a group without a folder is
        // passed over for the next.
        if (group != m_pSuper && !group->m_sFolder.IsEmpty() && group->Contains(download))
            return group->m_sFolder;
    }
    return Options.Downloads.Download.Get();
}
