// The document readers of a site: RSS and RDF channels, Atom feeds, and the
// items they hold.
#include "app/XMLElement.h"
#include "platform/core/compare.h"
#include "rss/FeedFormat.h"
#include "rss/RSSItem.h"
#include "rss/RSSSite.h"

namespace {

// A channel element and the site field it fills; a format of -1 is read in
// every format, any other only in that one.
struct ChannelField {
    // Compared with the element's full name, prefix included, so "dc:title" and "title" are
    // separate rows even where both fill the same field.
    const char16_t* name;
    int format;
    CString CRSSSite::*field;
};

// Looked up in order: the Dublin Core and syndication names of RDF first,
// then those of RSS 2.0, then the names of every format.
const ChannelField kChannelFields[] = {
    {u"dc:title", feedRdf, &CRSSSite::m_sTitle},
    {u"dc:description", feedRdf, &CRSSSite::m_sDescription},
    {u"dc:language", feedRdf, &CRSSSite::m_sLanguage},
    {u"dc:publisher", feedRdf, &CRSSSite::m_sPublisher},
    {u"dc:rights", feedRdf, &CRSSSite::m_sCopyright},
    {u"dc:date", feedRdf, &CRSSSite::m_sPublished},
    {u"dc:creator", feedRdf, &CRSSSite::m_sAuthor},
    {u"dc:subject", feedRdf, &CRSSSite::m_sCategory},
    {u"sy:updateFrequency", feedRdf, &CRSSSite::m_sUpdateFrequency},
    {u"sy:updatePeriod", feedRdf, &CRSSSite::m_sUpdatePeriod},
    {u"ttl", feedRss20, &CRSSSite::m_sTTL},
    {u"category", feedRss20, &CRSSSite::m_sCategory},
    {u"generator", feedRss20, &CRSSSite::m_sGenerator},
    {u"title", -1, &CRSSSite::m_sTitle},
    {u"link", -1, &CRSSSite::m_sHomePage},
    {u"description", -1, &CRSSSite::m_sDescription},
    {u"language", -1, &CRSSSite::m_sLanguage},
    {u"copyright", -1, &CRSSSite::m_sCopyright},
    {u"pubDate", -1, &CRSSSite::m_sPublished},
    {u"lastBuildDate", -1, &CRSSSite::m_sLastBuildDate},
    {u"docs", -1, &CRSSSite::m_sDocs},
    {u"managingEditor", -1, &CRSSSite::m_sManagingEditor},
    {u"webMaster", -1, &CRSSSite::m_sWebMaster},
};

// A link whose rel is empty counts as an alternate one, which is Atom's default. The comparison
// ignores case, so "Alternate" passes while "self" or "enclosure" does not.
bool IsAlternateLink(const CXMLElement* link) {
    const CString rel = link->GetAttributeValue(u"rel");
    return rel.IsEmpty() || lstrcmpi(rel, u"alternate") == 0;
}

} // namespace

// Hands the root to the reader that fits m_nFormat, which must be set before the call. The result
// is that reader's own.
BOOL CRSSSite::ParseDocument(const CXMLElement* root) {
    if (m_nFormat == feedAtom03 || m_nFormat == feedAtom10)
        return ParseAtomFeed(root);
    // A range test: each remaining format numbered from feedRdf upward takes the RSS reader, so
    // the numeric order of the format constants matters here.
    if (m_nFormat >= feedRdf)
        return ParseRss(root);
    // A format below feedRdf has no reader in this function; nothing is read, and that still
    // counts as success.
    return TRUE;
}

// Either root name is accepted whatever m_nFormat says. A root without children is a failure,
// while children of other names are skipped, so a root that has children but no channel still
// gives TRUE.
BOOL CRSSSite::ParseRss(const CXMLElement* root) {
    if ((!CXMLNode::IsNamed(root, u"rss") && !CXMLNode::IsNamed(root, u"rdf:RDF")) ||
        root->m_pChildren.IsEmpty())
        return FALSE;
    for (POSITION pos = root->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* child = root->m_pChildren.GetNext(pos);
        if (CXMLNode::IsNamed(child, u"channel")) {
            // A channel without children ends the reading at once. Items already added from
            // earlier children stay in m_pItems.
            if (!ParseChannel(child))
                return FALSE;
        } else if (m_nFormat == feedRdf && CXMLNode::IsNamed(child, u"item")) {
            // RDF puts its items beside the channel instead of inside it. In the other formats an
            // item at this level is passed over, and ParseChannel() finds theirs within the
            // channel.
            ParseRssItem(child);
        }
    }
    return TRUE;
}

// Sorts each child into image, item or plain field. Plain fields go through kChannelFields, so a
// new one needs a row there and no code here.
BOOL CRSSSite::ParseChannel(const CXMLElement* channel) {
    for (POSITION pos = channel->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* child = channel->m_pChildren.GetNext(pos);
        if (CXMLNode::IsNamed(child, u"image")) {
            ParseImage(child);
        } else if (CXMLNode::IsNamed(child, u"item")) {
            ParseRssItem(child);
        } else {
            // The first row that fits both format and name wins, and an element without such a row
            // is dropped. For example, "category" fills m_sCategory in RSS 2.0 but finds no row in
            // RSS 0.91.
            for (const ChannelField& known : kChannelFields) {
                if ((known.format < 0 || known.format == m_nFormat) && CXMLNode::IsNamed(child, known.name)) {
                    // Writes through the row's member pointer. A repeated element overwrites the
                    // earlier text, so of two "title" elements the second stays.
                    this->*known.field = GetElementText(child);
                    break;
                }
            }
        }
    }
    // Done after the loop because the title may stand anywhere among the children. A name that is
    // not empty and not marked as coming from the feed is left alone.
    if (m_sName.IsEmpty() || m_bNameFromFeed)
        m_sName = m_sTitle;
    // Tells only whether the channel had children, not whether one of them was recognised.
    return !channel->m_pChildren.IsEmpty();
}

BOOL CRSSSite::ParseImage(const CXMLElement* element) {
    CRSSImage* image = GetImage();
    if (!CXMLNode::IsNamed(element, u"image"))
        return FALSE;
    // RDF can carry the picture's address as an attribute: rdf:resource is tried first, and
    // rdf:url when that is empty.
    if (m_nFormat == feedRdf) {
        CString url = element->GetAttributeValue(u"rdf:resource");
        if (url.IsEmpty())
            url = element->GetAttributeValue(u"rdf:url");
        image->SetURL(url);
    }
    // Runs after the attributes, so the text of a "url" child replaces an address taken from them.
    for (POSITION pos = element->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* child = element->m_pChildren.GetNext(pos);
        if (CXMLNode::IsNamed(child, u"url"))
            image->SetURL(GetElementText(child));
        else if (CXMLNode::IsNamed(child, u"link"))
            image->SetLink(GetElementText(child));
        else if (CXMLNode::IsNamed(child, u"height"))
            image->SetHeight(GetElementText(child));
        else if (CXMLNode::IsNamed(child, u"width"))
            image->SetWidth(GetElementText(child));
        else if (CXMLNode::IsNamed(child, u"title"))
            image->SetTitle(GetElementText(child));
    }
    return TRUE;
}

// Keeps the same naming rule as the end of ParseChannel(): m_sName follows the title while it is
// empty or marked as taken from the feed.
void CRSSSite::SetFeedTitle(const CString& title) {
    m_sTitle = title;
    if (m_sName.IsEmpty() || m_bNameFromFeed)
        m_sName = title;
}

BOOL CRSSSite::ParseAtomFeed(const CXMLElement* root) {
    const bool atom10 = m_nFormat == feedAtom10;
    if (!atom10)
        m_sLanguage = root->GetAttributeValue(u"xml:lang");
    for (POSITION pos = root->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* child = root->m_pChildren.GetNext(pos);
        if (CXMLNode::IsNamed(child, u"title")) {
            SetFeedTitle(atom10 ? GetAtomText(child) : GetElementText(child));
        } else if (CXMLNode::IsNamed(child, u"link")) {
            // Links with another rel, such as "self", must not become the home page. If several
            // alternates are present, the last one stays.
            if (IsAlternateLink(child))
                m_sHomePage = child->GetAttributeValue(u"href");
        } else if (CXMLNode::IsNamed(child, atom10 ? u"subtitle" : u"tagline")) {
            m_sDescription = atom10 ? GetAtomText(child) : GetElementText(child);
        } else if (CXMLNode::IsNamed(child, atom10 ? u"rights" : u"copyright")) {
            m_sCopyright = GetElementText(child);
        } else if (!atom10 && CXMLNode::IsNamed(child, u"modified")) {
            m_sLastBuildDate = GetElementText(child);
        } else if (atom10 && CXMLNode::IsNamed(child, u"updated")) {
            // The two versions' dates land in different fields: "updated" of 1.0 here, "modified"
            // of 0.3 in m_sLastBuildDate.
            m_sPublished = GetElementText(child);
        } else if (atom10 && CXMLNode::IsNamed(child, u"logo")) {
            GetImage()->SetURL(GetElementText(child));
            // An Atom logo holds just an address, so the site's home page serves as the picture's
            // link. m_pImage is used directly and relies on the GetImage() call before it.
            m_pImage->SetLink(m_sHomePage);
        } else if (CXMLNode::IsNamed(child, u"author")) {
            // Name and address are nested one level down. A part the author element lacks leaves
            // its field as it was.
            for (POSITION at = child->m_pChildren.GetHeadPosition(); at;) {
                const CXMLElement* part = child->m_pChildren.GetNext(at);
                if (CXMLNode::IsNamed(part, u"name"))
                    m_sAuthor = GetElementText(part);
                else if (CXMLNode::IsNamed(part, u"email"))
                    m_sAuthorEmail = GetElementText(part);
            }
        } else if (CXMLNode::IsNamed(child, u"generator")) {
            m_sGenerator = GetElementText(child);
        } else if (CXMLNode::IsNamed(child, u"entry")) {
            // The result is not looked at, so an entry that cannot be added does not stop the rest
            // of the feed.
            ParseAtomEntry(child);
        }
    }
    return TRUE;
}

BOOL CRSSSite::ParseRssItem(const CXMLElement* element) { return AddParsedItem(element); }

BOOL CRSSSite::ParseAtomEntry(const CXMLElement* element) { return AddParsedItem(element); }

// Builds one item for an RSS item or an Atom entry alike: the reader is chosen by m_nFormat, not
// by the element's name.
BOOL CRSSSite::AddParsedItem(const CXMLElement* element) {
    using Reader = BOOL (CRSSItem::*)(const CXMLElement*);
    Reader reader = nullptr;
    switch (m_nFormat) {
    case feedRdf:
        reader = &CRSSItem::ParseRdf;
        break;
    case feedRss091:
        reader = &CRSSItem::ParseRss091;
        break;
    case feedRss092:
        reader = &CRSSItem::ParseRss092;
        break;
    case feedRss20:
        reader = &CRSSItem::ParseRss20;
        break;
    case feedAtom03:
        reader = &CRSSItem::ParseAtom03;
        break;
    case feedAtom10:
        reader = &CRSSItem::ParseAtom10;
        break;
    default:
        // Left before the item is allocated, so an unknown format leaves nothing to free and the
        // list unchanged.
        return FALSE;
    }
    auto* item = new CRSSItem(this);
    // The count before the item is appended, hence numbers from zero: with three items in the list
    // the new one gets 3.
    item->m_nNumber = static_cast<int>(m_pItems.GetCount());
    (item->*reader)(element);
    // Asked after the reader has run, because the key comes from the item itself.
    if (IsReadKey(item->GetReadKey()))
        item->m_bRead = TRUE;
    // From here the list holds the pointer. The reader's own result is not used, so the item joins
    // the list whatever it returned.
    m_pItems.AddTail(item);
    return TRUE;
}
