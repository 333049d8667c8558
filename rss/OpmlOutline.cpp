/*
 * Turns the outline elements of a parsed OPML document into a tree of planned sites and groups
 * without touching the feed tree. One planner walks depth first and shares its totals and refusal
 * reason over all levels, while each level has its own index of names. The first broken limit ends
 * the whole walk, and the caller's list is replaced only after a complete one.
 */
#include "rss/OpmlOutline.h"

#include <string>
#include <unordered_set>

#include "app/XMLElement.h"
#include "rss/FeedText.h"
#include "rss/RSSGroup.h"
#include "ui/Skin.h"

namespace {

constexpr UINT IDS_RSS_UNKNOWN_GROUP = 201;

// The names of one group's children as the tree compares them, so that a name
// is made unique in as many steps as the group's own rule takes, each a
// look-up rather than a walk over the children.
class NameIndex {
public:
    // A null group gives an empty index, for a group that the import has yet to create.
    explicit NameIndex(const CRSSGroup* group) {
        if (!group)
            return;
        for (POSITION pos = group->m_pSites.GetHeadPosition(); pos;)
            m_keys.insert(FeedNameKey(group->m_pSites.GetNext(pos)->m_sName));
        for (POSITION pos = group->m_pGroups.GetHeadPosition(); pos;)
            m_keys.insert(FeedNameKey(group->m_pGroups.GetNext(pos)->m_sName));
    }

    // Makes the name unique and takes it; FALSE when it would grow too long.
    BOOL Take(CString& name) {
        const auto used = [this](const CString& candidate) {
            return m_keys.count(FeedNameKey(candidate)) != 0;
        };
        if (!CRSSGroup::FindUniqueName(name, used, kOpmlMaxText))
            return FALSE;
        // A taken name counts as used for later siblings, so two outlines "News" become "News" and
        // "News1".
        m_keys.insert(FeedNameKey(name));
        return TRUE;
    }

private:
    std::unordered_set<std::u16string> m_keys;
};

class Planner {
public:
    explicit Planner(int depth) : m_nDepth(depth) {}

    BOOL Plan(NameIndex& names, const CXMLElement* element, int depth, std::vector<OpmlOutline>& outlines) {
        for (POSITION pos = element->m_pChildren.GetHeadPosition(); pos;) {
            const CXMLElement* child = element->m_pChildren.GetNext(pos);
            if (!CXMLNode::IsNamed(child, u"outline"))
                continue;
            // Counted across all levels and never reset: the 4096th outline passes, the next fails
            // wherever it is nested.
            if (++m_nOutlines > kOpmlMaxOutlines)
                return Fail(u"it holds more than %d feeds and groups", kOpmlMaxOutlines);
            for (const OpmlAttribute& attribute : kOpmlSiteAttributes)
                if (child->GetAttributeValue(attribute.name).GetLength() > attribute.maxLength)
                    return Fail(u"an outline's \"%s\" is longer than %d characters", attribute.name,
                                attribute.maxLength);
            OpmlOutline outline{child, FALSE, GetOutlineTitle(child), {}};
            const CString feedUrl = child->GetAttributeValue(u"xmlurl");
            outline.site = !feedUrl.IsEmpty();
            if (outline.site) {
                // An untitled feed is known by its address until its own title comes.
                if (outline.name.IsEmpty())
                    outline.name = feedUrl;
            } else {
                // The outline joins a group at m_nDepth + depth, so its own group lies one deeper:
                // directly below the root that is 1, and 255 still passes.
                if (m_nDepth + depth + 1 > CRSSGroup::MaxDepth)
                    return Fail(u"its groups nest deeper than %d levels", CRSSGroup::MaxDepth);
                if (outline.name.IsEmpty())
                    Skin.LoadString(outline.name, IDS_RSS_UNKNOWN_GROUP);
                NameIndex own(nullptr);
                if (!Plan(own, child, depth + 1, outline.outlines))
                    return FALSE;
            }
            // Take appends numbers to the name in place, even when it fails, so the message needs
            // the text as it was before.
            const CString wanted = outline.name;
            // The length is tested only when a number is appended: an untitled feed's address of
            // 1500 characters passes while unused, but a duplicate fails at 1501.
            if (!names.Take(outline.name))
                return Fail(u"too many of its feeds and groups are named \"%s\"", wanted.Left(64));
            // Counts the name in its unique form, appended digits included.
            m_nNameText += outline.name.GetLength();
            if (m_nNameText > kOpmlMaxNameText)
                return Fail(u"the names of its feeds and groups take more than %d characters",
                            kOpmlMaxNameText);
            outlines.push_back(std::move(outline));
        }
        return TRUE;
    }

    CString m_sReason;

private:
    template <typename... Args> BOOL Fail(LPCTSTR format, const Args&... args) {
        m_sReason.Format(format, args...);
        return FALSE;
    }

    const int m_nDepth; // the depth of the group the outlines join
    int m_nOutlines = 0;
    int m_nNameText = 0;
};

} // namespace

CString GetOutlineTitle(const CXMLElement* element) {
    CString title = element->GetAttributeValue(u"title");
    return title.IsEmpty() ? element->GetAttributeValue(u"text") : title;
}

BOOL PlanOpmlOutlines(const CRSSGroup* group, const CXMLElement* element, std::vector<OpmlOutline>& outlines,
                      CString& reason) {
    Planner planner(group->GetDepth());
    NameIndex names(group);
    std::vector<OpmlOutline> planned;
    if (!planner.Plan(names, element, 0, planned)) {
        reason = planner.m_sReason;
        return FALSE;
    }
    outlines = std::move(planned);
    return TRUE;
}
