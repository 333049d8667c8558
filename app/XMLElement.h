// An XML element with its child elements and attributes, and the readers that
// make a tree from a file, bytes or a text. Text, comments and CDATA sections
// are not nodes: all text directly inside an element is gathered into its
// value. "div" and "description" keep their inner markup as text. The readers
// know no namespaces, no document type and no encoding declaration (only the
// byte-order mark chooses the encoding), and keep no state between calls.
#pragma once

#include "app/XMLAttribute.h"
#include "app/XMLNode.h"
#include "platform/core/collections.h"

class CXMLElement : public CXMLNode {
public:
    // Files above this size are not read.
    static constexpr DWORD MaxFileSize = 4194304;
    // Elements nested deeper than this make the document unreadable, so that
    // outside input can never exhaust the stack.
    static constexpr int MaxDepth = 256;

    explicit CXMLElement(CXMLElement* pParent = nullptr);
    ~CXMLElement() override;

    // Each returns a new root element that the caller deletes, or NULL. With
    // bHeader TRUE the text must begin with the prolog.
    static CXMLElement* FromFile(LPCTSTR pszPath, BOOL bHeader = FALSE);
    static CXMLElement* FromHandle(HANDLE hFile, BOOL bHeader = FALSE);
    static CXMLElement* FromBytes(const BYTE* pBytes, DWORD nLength, BOOL bHeader = FALSE);
    static CXMLElement* FromString(LPCTSTR pszXML, BOOL bHeader = FALSE);

    // The first child, in document order, named so (as IsNamed compares).
    CXMLElement* GetElementByName(LPCTSTR pszName) const;
    // The attribute of that name without case; NULL when there is none.
    CXMLAttribute* GetAttribute(LPCTSTR pszName) const;
    // Its value, else the default (an empty text for a NULL default).
    CString GetAttributeValue(LPCTSTR pszName, LPCTSTR pszDefault = nullptr) const;

    void DeleteChildren();
    void DeleteAttributes();

    // Reads one element at the cursor into this (new) element.
    BOOL ParseElement(LPCTSTR& pszCursor, int nDepth = 0);

    CList<CXMLElement*, CXMLElement*> m_pChildren; // owned, in document order
    // Owned, keyed by the lower-cased name.
    CMap<CString, const CString&, CXMLAttribute*, CXMLAttribute*> m_pAttributes;

private:
    // The value is gathered here while the element is read.
    using Text = std::u16string;

    BOOL ParseStartTag(LPCTSTR& pszCursor, BOOL& bEmpty);
    static BOOL ParseDivContent(LPCTSTR& pszCursor, LPCTSTR pszEndTag, Text& strValue);
    static BOOL ParseDescriptionContent(LPCTSTR& pszCursor, LPCTSTR pszEndTag, Text& strValue);
    BOOL ParseContent(LPCTSTR& pszCursor, Text& strValue, int nDepth);
    // The end tag "</name>", matched as ParseMatch matches a literal.
    BOOL ParseEndTag(LPCTSTR& pszCursor) const;
    // The joining rule: one space first when the value is not empty and does
    // not end in a space (even when the piece decodes to nothing), then the
    // decoded piece.
    static void AppendPiece(Text& strValue, LPCTSTR pszText, LPCTSTR pszEnd);
};
