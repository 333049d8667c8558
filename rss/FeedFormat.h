// The feed document formats, named from the root element of a parsed
// document, and the text readers the feed parsers share.
#pragma once

#include <memory>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CXMLElement;

// Format numbers as a site keeps them.
enum : int {
    feedRssOther = 0, // an "rss" root of a version not read
    feedAtom03 = 1,
    feedAtom10 = 2,
    feedOpml = 3,
    feedRdf = 4, // also an "rss" root of version 1.0
    feedRss091 = 5,
    feedRss092 = 6,
    feedRss20 = 7,
};

// The namespace name of Atom 1.0 (RFC 4287).
inline constexpr char16_t kAtom10Namespace[] = u"http://www.w3.org/2005/Atom";

// A copy of the element's value.
CString GetElementText(const CXMLElement* element);
// Names the format of a document from its root ("opml", "rdf:RDF", "feed",
// "rss"); FALSE, with the number 0, for any other root.
BOOL DetectFeedFormat(const CXMLElement* root, int& format, CString& text);
// An Atom 1.0 text construct: its value, else for the type "xhtml" the
// markup of its first "div" child.
CString GetAtomText(const CXMLElement* element);
// An Atom 0.3 content or summary in XML mode: the markup of its first "div",
// else of its first "body" child; empty in the other modes.
CString GetAtom03Content(const CXMLElement* element);

// Parses a feed file and names its format. NULL, with a log line, for a file
// that does not parse or a root of no known format.
std::unique_ptr<CXMLElement> LoadFeedDocument(LPCTSTR path, int& format, CString& text);
