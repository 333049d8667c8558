// One item of a feed site: its texts as the feed gives them, its enclosures
// and comment links, and the state the item view keeps on it.
#pragma once

#include "platform/core/array.h"
#include "platform/core/geometry.h"
#include "platform/core/list.h"
#include "rss/RSSEnclosure.h"

class CRSSSite;

class CRSSItem {
public:
    explicit CRSSItem(CRSSSite* site);
    ~CRSSItem();
    CRSSItem(const CRSSItem&) = delete;
    CRSSItem& operator=(const CRSSItem&) = delete;

    // A new enclosure read from the element, appended.
    void AddEnclosure(const CXMLElement* element);
    // TRUE when an enclosure has this URL (compared as names).
    BOOL HasEnclosure(LPCTSTR url) const;
    // Deletes the enclosures and forgets the comment links.
    void DeleteEnclosures();
    void AddComment(const CString& url) { m_pComments.Add(url); }

    // The key that remembers the item in its site's read list: the length of
    // the description and the title ("120Hello").
    CString GetReadKey() const;
    // Sets the read flag and adds the key to the site's read list once.
    void MarkRead();

    // Fill the item from its element, by the feed's format; each gives TRUE.
    BOOL ParseRss091(const CXMLElement* element);
    BOOL ParseRss092(const CXMLElement* element);
    BOOL ParseRss20(const CXMLElement* element);
    BOOL ParseRdf(const CXMLElement* element);
    BOOL ParseAtom03(const CXMLElement* element);
    BOOL ParseAtom10(const CXMLElement* element);

    CString GetTitle() const { return m_sTitle; }
    CString GetAuthor() const { return m_sAuthor; }
    CString GetDate() const { return m_sDate; }
    CString GetCategory() const { return m_sCategory; }

    CRect m_rcRow; // the item view's
    int m_nRowHeight;
    CRSSSite* m_pSite;
    CString m_sTitle;
    CString m_sLink;
    CString m_sDescription;
    CString m_sSource;    // name (RSS, RDF) or identifier (Atom) of the source feed
    CString m_sSourceURL; // the RSS source's url
    CString m_sOrigLink;
    CString m_sCategory;
    CString m_sPublisher;
    CString m_sDate; // as the feed writes it
    CString m_sGuid;
    CString m_sPermaLink; // the guid's isPermaLink, as written
    CString m_sAuthor;
    BOOL m_bRead = FALSE;
    BOOL m_bSelected = FALSE;
    BOOL m_bExpanded = FALSE;
    CList<CRSSEnclosure*, CRSSEnclosure*> m_pEnclosures; // owned, in document order
    CStringArray m_pComments;
    int m_nNumber = 0; // how many items the site held when this one was read

private:
    // The RSS and RDF readers: one walk over the children, taking the
    // elements that the format reads.
    BOOL ParseRssFamily(const CXMLElement* element, int format);
    // An empty title becomes the item's number.
    void NumberUntitled();
};
