// The item readers of the feed formats.
#include "app/XMLElement.h"
#include "platform/core/compare.h"
#include "rss/FeedFormat.h"
#include "rss/RSSItem.h"
#include "rss/RSSSite.h"

namespace {

// The RSS and RDF formats, as bits.
enum : unsigned {
    // Each bit is 1 shifted by the format's number, the same shift ParseRssFamily makes from its
    // argument, so one table entry can name several formats.
    rss091 = 1u << feedRss091,
    rss092 = 1u << feedRss092,
    rss20 = 1u << feedRss20,
    rdf = 1u << feedRdf,
    anyRss = rss091 | rss092 | rss20 | rdf,
};

// How a child is taken: value copies its text into the entry's field, source and guid also read an
// attribute, enclosure and comment append to a list.
enum class Take { value, source, enclosure, guid, comment };

// An item element, the formats that read it, and where its value goes.
struct ItemField {
    // The field is a pointer to a member of the item, null where the value goes to a list instead.
    const char16_t* name;
    unsigned formats;
    Take take;
    CString CRSSItem::*field;
};

// No name appears twice, so the order of the entries does not matter. Several RDF names share a
// field: description, content:encoded and dc:description all write m_sDescription, and the last
// one in the document stays.
const ItemField kItemFields[] = {
    {u"title", anyRss, Take::value, &CRSSItem::m_sTitle},
    {u"description", anyRss, Take::value, &CRSSItem::m_sDescription},
    {u"link", anyRss, Take::value, &CRSSItem::m_sLink},
    {u"pubDate", rss091 | rss092 | rss20, Take::value, &CRSSItem::m_sDate},
    {u"source", rss092 | rss20, Take::source, &CRSSItem::m_sSource},
    {u"enclosure", rss092 | rss20, Take::enclosure, nullptr},
    {u"origurl", rss092 | rss20, Take::value, &CRSSItem::m_sOrigLink},
    {u"category", rss092 | rss20, Take::value, &CRSSItem::m_sCategory},
    {u"guid", rss20, Take::guid, &CRSSItem::m_sGuid},
    {u"author", rss20, Take::value, &CRSSItem::m_sAuthor},
    {u"comments", rss20, Take::comment, nullptr},
    {u"content:encoded", rdf, Take::value, &CRSSItem::m_sDescription},
    {u"dc:title", rdf, Take::value, &CRSSItem::m_sTitle},
    {u"dc:description", rdf, Take::value, &CRSSItem::m_sDescription},
    {u"dc:date", rdf, Take::value, &CRSSItem::m_sDate},
    {u"dc:publisher", rdf, Take::value, &CRSSItem::m_sPublisher},
    {u"dc:source", rdf, Take::value, &CRSSItem::m_sSource},
    {u"dc:creator", rdf, Take::value, &CRSSItem::m_sAuthor},
    {u"dc:subject", rdf, Take::value, &CRSSItem::m_sCategory},
};

// The comparison ignores case, so "Alternate" is taken as "alternate".
bool RelIs(const CXMLElement* link, LPCTSTR rel) {
    return lstrcmpi(link->GetAttributeValue(u"rel"), rel) == 0;
}

// The value of the element's first child of that name, when it has one.
void TakeFirstChild(const CXMLElement* element, LPCTSTR name, CString& field) {
    // Without such a child the field keeps what it had.
    if (const CXMLElement* child = element->GetElementByName(name))
        field = GetElementText(child);
}

} // namespace

BOOL CRSSItem::ParseRss091(const CXMLElement* element) { return ParseRssFamily(element, feedRss091); }
BOOL CRSSItem::ParseRss092(const CXMLElement* element) { return ParseRssFamily(element, feedRss092); }
BOOL CRSSItem::ParseRss20(const CXMLElement* element) { return ParseRssFamily(element, feedRss20); }
BOOL CRSSItem::ParseRdf(const CXMLElement* element) { return ParseRssFamily(element, feedRdf); }

// Walks the direct children and looks each one up in kItemFields; an element with no entry for
// this format is passed over. For instance, feedRss091 skips a guid, as its entry carries the
// rss20 bit alone.
BOOL CRSSItem::ParseRssFamily(const CXMLElement* element, int format) {
    const unsigned bit = 1u << format;
    for (POSITION pos = element->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* child = element->m_pChildren.GetNext(pos);
        for (const ItemField& known : kItemFields) {
            if (!(known.formats & bit) || !CXMLNode::IsNamed(child, known.name))
                continue;
            switch (known.take) {
            case Take::value:
                // A repeated element overwrites: of two category elements the second stays.
                this->*known.field = GetElementText(child);
                break;
            case Take::source:
                m_sSource = GetElementText(child);
                m_sSourceURL = child->GetAttributeValue(u"url");
                break;
            case Take::enclosure:
                // Enclosures add up instead of overwriting, as do the comments below.
                AddEnclosure(child);
                break;
            case Take::guid:
                m_sGuid = GetElementText(child);
                m_sPermaLink = child->GetAttributeValue(u"isPermaLink");
                break;
            case Take::comment:
                AddComment(GetElementText(child));
                break;
            }
            // Leaves the table loop, not the walk over the children.
            break;
        }
    }
    NumberUntitled();
    return TRUE;
}

// Content beats summary in either order: a summary fills an empty description, and content with
// text replaces what is there.
BOOL CRSSItem::ParseAtom03(const CXMLElement* element) {
    for (POSITION pos = element->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* child = element->m_pChildren.GetNext(pos);
        if (CXMLNode::IsNamed(child, u"title")) {
            m_sTitle = GetElementText(child);
        } else if (CXMLNode::IsNamed(child, u"link")) {
            if (RelIs(child, u"alternate") || RelIs(child, u""))
                m_sLink = child->GetAttributeValue(u"href");
        } else if (CXMLNode::IsNamed(child, u"content")) {
            // The plain text is tried first; GetAtom03Content is the fallback when it is empty.
            m_sDescription = GetElementText(child);
            if (m_sDescription.IsEmpty())
                m_sDescription = GetAtom03Content(child);
        } else if (CXMLNode::IsNamed(child, u"summary")) {
            if (m_sDescription.IsEmpty())
                m_sDescription = GetAtom03Content(child);
        } else if (CXMLNode::IsNamed(child, u"issued")) {
            m_sDate = GetElementText(child);
        } else if (CXMLNode::IsNamed(child, u"author")) {
            TakeFirstChild(child, u"name", m_sAuthor);
        }
    }
    // The site's author has to be read before its items for this fallback to work.
    if (m_sAuthor.IsEmpty())
        m_sAuthor = m_pSite->m_sAuthor;
    NumberUntitled();
    return TRUE;
}

// Elements may come in any order, so the preferred one of a pair assigns outright and the other
// fills a gap: content over summary, updated over published.
BOOL CRSSItem::ParseAtom10(const CXMLElement* element) {
    for (POSITION pos = element->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* child = element->m_pChildren.GetNext(pos);
        if (CXMLNode::IsNamed(child, u"title")) {
            m_sTitle = GetAtomText(child);
        } else if (CXMLNode::IsNamed(child, u"link")) {
            if (RelIs(child, u"alternate") || RelIs(child, u""))
                m_sLink = child->GetAttributeValue(u"href");
            else if (RelIs(child, u"enclosure"))
                AddEnclosure(child);
        } else if (CXMLNode::IsNamed(child, u"id")) {
            // An id stands in as the link until a fitting link element arrives, which overwrites
            // it.
            if (m_sLink.IsEmpty())
                m_sLink = GetElementText(child);
        } else if (CXMLNode::IsNamed(child, u"content")) {
            m_sDescription = GetAtomText(child);
        } else if (CXMLNode::IsNamed(child, u"summary")) {
            if (m_sDescription.IsEmpty())
                m_sDescription = GetAtomText(child);
        } else if (CXMLNode::IsNamed(child, u"blockquote")) {
            // Added to what the description holds so far, where content replaces it.
            m_sDescription += GetElementText(child);
        } else if (CXMLNode::IsNamed(child, u"updated")) {
            m_sDate = GetElementText(child);
        } else if (CXMLNode::IsNamed(child, u"published")) {
            if (m_sDate.IsEmpty())
                m_sDate = GetElementText(child);
        } else if (CXMLNode::IsNamed(child, u"author")) {
            TakeFirstChild(child, u"name", m_sAuthor);
        } else if (CXMLNode::IsNamed(child, u"category")) {
            // The label wins over the term. A category with neither leaves an earlier one
            // standing; otherwise the last one stays.
            CString category = child->GetAttributeValue(u"label");
            if (category.IsEmpty())
                category = child->GetAttributeValue(u"term");
            if (!category.IsEmpty())
                m_sCategory = category;
        } else if (CXMLNode::IsNamed(child, u"source")) {
            TakeFirstChild(child, u"id", m_sSource);
        }
    }
    NumberUntitled();
    return TRUE;
}

// Runs after the walk, when a title can no longer arrive. m_nNumber has to be set before the
// parsing: with 7 the title becomes "7", and GetReadKey builds on it.
void CRSSItem::NumberUntitled() {
    if (m_sTitle.IsEmpty())
        m_sTitle.Format(u"%i", m_nNumber);
}
