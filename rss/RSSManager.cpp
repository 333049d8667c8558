#include "rss/RSSManager.h"

#include "platform/fs/file.h"
#include "rss/FeedMessages.h"
#include "ui/Skin.h"

CRSSManager::CRSSManager()
    : m_pRoot(std::make_unique<CRSSGroup>(nullptr, u"Brisvane")), m_pCurrentGroup(m_pRoot.get()),
      m_pNewsSite(std::make_unique<CRSSSite>(nullptr)), m_pGuideSite(std::make_unique<CRSSSite>(nullptr)),
      m_pBlankSite(std::make_unique<CRSSSite>(nullptr)) {
    m_pCurrentSite = m_pBlankSite.get();
    for (DWORD& direction : m_nDirection)
        direction = 1;
}

CRSSManager::~CRSSManager() = default;

int CRSSManager::CountChecked() const { return m_pCurrentGroup->CountChecked(); }

void CRSSManager::DeleteChecked() {
    m_pCurrentGroup->DeleteChecked();
    SetModified();
}

void CRSSManager::ToggleSort() {
    m_bSitesFirst = !m_bSitesFirst;
    if (m_nSortColumn >= SortColumns)
        return;
    const DWORD direction = m_nDirection[m_nSortColumn];
    m_nDirection[m_nSortColumn] = direction == 0;
    if (m_bSiteOpen)
        m_pCurrentSite->SortItems(static_cast<int>(m_nSortColumn), static_cast<int>(direction));
    else
        m_pCurrentGroup->Sort(static_cast<int>(m_nSortColumn), static_cast<int>(direction));
}

CString CRSSManager::GetSortCaption() const {
    static constexpr UINT kCaptions[SortColumns] = {IDS_RSS_SORT_NAME, IDS_RSS_SORT_DATE, IDS_RSS_SORT_UPDATE,
                                                    IDS_RSS_SORT_AUTHOR, IDS_RSS_SORT_READ};
    CString caption;
    if (m_nSortColumn < SortColumns)
        Skin.LoadString(caption, kCaptions[m_nSortColumn]);
    return caption;
}

QWORD CRSSManager::GetFileSize(LPCTSTR path) {
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD high = 0;
    const DWORD low = ::GetFileSize(file, &high);
    CloseHandle(file);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return 0;
    return (static_cast<QWORD>(high) << 32) | low;
}

void CRSSManager::AddPending(CRSSSite* site) {
    CSingleLock lock(&m_pSection, TRUE);
    if (!m_bTerminating)
        m_pPending.AddHead(site);
}

void CRSSManager::RemovePending(CRSSSite* site) {
    CSingleLock lock(&m_pSection, TRUE);
    if (POSITION pos = m_pPending.Find(site))
        m_pPending.RemoveAt(pos);
}

INT_PTR CRSSManager::GetPendingCount() const {
    CSingleLock lock(&m_pSection, TRUE);
    return m_pPending.GetCount();
}

void CRSSManager::AddDownloading(CRSSSite* site) {
    CSingleLock lock(&m_pSection, TRUE);
    if (!m_bTerminating)
        m_pDownloading.AddTail(site);
}

void CRSSManager::RemoveDownloading(CRSSSite* site) {
    CSingleLock lock(&m_pSection, TRUE);
    if (POSITION pos = m_pDownloading.Find(site))
        m_pDownloading.RemoveAt(pos);
}

void CRSSManager::OnSiteDeleted(CRSSSite* site) {
    if (m_pCurrentSite == site && site != m_pBlankSite.get()) {
        m_pCurrentSite = m_pBlankSite.get();
        m_bSiteOpen = FALSE;
    }
}

void CRSSManager::OnGroupDeleted(CRSSGroup* group) {
    if (m_pCurrentGroup == group)
        m_pCurrentGroup = group == m_pRoot.get() ? nullptr : m_pRoot.get();
}
