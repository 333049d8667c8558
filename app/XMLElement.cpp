/*
 * Builds an element tree by recursive descent. A file is opened, loaded whole and turned into
 * UTF-16; FromString then passes over the prolog and parses the root. From there a single cursor,
 * passed by reference, moves through the text: ParseElement reads a start tag and picks a content
 * reader, and ParseContent calls ParseElement again for a child. New nodes stay in a unique_ptr
 * until a container holds them, so deleting the root after a failure frees all that was attached.
 * Whatever follows the root's end tag is not looked at.
 */
#include "app/XMLElement.h"

#include <memory>
#include <new>

#include "app/XMLScan.h"
#include "platform/core/exception.h"
#include "platform/core/utf8.h"
#include "platform/fs/file.h"

CXMLElement::CXMLElement(CXMLElement* pParent) : CXMLNode(pParent, xmlElement) {}

CXMLElement::~CXMLElement() {
    DeleteChildren();
    DeleteAttributes();
}

// Deleting a child runs its destructor, which clears its own subtree, so the recursion goes as
// deep as the tree.
void CXMLElement::DeleteChildren() {
    for (POSITION pos = m_pChildren.GetHeadPosition(); pos;)
        delete m_pChildren.GetNext(pos);
    // Without this the list would keep pointers to deleted elements, and the destructor, which
    // comes through here again, would delete them twice.
    m_pChildren.RemoveAll();
}

void CXMLElement::DeleteAttributes() {
    CString strKey;
    CXMLAttribute* pAttribute = nullptr;
    for (POSITION pos = m_pAttributes.GetStartPosition(); pos;) {
        m_pAttributes.GetNextAssoc(pos, strKey, pAttribute);
        delete pAttribute;
    }
    m_pAttributes.RemoveAll();
}

// ---- Reading ----

CXMLElement* CXMLElement::FromFile(LPCTSTR pszPath, BOOL bHeader) {
    HANDLE hFile = CreateFile(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return nullptr;
    CXMLElement* pRoot = FromHandle(hFile, bHeader);
    CloseHandle(hFile);
    return pRoot;
}

CXMLElement* CXMLElement::FromHandle(HANDLE hFile, BOOL bHeader) {
    DWORD nHigh = 0;
    DWORD nSize = GetFileSize(hFile, &nHigh);
    // INVALID_FILE_SIZE can also be the low half of a real size, so the last error decides whether
    // the call failed. A nonzero high half means 4 GiB or more.
    if ((nSize == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || nHigh != 0 || nSize > MaxFileSize)
        return nullptr;
    BYTE* pBytes = new (std::nothrow) BYTE[nSize ? nSize : 1];
    if (!pBytes)
        return nullptr;
    DWORD nRead = 0;
    CXMLElement* pRoot = nullptr;
    // The count actually read is passed on, not nSize, so a file that became shorter in between
    // leaves no unread bytes in the text.
    if (ReadFile(hFile, pBytes, nSize, &nRead, nullptr))
        pRoot = FromBytes(pBytes, nRead, bHeader);
    delete[] pBytes;
    return pRoot;
}

CXMLElement* CXMLElement::FromBytes(const BYTE* pBytes, DWORD nLength, BOOL bHeader) {
    std::u16string strText;
    if (nLength >= 2 &&
        ((pBytes[0] == 0xFF && pBytes[1] == 0xFE) || (pBytes[0] == 0xFE && pBytes[1] == 0xFF))) {
        const bool bBigEndian = pBytes[0] == 0xFE;
        // The byte-order mark takes one unit and an odd last byte is left out: 7 bytes give 7 / 2
        // - 1 = 2 units.
        const DWORD nUnits = nLength / 2 - 1;
        strText.resize(nUnits);
        for (DWORD i = 0; i < nUnits; ++i) {
            const BYTE first = pBytes[2 + 2 * i], second = pBytes[3 + 2 * i];
            // The bytes 3C 00 after an FF FE mark give 0x00 << 8 | 0x3C, which is "<".
            strText[i] = static_cast<TCHAR>(bBigEndian ? (first << 8 | second) : (second << 8 | first));
        }
    } else {
        if (nLength >= 3 && pBytes[0] == 0xEF && pBytes[1] == 0xBB && pBytes[2] == 0xBF) {
            pBytes += 3;
            nLength -= 3;
        }
        strText = platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(pBytes), nLength));
    }
    // The text ends at its first NUL: c_str() gives FromString exactly that.
    return FromString(strText.c_str(), bHeader);
}

CXMLElement* CXMLElement::FromString(LPCTSTR pszXML, BOOL bHeader) {
    if (!pszXML)
        return nullptr;
    LPCTSTR psz = pszXML;
    if (ParseMatch(psz, u"<?xml version=\"")) {
        if (!xmlscan::SkipPast(psz, u"?>"))
            return nullptr;
    } else if (bHeader) {
        return nullptr;
    }
    // Finding no comment is a success; false means a comment that is not closed. The cursor is
    // captured by reference, so the skipping carries over to the steps below.
    auto skipComments = [&psz] {
        while (ParseMatch(psz, u"<!--"))
            if (!xmlscan::SkipPast(psz, u"-->"))
                return false;
        return true;
    };
    if (!skipComments())
        return nullptr;
    while (ParseMatch(psz, u"<?xml-stylesheet"))
        if (!xmlscan::SkipPast(psz, u"?>"))
            return nullptr;
    if (ParseMatch(psz, u"<!DOCTYPE")) {
        // An internal subset in square brackets ends at "]>".
        LPCTSTR pszClose = xmlscan::FindChar(psz, u'>');
        // A bracket counts only when it comes before the first ">". In `<!DOCTYPE a [<!ENTITY b
        // "c">]>` that ">" closes the entity, so the search is for "]>"; in `<!DOCTYPE
        // a><a>[1]</a>` the bracket is content and ">" is enough.
        LPCTSTR pszSubset = xmlscan::FindChar(psz, u'[');
        if (!xmlscan::SkipPast(psz, pszClose && pszSubset && pszSubset < pszClose ? u"]>" : u">"))
            return nullptr;
    }
    if (!skipComments())
        return nullptr;

    CXMLElement* pRoot = nullptr;
    // Allocation failures while parsing end as NULL. If creating the root itself throws, pRoot is
    // still null and the delete below does nothing.
    try {
        pRoot = new CXMLElement();
        if (pRoot->ParseElement(psz))
            return pRoot;
    } catch (const std::exception&) {
    } catch (const CException&) {
    }
    delete pRoot;
    return nullptr;
}

BOOL CXMLElement::ParseElement(LPCTSTR& pszCursor, int nDepth) {
    // The root has depth 0, so depths 0 to 255 are read and one level more fails the whole
    // document.
    if (nDepth >= MaxDepth)
        return FALSE;
    if (!ParseMatch(pszCursor, u"<") || !ParseIdentifier(pszCursor, m_sName))
        return FALSE;
    BOOL bEmpty = FALSE;
    if (!ParseStartTag(pszCursor, bEmpty))
        return FALSE;
    // An element such as `<a/>` has no end tag to look for; its value and child list stay empty.
    if (bEmpty)
        return TRUE;

    Text strValue;
    // The end tag is built from the name as written and searched for exactly, so `<DIV>` is read
    // as a div but ends at `</DIV>`, not at `</div>`.
    BOOL bComplete;
    // Only a name of the same length can equal these under the comparison, so
    // most elements are spared it.
    if (m_sName.GetLength() == 3 && IsNamed(this, u"div"))
        bComplete = ParseDivContent(pszCursor, u"</" + m_sName + u">", strValue);
    else if (m_sName.GetLength() == 11 && IsNamed(this, u"description"))
        bComplete = ParseDescriptionContent(pszCursor, u"</" + m_sName + u">", strValue);
    else
        bComplete = ParseContent(pszCursor, strValue, nDepth);
    m_sValue = CString(std::move(strValue));
    return bComplete;
}

BOOL CXMLElement::ParseStartTag(LPCTSTR& pszCursor, BOOL& bEmpty) {
    for (;;) {
        if (ParseMatch(pszCursor, u">"))
            return TRUE;
        // The slash and the ">" are matched separately, and ParseMatch skips white space before
        // both, so `<a / >` is accepted too.
        if (ParseMatch(pszCursor, u"/")) {
            bEmpty = TRUE;
            return ParseMatch(pszCursor, u">");
        }
        if (!*pszCursor)
            return FALSE;
        auto pAttribute = std::make_unique<CXMLAttribute>(this);
        if (!pAttribute->Parse(pszCursor))
            return FALSE;
        // The key is lower-cased while m_sName keeps its spelling, so "ID" and "id" in one tag
        // count as the same attribute.
        CString strKey = pAttribute->m_sName;
        strKey.MakeLower();
        // The table size has to be set before the first entry goes in, hence the test for an empty
        // map.
        if (m_pAttributes.IsEmpty())
            m_pAttributes.InitHashTable(17);
        // The last of several equal names wins; the old one goes only once the
        // new one is in its place.
        CXMLAttribute* pOld = nullptr;
        const BOOL bReplaces = m_pAttributes.Lookup(strKey, pOld);
        m_pAttributes.SetAt(strKey, pAttribute.get());
        // Ownership is given up after SetAt has returned; if SetAt throws, the unique_ptr still
        // deletes the attribute.
        pAttribute.release();
        if (bReplaces)
            delete pOld;
    }
}

// For `a <b/> c` the first piece gives "a " and the second adds "c" without another space; for
// `a<b/>c` the space comes from here. Both give "a c".
void CXMLElement::AppendPiece(Text& strValue, LPCTSTR pszText, LPCTSTR pszEnd) {
    if (!strValue.empty() && strValue.back() != u' ')
        strValue += u' ';
    xmlscan::AppendDecoded(strValue, pszText, pszEnd);
}

// Takes everything up to the matching end tag as one piece, so inner tags become part of the value
// and no child elements are made. For `x<div>y</div>z</div>` the first end tag found is the inner
// one; the "<div" before it moves pszEnd on to the second, and the value is `x<div>y</div>z`. A
// "<div" beyond pszEnd stops the loop, as it lies outside this element.
BOOL CXMLElement::ParseDivContent(LPCTSTR& pszCursor, LPCTSTR pszEndTag, Text& strValue) {
    LPCTSTR pszEnd = xmlscan::FindText(pszCursor, pszEndTag);
    // Each "<div" inside the content takes one more end tag; the search for
    // the next "<div" moves past the one it counted.
    for (LPCTSTR pszInner = xmlscan::FindText(pszCursor, u"<div"); pszEnd && pszInner && pszInner < pszEnd;
         pszInner = xmlscan::FindText(pszInner + 4, u"<div"))
        pszEnd = xmlscan::FindText(pszEnd + std::char_traits<TCHAR>::length(pszEndTag), pszEndTag);
    if (!pszEnd)
        return FALSE;
    AppendPiece(strValue, pszCursor, pszEnd);
    pszCursor = pszEnd + std::char_traits<TCHAR>::length(pszEndTag);
    return TRUE;
}

BOOL CXMLElement::ParseDescriptionContent(LPCTSTR& pszCursor, LPCTSTR pszEndTag, Text& strValue) {
    // A CDATA section is recognised just at the start of the content. The end tag is searched for
    // after its "]]>", so the same tag inside the section does not end the element.
    if (ParseMatch(pszCursor, u"<![CDATA[")) {
        LPCTSTR pszClose = xmlscan::FindText(pszCursor, u"]]>");
        if (!pszClose)
            return FALSE;
        AppendPiece(strValue, pszCursor, pszClose);
        pszCursor = pszClose + 3;
    }
    LPCTSTR pszEnd = xmlscan::FindText(pszCursor, pszEndTag);
    if (!pszEnd)
        return FALSE;
    // This piece is appended even when it is empty: `<![CDATA[a]]>` directly followed by the end
    // tag gives "a " with the joining space.
    AppendPiece(strValue, pszCursor, pszEnd);
    pszCursor = pszEnd + std::char_traits<TCHAR>::length(pszEndTag);
    return TRUE;
}

// Skips no white space, unlike ParseMatch, because ParseContent has already put the cursor on a
// "<".
BOOL CXMLElement::ParseEndTag(LPCTSTR& pszCursor) const {
    // ParseMatch of "</", the name and ">", without making the literal.
    LPCTSTR psz = pszCursor;
    if (!*psz)
        return FALSE;
    auto match = [&psz](LPCTSTR pszPart, size_t nLength) {
        for (size_t i = 0; i < nLength; ++i, ++psz) {
            if (!*psz)
                return true; // the text ends partway through: what was there matched
            if (*psz != pszPart[i])
                return false;
        }
        return true;
    };
    // The three calls advance the same psz, so they match one continuous text. The closing ">"
    // keeps `</items>` from ending an element named "item".
    if (!match(u"</", 2) || !match(m_sName, static_cast<size_t>(m_sName.GetLength())) || !match(u">", 1))
        return FALSE;
    // The cursor moves after the full match, so on FALSE ParseContent can try other markup from
    // the same "<".
    pszCursor = psz;
    return TRUE;
}

// Alternates between text and markup until this element's own end tag. The end tag, comments and
// CDATA are tried before a child, since all of them begin with "<". The end tag of another element
// falls through to the child branch and fails there, because "/" cannot start a name.
BOOL CXMLElement::ParseContent(LPCTSTR& pszCursor, Text& strValue, int nDepth) {
    for (;;) {
        if (!*pszCursor)
            return FALSE; // a missing end tag
        LPCTSTR pszMarkup = xmlscan::FindChar(pszCursor, u'<');
        if (!pszMarkup)
            return FALSE;
        if (pszMarkup > pszCursor) {
            AppendPiece(strValue, pszCursor, pszMarkup);
            pszCursor = pszMarkup;
        }
        if (ParseEndTag(pszCursor))
            return TRUE;
        if (ParseMatch(pszCursor, u"<!--")) {
            if (!xmlscan::SkipPast(pszCursor, u"-->"))
                return FALSE;
        } else if (ParseMatch(pszCursor, u"<![CDATA[")) {
            LPCTSTR pszClose = xmlscan::FindText(pszCursor, u"]]>");
            if (!pszClose)
                return FALSE;
            AppendPiece(strValue, pszCursor, pszClose);
            pszCursor = pszClose + 3;
        } else {
            // The child joins the list once it has been read completely; on failure the unique_ptr
            // deletes it with everything below it.
            auto pChild = std::make_unique<CXMLElement>(this);
            if (!pChild->ParseElement(pszCursor, nDepth + 1))
                return FALSE;
            m_pChildren.AddTail(pChild.get());
            pChild.release();
        }
    }
}

// ---- Lookups ----

CXMLElement* CXMLElement::GetElementByName(LPCTSTR pszName) const {
    for (POSITION pos = m_pChildren.GetHeadPosition(); pos;) {
        CXMLElement* pChild = m_pChildren.GetNext(pos);
        if (IsNamed(pChild, pszName))
            return pChild;
    }
    return nullptr;
}

CXMLAttribute* CXMLElement::GetAttribute(LPCTSTR pszName) const {
    // The keys were lower-cased by ParseStartTag, so the name must be lower-cased the same way to
    // be found.
    CString strKey(pszName);
    strKey.MakeLower();
    CXMLAttribute* pAttribute = nullptr;
    return m_pAttributes.Lookup(strKey, pAttribute) ? pAttribute : nullptr;
}

CString CXMLElement::GetAttributeValue(LPCTSTR pszName, LPCTSTR pszDefault) const {
    // An attribute that is present but empty returns its empty value, not the default.
    if (const CXMLAttribute* pAttribute = GetAttribute(pszName))
        return pAttribute->m_sValue;
    return CString(pszDefault);
}
