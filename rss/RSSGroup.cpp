/*
 * Holds a node of the feed tree and the operations on it. Children are owned through lists of raw
 * pointers, so the code that takes one off a list also deletes it. Reloading, cancelling and
 * queueing recurse through the subgroups, the first two guided by the manager's current group and
 * the check marks, whereas sorting and swapping rearrange only this group's own lists.
 */
#include "rss/RSSGroup.h"

#include <climits>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "rss/FeedMessages.h"
#include "rss/FeedSort.h"
#include "rss/FeedText.h"
#include "rss/RSSManager.h"
#include "rss/RSSSite.h"

CRSSGroup::CRSSGroup(CRSSGroup* parent, LPCTSTR name)
    : m_sName(name && *name ? name : u"Brisvane"), m_pParent(parent) {
    ++s_nLive;
}

// Subgroups are destroyed first, so the manager hears of the deepest groups before those above
// them.
CRSSGroup::~CRSSGroup() {
    DeleteChildren();
    RSSManager.OnGroupDeleted(this);
    --s_nLive;
}

BOOL CRSSGroup::AddSite(CRSSSite* site) {
    // A child listed twice would be deleted twice.
    if (m_pSites.Find(site))
        return FALSE;
    // Named before it is appended; once listed, the site would find its own name in use.
    site->m_sName = MakeUniqueName(site->m_sName);
    m_pSites.AddTail(site);
    return TRUE;
}

BOOL CRSSGroup::AddGroup(CRSSGroup* group) {
    if (m_pGroups.Find(group))
        return FALSE;
    group->m_sName = MakeUniqueName(group->m_sName);
    m_pGroups.AddTail(group);
    return TRUE;
}

CString CRSSGroup::MakeUniqueName(const CString& name) const {
    CString unique = name;
    // With INT_MAX as the limit the search ends at a free name, so its result is not checked.
    FindUniqueName(
        unique, [this](const CString& candidate) { return IsNameUsed(candidate); }, INT_MAX);
    return unique;
}

BOOL CRSSGroup::IsNameUsed(LPCTSTR name) const {
    for (POSITION pos = m_pGroups.GetHeadPosition(); pos;)
        if (m_pGroups.GetNext(pos)->IsNamed(name))
            return TRUE;
    for (POSITION pos = m_pSites.GetHeadPosition(); pos;)
        if (m_pSites.GetNext(pos)->IsNamed(name))
            return TRUE;
    return FALSE;
}

BOOL CRSSGroup::IsNamed(LPCTSTR name) const { return IsSameFeedName(m_sName, name); }

void CRSSGroup::DeleteChildren() {
    // Each child leaves the list before its destructor runs, so nothing called from there can find
    // it here.
    while (!m_pSites.IsEmpty())
        delete m_pSites.RemoveHead();
    while (!m_pGroups.IsEmpty())
        delete m_pGroups.RemoveHead();
}

void CRSSGroup::DeleteChecked() {
    for (POSITION pos = m_pGroups.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the node is removed, which keeps the walk valid; the saved
        // position names the node to remove.
        const POSITION at = pos;
        CRSSGroup* group = m_pGroups.GetNext(pos);
        if (!group->m_bChecked)
            continue;
        // The marks must be set while the sites below still exist, since DeleteChildren destroys
        // them next.
        group->MarkForDeletion();
        group->DeleteChildren();
        m_pGroups.RemoveAt(at);
        delete group;
    }
    for (POSITION pos = m_pSites.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        CRSSSite* site = m_pSites.GetNext(pos);
        if (!site->m_bChecked)
            continue;
        site->m_bDeleteFiles = TRUE;
        m_pSites.RemoveAt(at);
        delete site;
    }
}

void CRSSGroup::MarkForDeletion() {
    for (POSITION pos = m_pSites.GetHeadPosition(); pos;)
        m_pSites.GetNext(pos)->m_bDeleteFiles = TRUE;
    for (POSITION pos = m_pGroups.GetHeadPosition(); pos;)
        m_pGroups.GetNext(pos)->MarkForDeletion();
}

// Counts direct children only: a checked group is one, whatever is checked inside it.
int CRSSGroup::CountChecked() const {
    int count = 0;
    for (POSITION pos = m_pGroups.GetHeadPosition(); pos;)
        count += m_pGroups.GetNext(pos)->m_bChecked ? 1 : 0;
    for (POSITION pos = m_pSites.GetHeadPosition(); pos;)
        count += m_pSites.GetNext(pos)->m_bChecked ? 1 : 0;
    return count;
}

int CRSSGroup::GetDepth() const {
    int depth = 0;
    for (const CRSSGroup* group = m_pParent; group; group = group->m_pParent)
        ++depth;
    return depth;
}

// The test is on the group being walked, not on the child. A walk that starts higher up narrows to
// the checked children on reaching the current group, and a checked subgroup of that group is then
// taken whole.
BOOL CRSSGroup::Takes(BOOL childChecked) const { return this != RSSManager.m_pCurrentGroup || childChecked; }

void CRSSGroup::Cancel() {
    for (POSITION pos = m_pSites.GetHeadPosition(); pos;) {
        CRSSSite* site = m_pSites.GetNext(pos);
        if (Takes(site->m_bChecked))
            site->Cancel();
    }
    for (POSITION pos = m_pGroups.GetHeadPosition(); pos;) {
        CRSSGroup* group = m_pGroups.GetNext(pos);
        if (Takes(group->m_bChecked))
            group->Cancel();
    }
}

namespace {

// FALSE, with the log line, once the pending list is longer than its limit.
BOOL QueueHasRoom() {
    // The limit itself still passes: with 50, a list of 50 has room and one of 51 does not.
    const DWORD limit = Options.RSS.dwQueueMax;
    if (RSSManager.GetPendingCount() <= static_cast<INT_PTR>(limit))
        return TRUE;
    theApp.Message(MSG_ERROR, IDS_RSS_QUEUE_FULL, limit);
    return FALSE;
}

} // namespace

void CRSSGroup::Reload() {
    for (POSITION pos = m_pSites.GetHeadPosition(); pos;) {
        CRSSSite* site = m_pSites.GetNext(pos);
        if (!QueueHasRoom())
            return;
        if (Takes(site->m_bChecked))
            site->Reload();
    }
    for (POSITION pos = m_pGroups.GetHeadPosition(); pos;) {
        CRSSGroup* group = m_pGroups.GetNext(pos);
        // A subgroup that stops for a full queue ends only its own walk; this loop asks again at
        // its next child, so the log line can repeat.
        if (!QueueHasRoom())
            return;
        if (Takes(group->m_bChecked))
            group->Reload();
    }
}

// Unlike Reload, this looks at neither the check marks nor the queue limit. An interval of 0 keeps
// a site out before IsDue is asked.
void CRSSGroup::QueueDueSites() {
    for (POSITION pos = m_pSites.GetHeadPosition(); pos;) {
        CRSSSite* site = m_pSites.GetNext(pos);
        if (site->m_nInterval != 0 && site->IsDue())
            site->Queue();
    }
    for (POSITION pos = m_pGroups.GetHeadPosition(); pos;)
        m_pGroups.GetNext(pos)->QueueDueSites();
}

void CRSSGroup::Sort(int column, int direction) {
    SortGroups(column, direction);
    SortSites(column, direction);
}

void CRSSGroup::SortGroups(int column, int direction) {
    if (column == 0)
        BubbleSort(m_pGroups, NamesOutOfOrder(&CRSSGroup::m_sName, direction == 0));
}

void CRSSGroup::SortSites(int column, int direction) {
    // Equal entries keep their places, so sorting by name and then by date leaves sites of the
    // same date in name order.
    if (column == 0)
        BubbleSort(m_pSites, NamesOutOfOrder(&CRSSSite::m_sName, direction == 0));
    else if (column == 1)
        BubbleSort(m_pSites, DatesOutOfOrder(&CRSSSite::m_sPublished, direction == 0));
    else if (column == 2)
        BubbleSort(m_pSites, DatesOutOfOrder(&CRSSSite::m_sLastDownload, direction == 0));
}

// Both must be direct children of this group; otherwise the list stays as it is.
BOOL CRSSGroup::SwapGroups(CRSSGroup* first, CRSSGroup* second) {
    return SwapInList(m_pGroups, first, second);
}

BOOL CRSSGroup::SwapSites(CRSSSite* first, CRSSSite* second) { return SwapInList(m_pSites, first, second); }
