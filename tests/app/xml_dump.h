// A one-line picture of an XML tree for comparing in tests:
// name[key="value" ...]"value"(child child ...), attributes by key.
#pragma once

#include <map>
#include <string>

#include "app/XMLElement.h"
#include "platform/core/utf8.h"

inline std::string DumpXML(const CXMLElement* pElement) {
    if (!pElement)
        return "NULL";
    std::string out = platform::ToUtf8(pElement->m_sName);
    // Sorted by key, so the expected strings do not depend on the order in which the attribute map
    // is walked.
    std::map<std::string, std::string> attributes;
    CString strKey;
    CXMLAttribute* pAttribute = nullptr;
    for (POSITION pos = pElement->m_pAttributes.GetStartPosition(); pos;) {
        pElement->m_pAttributes.GetNextAssoc(pos, strKey, pAttribute);
        attributes[platform::ToUtf8(strKey)] = platform::ToUtf8(pAttribute->m_sValue);
    }
    if (!attributes.empty()) {
        out += '[';
        // An opening bracket at the end of the output marks the first attribute, which gets no
        // blank before it; the children below use the same test.
        for (const auto& [key, value] : attributes)
            out += (out.back() == '[' ? "" : " ") + key + "=\"" + value + "\"";
        out += ']';
    }
    // The value is written even when empty, so <a/> dumps as a"" and can be told from a refused
    // document, which gives NULL.
    out += "\"" + platform::ToUtf8(pElement->m_sValue) + "\"";
    if (!pElement->m_pChildren.IsEmpty()) {
        out += '(';
        for (POSITION pos = pElement->m_pChildren.GetHeadPosition(); pos;) {
            const CXMLElement* pChild = pElement->m_pChildren.GetNext(pos);
            out += (out.back() == '(' ? "" : " ") + DumpXML(pChild);
        }
        out += ')';
    }
    return out;
}

// Parses a UTF-8 document through FromBytes and dumps the tree.
inline std::string ParseAndDump(const std::string& document, BOOL bHeader = FALSE) {
    // The size is passed along, so a NUL inside the document does not shorten what the parser
    // receives.
    CXMLElement* pRoot = CXMLElement::FromBytes(reinterpret_cast<const BYTE*>(document.data()),
                                                static_cast<DWORD>(document.size()), bHeader);
    std::string dump = DumpXML(pRoot);
    // The dump is an independent string, so the tree can go now; for a refused document the
    // pointer is null and delete does nothing.
    delete pRoot;
    return dump;
}
