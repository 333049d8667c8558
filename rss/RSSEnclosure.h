// A file attached to a feed item: an RSS "enclosure" element, or an Atom link
// of the relation "enclosure".
#pragma once

#include "platform/core/cstring.h"

class CXMLElement;

class CRSSEnclosure {
public:
    // Takes url (or, when empty, href), type and length from an "enclosure"
    // or "link" element; any other element leaves the defaults. An absent
    // attribute gives an empty text.
    void FromElement(const CXMLElement* element);

    CString m_sURL = u"?";
    CString m_sType = u"?";
    CString m_sLength = u"0";
};
