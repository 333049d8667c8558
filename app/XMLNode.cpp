/*
 * Provides the cursor steps from which the element and attribute readers are built, and the name
 * test for elements. The matching steps work on a copy of the cursor and store it back on success,
 * so a caller can try several literals in turn from one position.
 */
#include "app/XMLNode.h"

#include "app/XMLScan.h"
#include "platform/core/chars.h"
#include "platform/core/compare.h"

namespace {

// The white space that the tag-level steps skip.
bool IsTagSpace(TCHAR c) { return c == 9 || c == 10 || c == 13 || c == 32; }

bool IsNameChar(TCHAR c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u':' || c == u'_';
    return platform::IsAlphaUnit(c) || platform::IsDigitUnit(c);
}

} // namespace

CXMLNode::CXMLNode(CXMLElement* pParent, int nType) : m_nNodeType(nType), m_pParent(pParent) {}

CXMLNode::~CXMLNode() = default;

BOOL CXMLNode::IsNamed(const CXMLNode* pNode, LPCTSTR pszName) {
    if (!pNode || pNode->m_sName.IsEmpty() || !pszName)
        return FALSE;
    // CompareString returns 0 when it fails, which differs from CSTR_EQUAL, so an error counts as
    // a different name.
    return CompareString(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH,
                         pNode->m_sName, -1, pszName, -1) == CSTR_EQUAL;
}

BOOL CXMLNode::ParseMatch(LPCTSTR& pszCursor, LPCTSTR pszLiteral) {
    LPCTSTR psz = pszCursor;
    while (IsTagSpace(*psz))
        ++psz;
    // The loop below accepts a text that ends early, so without this test an exhausted text would
    // match any literal.
    if (!*psz)
        return FALSE;
    for (; *pszLiteral; ++pszLiteral, ++psz) {
        if (!*psz)
            break; // the text ends partway through: what was there matched
        if (*psz != *pszLiteral)
            return FALSE;
    }
    pszCursor = psz;
    return TRUE;
}

BOOL CXMLNode::ParseIdentifier(LPCTSTR& pszCursor, CString& strName) {
    LPCTSTR pszStart = pszCursor;
    while (IsTagSpace(*pszStart))
        ++pszStart;
    LPCTSTR psz = pszStart;
    while (*psz && IsNameChar(*psz))
        ++psz;
    if (psz == pszStart)
        return FALSE;
    strName = CString(pszStart, static_cast<int>(psz - pszStart));
    pszCursor = psz;
    return TRUE;
}

CString CXMLNode::DecodeText(LPCTSTR& pszCursor, int nLength) {
    std::u16string strOut;
    if (nLength <= 0 || !*pszCursor)
        return CString();
    xmlscan::AppendDecoded(strOut, pszCursor, pszCursor + nLength);
    // The cursor moves by the raw length, not the decoded one: "&lt;" moves it by 4 and yields one
    // character.
    pszCursor += nLength;
    return CString(std::move(strOut));
}
