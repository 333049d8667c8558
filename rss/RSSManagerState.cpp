// The feed state file: the manager's sort state and current places, the two
// built-in sites and the whole feed tree, in typed-archive records.
#include <utility>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "downloads/ArchiveFields.h"
#include "platform/fs/folder.h"
#include "rss/ArchiveFile.h"
#include "rss/FeedText.h"
#include "rss/RSSDateParser.h"
#include "rss/RSSManager.h"

namespace {

constexpr DWORD kStateVersion = 17;

// A file key goes into three file names: only the characters of a GUID's
// text keep it there.
bool IsSafeFileKey(const CString& key) {
    if (key.IsEmpty() || key.GetLength() > 64)
        return false;
    for (int i = 0; i < key.GetLength(); ++i) {
        const TCHAR c = key[i];
        const bool allowed = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'a' && c <= u'z') || c == u'{' || c == u'}' || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

struct CRSSManager::Persisted {
    DWORD sortColumn = 0;
    CString loadedGroup;
    BOOL siteOpen = FALSE;
    CString loadedSite;
    BOOL sitesFirst = TRUE;
    DWORD direction[SortColumns] = {1, 1, 1, 1, 1};
    CString dateText;
    std::unique_ptr<CRSSSite> newsSite = std::make_unique<CRSSSite>(nullptr);
    std::unique_ptr<CRSSGroup> root = std::make_unique<CRSSGroup>(nullptr, u"Brisvane");
    std::unique_ptr<CRSSSite> guideSite = std::make_unique<CRSSSite>(nullptr);
    CRSSGroup* currentGroup = root.get();
    CRSSSite* currentSite = nullptr;
};

void CRSSManager::SwapPersisted(Persisted& other) {
    std::swap(m_nSortColumn, other.sortColumn);
    std::swap(m_sLoadedGroup, other.loadedGroup);
    std::swap(m_bSiteOpen, other.siteOpen);
    std::swap(m_sLoadedSite, other.loadedSite);
    std::swap(m_bSitesFirst, other.sitesFirst);
    std::swap(m_nDirection, other.direction);
    std::swap(m_sDateText, other.dateText);
    std::swap(m_pNewsSite, other.newsSite);
    std::swap(m_pRoot, other.root);
    std::swap(m_pGuideSite, other.guideSite);
    std::swap(m_pCurrentGroup, other.currentGroup);
    std::swap(m_pCurrentSite, other.currentSite);
}

BOOL CRSSManager::LoadState() {
    m_sStateFile = Options.RSS.strDataPath + u"\\Sorrelin.vrs";
    if (GetFileAttributes(u"\\Sorrelin.vrs") != INVALID_FILE_ATTRIBUTES &&
        GetFileAttributes(m_sStateFile) == INVALID_FILE_ATTRIBUTES)
        MoveFile(u"\\Sorrelin.vrs", m_sStateFile);

    // The file is read into a fresh tree: only a whole file replaces the one
    // in place, so a damaged file leaves nothing half read.
    Persisted state;
    state.currentSite = m_pBlankSite.get();
    SwapPersisted(state);
    const ArchiveLoad load = LoadArchiveFile(m_sStateFile, [this](CArchive& ar) { Serialize(ar); });
    if (load != ArchiveLoad::read)
        SwapPersisted(state);
    if (load == ArchiveLoad::damaged) {
        // Kept aside, so that the next save does not write over the only copy.
        const CString aside = m_sStateFile + u".damaged";
        MoveFileEx(m_sStateFile, aside, MOVEFILE_REPLACE_EXISTING);
        theApp.Message(MSG_ERROR, u"The feed state file %s is damaged and was not loaded; it is kept as %s.",
                       m_sStateFile, aside);
    }

    m_nSaved = m_nModified;
    if (!m_pNewsSite->HasNewsFile())
        SetupNewsSite();
    m_pNewsSite->Open(TRUE);
    if (!m_pGuideSite->HasNewsFile())
        SetupGuideSite();
    m_pGuideSite->Open(TRUE);
    return load == ArchiveLoad::read;
}

BOOL CRSSManager::SaveState() {
    CSingleLock lock(&m_pSection, TRUE);
    m_nSaved = m_nModified;
    // Without a load there is no path: an empty tree never replaces a file
    // that was not read.
    if (m_sStateFile.IsEmpty())
        return FALSE;
    return SaveArchiveFile(m_sStateFile, [this](CArchive& ar) { Serialize(ar); });
}

void CRSSManager::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kStateVersion << m_nSortColumn << m_pCurrentGroup->m_sName;
        ar << static_cast<DWORD>(m_bSiteOpen) << (m_bSiteOpen ? m_pCurrentSite->m_sName : CString(u"*"));
        ar << static_cast<DWORD>(m_bSitesFirst) << static_cast<DWORD>(SortColumns);
        for (DWORD direction : m_nDirection)
            ar << direction;
        ar << m_sDateText;
    } else {
        DWORD version = 0;
        ar >> version >> m_nSortColumn >> m_sLoadedGroup;
        SerializeFlag(ar, m_bSiteOpen);
        CString site;
        ar >> site;
        if (m_bSiteOpen)
            m_sLoadedSite = site;
        SerializeFlag(ar, m_bSitesFirst);
        DWORD count = 0;
        ar >> count;
        // Directions beyond the five columns are read and dropped, so that the
        // fields after them stay in place.
        for (DWORD i = 0; i < count; ++i) {
            DWORD direction = 0;
            ar >> direction;
            if (i < SortColumns)
                m_nDirection[i] = direction;
        }
        ar >> m_sDateText;
    }
    if (m_sDateText.IsEmpty())
        m_sDateText = FormatCurrentDate();
    m_pNewsSite->Serialize(ar);
    m_pRoot->Serialize(ar);
    m_pGuideSite->Serialize(ar);
}

void CRSSGroup::Serialize(CArchive& ar, int depth) {
    // Deeper nesting is a damaged file, never a deep recursion.
    if (depth > MaxDepth)
        AfxThrowArchiveException(CArchiveException::badSchema);
    if (ar.IsStoring()) {
        if (m_sName.IsEmpty() && !m_pParent)
            m_sName = u"Brisvane";
        ar << m_sName << static_cast<DWORD>(m_pSites.GetCount());
        for (POSITION pos = m_pSites.GetHeadPosition(); pos;)
            m_pSites.GetNext(pos)->Serialize(ar);
        ar << static_cast<DWORD>(m_pGroups.GetCount());
        for (POSITION pos = m_pGroups.GetHeadPosition(); pos;)
            m_pGroups.GetNext(pos)->Serialize(ar, depth + 1);
        return;
    }
    ar >> m_sName;
    if (IsSameFeedName(m_sName, RSSManager.m_sLoadedGroup))
        RSSManager.m_pCurrentGroup = this;
    // Every record takes bytes of the file, so counts beyond it end in an
    // archive error at its end.
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        auto site = std::make_unique<CRSSSite>(this);
        site->Serialize(ar);
        AddSite(site.release());
    }
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        auto group = std::make_unique<CRSSGroup>(this, nullptr);
        group->Serialize(ar, depth + 1);
        AddGroup(group.release());
    }
}

void CRSSSite::Serialize(CArchive& ar) {
    for (CString* text :
         {&m_sName, &m_sDescription, &m_sHomePage, &m_sLastDownload, &m_sFileName, &m_sFeedURL, &m_sETag})
        SerializeField(ar, *text);
    if (ar.IsStoring()) {
        ar << m_sFileKey;
    } else {
        CString key;
        ar >> key;
        if (IsSafeFileKey(key))
            m_sFileKey = key;
        MakePaths();
        if (RSSManager.m_bSiteOpen && m_pParent && m_pParent == RSSManager.m_pCurrentGroup &&
            IsSameFeedName(m_sName, RSSManager.m_sLoadedSite))
            RSSManager.m_pCurrentSite = this;
    }
    SerializeField(ar, m_nItemCount);
    SerializeField(ar, m_nReadCount);
    SerializeField(ar, m_nInterval);
    SerializeField(ar, m_sFormat);
    GetImage()->Serialize(ar);
    SerializeField(ar, m_sPublished);
}

void CRSSImage::Serialize(CArchive& ar) {
    for (CString* text : {&m_sLink, &m_sURL, &m_sWidth, &m_sHeight})
        SerializeField(ar, *text);
}
