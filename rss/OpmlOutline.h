// OPML outlines as the feed tree exchanges them: the attributes of a site's
// outline, and an import checked whole before anything of it is taken, so that
// a file either imports completely or changes nothing.
#pragma once

#include <vector>

#include "platform/core/cstring.h"
#include "rss/RSSSite.h"

class CRSSGroup;
class CXMLElement;

// The attributes of a site's outline, in the order they are written, with the
// site's field and the longest value an import takes.
struct OpmlAttribute {
    LPCTSTR name;
    CString CRSSSite::*field;
    int maxLength;
};

inline constexpr int kOpmlMaxText = 1024;
inline constexpr int kOpmlMaxUrl = 2048;
inline constexpr OpmlAttribute kOpmlSiteAttributes[] = {
    {u"text", &CRSSSite::m_sName, kOpmlMaxText},
    {u"title", &CRSSSite::m_sTitle, kOpmlMaxText},
    {u"description", &CRSSSite::m_sDescription, 16384},
    {u"htmlurl", &CRSSSite::m_sHomePage, kOpmlMaxUrl},
    {u"date_downloaded", &CRSSSite::m_sLastDownload, kOpmlMaxText},
    {u"filename", &CRSSSite::m_sFileName, kOpmlMaxText},
    {u"xmlurl", &CRSSSite::m_sFeedURL, kOpmlMaxUrl},
    {u"etag", &CRSSSite::m_sETag, kOpmlMaxText},
};

// An import takes at most this many sites and groups from one file, and names
// of at most this many characters in all: the tree compares a new child's
// name with every name of its group, so a group of thousands of long names
// would take minutes to build again from the state file.
inline constexpr int kOpmlMaxOutlines = 4096;
inline constexpr int kOpmlMaxNameText = 65536;

// An outline that an import makes into a site or a group.
struct OpmlOutline {
    const CXMLElement* element;
    BOOL site;                         // it has a feed address; else a group of further outlines
    CString name;                      // unique among the children of the group it joins
    std::vector<OpmlOutline> outlines; // a group's own, in document order
};

// The outline's title: its "title", else its "text".
CString GetOutlineTitle(const CXMLElement* element);

// Reads the "outline" children of the element, and theirs, as they are to
// join the group, each named as the group would make its name unique. FALSE,
// with the reason, for more outlines or name text than an import takes,
// groups nested deeper than the tree allows below the group, an attribute
// longer than its limit, or a name that grows too long while it is made unique.
BOOL PlanOpmlOutlines(const CRSSGroup* group, const CXMLElement* element, std::vector<OpmlOutline>& outlines,
                      CString& reason);
