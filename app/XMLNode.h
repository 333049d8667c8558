// The XML reader's nodes: elements and attributes with a name and a decoded
// value, and the small parsing steps that move one cursor forward through a
// NUL-terminated text.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CXMLElement;

class CXMLNode {
public:
    enum { xmlNode = 0, xmlElement = 1, xmlAttribute = 2 };

    explicit CXMLNode(CXMLElement* pParent = nullptr, int nType = xmlNode);
    virtual ~CXMLNode();
    CXMLNode(const CXMLNode&) = delete;
    CXMLNode& operator=(const CXMLNode&) = delete;

    // TRUE when the node exists, has a name, and the name equals pszName
    // ignoring case, kana type and width. The element test of every reader.
    static BOOL IsNamed(const CXMLNode* pNode, LPCTSTR pszName);

    // Skips tab, line feed, carriage return and space, then matches the
    // literal case-sensitively. On a mismatch the cursor stays where it was
    // (before the white space); a text that ends partway through the literal
    // counts as a match, with the cursor at the end.
    static BOOL ParseMatch(LPCTSTR& pszCursor, LPCTSTR pszLiteral);
    // Skips the same white space and takes the longest run of letters, digits
    // (any script), ":" and "_". FALSE, cursor unmoved, for an empty run.
    static BOOL ParseIdentifier(LPCTSTR& pszCursor, CString& strName);
    // The next nLength characters decoded (white space runs joined into one
    // space and dropped at the start, the entities amp, lt, gt, quot, apos and
    // nbsp without case, decimal references); the cursor moves past them.
    static CString DecodeText(LPCTSTR& pszCursor, int nLength);

    int m_nNodeType;
    CXMLElement* m_pParent; // NULL for the root element
    CString m_sName;        // as written
    CString m_sValue;       // decoded
};
