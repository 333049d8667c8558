// A group of the feed tree: subgroups and feed sites under a name that is
// unique among its parent's children.
//
// Selection rule of the walks below: in the feed manager's current group only
// the checked children take part; in any other group every child does.
#pragma once

#include <atomic>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/list.h"

class CArchive;
class CRSSSite;
struct OpmlOutline;

namespace platform::shell {
class XmlDocument;
class XmlElement;
} // namespace platform::shell

class CRSSGroup {
public:
    // Groups nest at most this deep below the root (the feed state file
    // refuses deeper ones).
    static constexpr int MaxDepth = 255;

    // An empty name becomes "Brisvane".
    CRSSGroup(CRSSGroup* parent, LPCTSTR name);
    ~CRSSGroup();
    CRSSGroup(const CRSSGroup&) = delete;
    CRSSGroup& operator=(const CRSSGroup&) = delete;

    // How many groups exist.
    static LONG GetLiveCount() { return s_nLive; }

    // Appends a child made with this group as its parent, under a name made
    // unique; FALSE when it is already listed.
    BOOL AddSite(CRSSSite* site);
    BOOL AddGroup(CRSSGroup* group);
    // The name, or it with "1", then "12", "123"... appended until no child
    // bears it.
    CString MakeUniqueName(const CString& name) const;
    // The same rule over any test of the names in use; FALSE when the name
    // would grow beyond maxLength characters.
    template <class IsUsed> static BOOL FindUniqueName(CString& name, IsUsed isUsed, int maxLength);
    BOOL IsNameUsed(LPCTSTR name) const;
    BOOL IsNamed(LPCTSTR name) const;

    void DeleteChildren();
    // Deletes the checked children; they and every site below them delete
    // their files.
    void DeleteChecked();
    void MarkForDeletion();
    int CountChecked() const;
    // How many groups are above this one (0 for the root).
    int GetDepth() const;

    // By the selection rule: the taking sites stop their fetches.
    void Cancel();
    // By the selection rule: the taking sites are reloaded. Before each child
    // the pending list is held against "RSS.dwQueueMax": once it is longer,
    // the walk of this group ends with a log line.
    void Reload();
    // Every site below with a reload interval that is due is queued.
    void QueueDueSites();

    // Columns 0 name, 1 published date, 2 last download; direction 0
    // ascending, any other descending. Only the name orders subgroups.
    void Sort(int column, int direction);
    void SortGroups(int column, int direction);
    void SortSites(int column, int direction);
    BOOL SwapGroups(CRSSGroup* first, CRSSGroup* second);
    BOOL SwapSites(CRSSSite* first, CRSSSite* second);

    // The group record of the feed state file, with everything below it.
    void Serialize(CArchive& ar, int depth = 0);

    // OPML: an outline of this group under the parent, holding the taking
    // sites and subgroups; and new children made from the outlines of an
    // import that was checked whole (rss/OpmlOutline.h).
    BOOL ToOpml(platform::shell::XmlDocument& document, platform::shell::XmlElement* parent) const;
    BOOL ImportOutlines(const std::vector<OpmlOutline>& outlines);

    CString m_sName;
    CRSSGroup* m_pParent;
    BOOL m_bChecked = FALSE;
    CRect m_rcRow;                           // the groups view's
    CList<CRSSGroup*, CRSSGroup*> m_pGroups; // owned, in display order
    CList<CRSSSite*, CRSSSite*> m_pSites;    // owned, in display order

private:
    // Whether a child takes part in a walk by the selection rule.
    BOOL Takes(BOOL childChecked) const;

    static inline std::atomic<LONG> s_nLive = 0;
};

template <class IsUsed> BOOL CRSSGroup::FindUniqueName(CString& name, IsUsed isUsed, int maxLength) {
    for (int counter = 1; isUsed(name); ++counter) {
        CString next;
        next.Format(u"%s%i", name.GetString(), counter);
        if (next.GetLength() > maxLength)
            return FALSE;
        name = next;
    }
    return TRUE;
}
