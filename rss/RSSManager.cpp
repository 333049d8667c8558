/*
 * Keeps the feed reader's current places valid and passes work on to them: sorting, counting and
 * deleting go to the current group or open site, and opened feeds join the current group. The
 * constructor starts with the root group and a blank site, so both pointers can be followed at
 * once. Sites waiting for a fetch and sites being fetched sit in two lists shared with other
 * threads, each touched here under m_pSection. Records being destroyed report back, and the
 * current pointers then move to a record that remains.
 */
#include "rss/RSSManager.h"

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "app/XMLElement.h"
#include "platform/fs/file.h"
#include "platform/fs/folder.h"
#include "rss/FeedFormat.h"
#include "rss/FeedMessages.h"
#include "rss/FeedText.h"
#include "rss/RSSDateParser.h"
#include "ui/Skin.h"

namespace {

// A built-in site: its feed on the product's server, its name from the skin,
// and the starter news file of the data folder ("<starter>.dat") when there is one.
void SetupBuiltInSite(CRSSSite& site, const CString& feedPath, UINT nameId, LPCTSTR fileName, DWORD interval,
                      const CString& starter) {
    site.m_sFeedURL = ProductAddress(feedPath);
    Skin.LoadString(site.m_sName, nameId);
    site.m_sHomePage = ProductAddress(u"/");
    site.m_sLastDownload = FormatCurrentDate();
    site.m_sFileName = fileName;
    site.m_nInterval = interval;
    site.MakePaths();
    CString starterFile;
    starterFile.Format(u"%s\\%s.dat", Options.RSS.strDataPath.Get().GetString(), starter.GetString());
    // FALSE lets the copy replace a news file already there. When no starter file exists the copy
    // fails, and the ignored result lets set-up go on.
    CopyFile(starterFile, site.m_sNewsFile, FALSE);
}

} // namespace

CRSSManager::CRSSManager()
    : m_pRoot(std::make_unique<CRSSGroup>(nullptr, u"Brisvane")), m_pCurrentGroup(m_pRoot.get()),
      m_pNewsSite(std::make_unique<CRSSSite>(nullptr)), m_pGuideSite(std::make_unique<CRSSSite>(nullptr)),
      m_pBlankSite(std::make_unique<CRSSSite>(nullptr)) {
    // Set in the body because members are built in declaration order, and m_pBlankSite is declared
    // after m_pCurrentSite.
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
    // The column number is read from the state file without a range check, so it is tested before
    // it indexes the array. The sites-first flag has flipped by then.
    if (m_nSortColumn >= SortColumns)
        return;
    // Read before the flip: a stored 1 sorts with 1 and leaves 0, so the next call sorts with 0
    // and leaves 1.
    const DWORD direction = m_nDirection[m_nSortColumn];
    m_nDirection[m_nSortColumn] = direction == 0;
    if (m_bSiteOpen)
        m_pCurrentSite->SortItems(static_cast<int>(m_nSortColumn), static_cast<int>(direction));
    else
        m_pCurrentGroup->Sort(static_cast<int>(m_nSortColumn), static_cast<int>(direction));
}

CString CRSSManager::GetSortCaption() const {
    // Same order as the column numbers that index m_nDirection.
    static constexpr UINT kCaptions[SortColumns] = {IDS_RSS_SORT_NAME, IDS_RSS_SORT_DATE, IDS_RSS_SORT_UPDATE,
                                                    IDS_RSS_SORT_AUTHOR, IDS_RSS_SORT_READ};
    CString caption;
    if (m_nSortColumn < SortColumns)
        Skin.LoadString(caption, kCaptions[m_nSortColumn]);
    return caption;
}

QWORD CRSSManager::GetFileSize(LPCTSTR path) {
    // Shares reading only, so a file that another handle has open for writing cannot be opened and
    // counts as 0.
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD high = 0;
    const DWORD low = ::GetFileSize(file, &high);
    CloseHandle(file);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return 0;
    // The cast comes before the shift, which would otherwise lose the high half: high 1 and low 5
    // give 4294967301.
    return (static_cast<QWORD>(high) << 32) | low;
}

BOOL CRSSManager::OpenXmlFile(LPCTSTR path, BOOL bSearchResult) {
    CSingleLock lock(&m_pSection, TRUE);
    int format = feedRssOther;
    CString text;
    const std::unique_ptr<CXMLElement> root = LoadFeedDocument(path, format, text);
    if (!root)
        return FALSE;
    if (format == feedOpml) {
        CString reason;
        if (ImportOpml(root.get(), bSearchResult, reason))
            return TRUE;
        theApp.Message(MSG_ERROR, u"The OPML file %s was not imported: %s.", path, reason);
        return FALSE;
    }
    if (bSearchResult)
        return FALSE;
    // The pointer owns the site until AddSite takes it over, so a failed ParseDocument deletes it
    // and leaves the group unchanged.
    auto site = std::make_unique<CRSSSite>(m_pCurrentGroup);
    site->m_nFormat = format;
    site->m_sFormat = text;
    if (!site->ParseDocument(root.get()))
        return FALSE;
    m_pCurrentGroup->AddSite(site.release());
    return TRUE;
}

void CRSSManager::SetupNewsSite() {
    CString product;
    product.LoadString(IDS_PRODUCT_NAME);
    SetupBuiltInSite(*m_pNewsSite, u"/Brisvane/xml/" + product + u".xml", IDS_RSS_NEWS_NAME, u"Brisvane.xml",
                     3, product);
}

void CRSSManager::SetupGuideSite() {
    SetupBuiltInSite(*m_pGuideSite, u"/Brisvane/xml/BrisvaneGuide.xml", IDS_RSS_GUIDE_NAME,
                     u"BrisvaneGuide.xml", 0, u"BrisvaneGuide");
}

BOOL CRSSManager::AddPending(CRSSSite* site) {
    CSingleLock lock(&m_pSection, TRUE);
    if (m_bTerminating)
        return FALSE;
    // RunQueue takes from the head: with A queued before B, B starts first. Duplicates are not
    // looked for here.
    m_pPending.AddHead(site);
    return TRUE;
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
    // RunQueue calls this with the lock already held, so the lock must allow the same thread to
    // enter again.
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
    // The blank site is the fallback itself, so it is never swapped for itself.
    if (m_pCurrentSite == site && site != m_pBlankSite.get()) {
        m_pCurrentSite = m_pBlankSite.get();
        m_bSiteOpen = FALSE;
    }
}

void CRSSManager::OnGroupDeleted(CRSSGroup* group) {
    // Any other group falls back to the root; when the root itself goes there is nothing left to
    // point at, and callers must expect null.
    if (m_pCurrentGroup == group)
        m_pCurrentGroup = group == m_pRoot.get() ? nullptr : m_pRoot.get();
}
