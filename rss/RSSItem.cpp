/*
 * Holds the item behaviour that does not depend on a feed format: the item owns its enclosures,
 * and its read state is shared with its site through a key built from title and description. The
 * key has to be taken after parsing, since both texts go into it.
 */
#include "rss/RSSItem.h"

#include "app/BrisvaneApp.h"
#include "app/XMLElement.h"
#include "rss/FeedText.h"
#include "rss/RSSSite.h"

// Adding 48, half of 96, rounds to the nearest: 120 dots per inch give 42.5 and so 43.
CRSSItem::CRSSItem(CRSSSite* site) : m_nRowHeight((theApp.m_nLogPixelsY * 34 + 48) / 96), m_pSite(site) {}

CRSSItem::~CRSSItem() { DeleteEnclosures(); }

void CRSSItem::AddEnclosure(const CXMLElement* element) {
    auto* enclosure = new CRSSEnclosure;
    enclosure->FromElement(element);
    m_pEnclosures.AddTail(enclosure);
}

BOOL CRSSItem::HasEnclosure(LPCTSTR url) const {
    for (POSITION pos = m_pEnclosures.GetHeadPosition(); pos;)
        if (IsSameFeedName(m_pEnclosures.GetNext(pos)->m_sURL, url))
            return TRUE;
    return FALSE;
}

void CRSSItem::DeleteEnclosures() {
    while (!m_pEnclosures.IsEmpty())
        delete m_pEnclosures.RemoveHead();
    m_pComments.RemoveAll();
}

CString CRSSItem::GetReadKey() const {
    CString key;
    key.Format(u"%i%s", m_sDescription.GetLength(), m_sTitle.GetString());
    return key;
}

void CRSSItem::MarkRead() {
    m_bRead = TRUE;
    const CString key = GetReadKey();
    // Items with the same key count once in the site's read number.
    if (!m_pSite->IsReadKey(key)) {
        m_pSite->m_pReadKeys.Add(key);
        ++m_pSite->m_nReadCount;
    }
}

void CRSSEnclosure::FromElement(const CXMLElement* element) {
    if (!CXMLNode::IsNamed(element, u"enclosure") && !CXMLNode::IsNamed(element, u"link"))
        return;
    m_sURL = element->GetAttributeValue(u"url");
    if (m_sURL.IsEmpty())
        m_sURL = element->GetAttributeValue(u"href");
    m_sType = element->GetAttributeValue(u"type");
    m_sLength = element->GetAttributeValue(u"length");
}
