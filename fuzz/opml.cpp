// Imports any bytes as an OPML file into an empty tree on a device of its own.
// A file refused leaves the tree empty and says why; a tree that is taken must
// know its parents, nest within the limit, hold no two children of one name in
// a group and no more records than an import takes, and its export must read
// back as OPML with an outline for each record.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>

#include "fuzz/feed_device.h"
#include "rss/FeedText.h"
#include "rss/OpmlOutline.h"
#include "rss/RSSManager.h"

namespace {

// What lies below a group: how many records, and how deep the deepest.
struct Extent {
    int records = 0;
    int deepest = 0;
};

// The extent below the group, after checking each record of it.
Extent CheckGroup(const CRSSGroup* group, const CRSSGroup* parent, int depth) {
    if (group->m_pParent != parent || depth > CRSSGroup::MaxDepth)
        std::abort();
    std::unordered_set<std::u16string> names;
    const auto take = [&names](const CString& name) {
        if (name.GetLength() > kOpmlMaxText || !names.insert(FeedNameKey(name)).second)
            std::abort();
    };
    Extent extent{0, depth};
    for (POSITION pos = group->m_pSites.GetHeadPosition(); pos; ++extent.records) {
        const CRSSSite* site = group->m_pSites.GetNext(pos);
        if (site->m_pParent != group)
            std::abort();
        take(site->m_sName);
        extent.deepest = depth + 1;
    }
    for (POSITION pos = group->m_pGroups.GetHeadPosition(); pos; ++extent.records) {
        const CRSSGroup* child = group->m_pGroups.GetNext(pos);
        take(child->m_sName);
        const Extent below = CheckGroup(child, group, depth + 1);
        extent.records += below.records;
        extent.deepest = std::max(extent.deepest, below.deepest);
    }
    return extent;
}

// The outline elements at and below the element.
int CountOutlines(const CXMLElement* element) {
    int count = CXMLNode::IsNamed(element, u"outline") ? 1 : 0;
    for (POSITION pos = element->m_pChildren.GetHeadPosition(); pos;)
        count += CountOutlines(element->m_pChildren.GetNext(pos));
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFeedDevice("opml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    int format = feedRssOther;
    std::unique_ptr<CXMLElement> root = ParseFeedBytes(data, size, format);
    if (!root || format != feedOpml)
        return 0;
    CRSSGroup* tree = RSSManager.m_pRoot.get();
    tree->DeleteChildren();
    RSSManager.m_pCurrentGroup = tree;
    CString reason;
    // The first byte also chooses a search result, which goes to a group of its own.
    const BOOL searchResult = size > 0 && (data[0] & 1);
    if (!RSSManager.ImportOpml(root.get(), searchResult, reason)) {
        if (reason.IsEmpty() || !tree->m_pSites.IsEmpty() || !tree->m_pGroups.IsEmpty())
            std::abort();
        return 0;
    }
    const Extent extent = CheckGroup(tree, nullptr, 0);
    if (extent.records > kOpmlMaxOutlines + 1)
        std::abort();

    // Everything exported reads back as OPML: the root's outline with one
    // outline for every record below it, unless the deepest record's outline
    // (below "opml", "body" and the root's own) is deeper than the reader goes.
    for (POSITION pos = tree->m_pSites.GetHeadPosition(); pos;)
        tree->m_pSites.GetNext(pos)->m_bChecked = TRUE;
    for (POSITION pos = tree->m_pGroups.GetHeadPosition(); pos;)
        tree->m_pGroups.GetNext(pos)->m_bChecked = TRUE;
    if (!RSSManager.ExportOpml(u"\\export.opml"))
        std::abort();
    std::unique_ptr<CXMLElement> exported(CXMLElement::FromFile(u"\\export.opml"));
    const bool readable = 2 + extent.deepest < CXMLElement::MaxDepth;
    if (!exported != !readable)
        std::abort();
    CString text;
    if (exported &&
        (!DetectFeedFormat(exported.get(), format, text) || format != feedOpml ||
         !exported->GetElementByName(u"body") || CountOutlines(exported.get()) != extent.records + 1))
        std::abort();
    tree->DeleteChildren();
    return 0;
}
