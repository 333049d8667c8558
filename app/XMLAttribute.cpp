/*
 * Reads one quoted attribute with the cursor steps inherited from CXMLNode and leaves the cursor
 * just past the closing quote.
 */
#include "app/XMLAttribute.h"

#include "app/XMLScan.h"

CXMLAttribute::CXMLAttribute(CXMLElement* pParent) : CXMLNode(pParent, xmlAttribute) {}

CXMLAttribute::~CXMLAttribute() = default;

BOOL CXMLAttribute::Parse(LPCTSTR& pszCursor) {
    if (!ParseIdentifier(pszCursor, m_sName) || !ParseMatch(pszCursor, u"="))
        return FALSE;
    LPCTSTR pszQuote = u"\"";
    if (!ParseMatch(pszCursor, pszQuote)) {
        pszQuote = u"'";
        if (!ParseMatch(pszCursor, pszQuote))
            return FALSE;
    }
    LPCTSTR pszClose = xmlscan::FindChar(pszCursor, *pszQuote);
    if (!pszClose)
        return FALSE;
    // DecodeText leaves the cursor on the closing quote, also for an empty value, and the last
    // ParseMatch takes it.
    m_sValue = DecodeText(pszCursor, static_cast<int>(pszClose - pszCursor));
    return ParseMatch(pszCursor, pszQuote);
}
