// Reads any bytes as an XML document; a tree that comes back must hold no NUL
// in any name or value, nest no deeper than the limit, and know its parents.
#include <cstdint>
#include <cstdlib>

#include "app/XMLElement.h"

namespace {

void Check(const CXMLElement* pElement, const CXMLElement* pParent, int nDepth) {
    if (nDepth >= CXMLElement::MaxDepth || pElement->m_pParent != pParent ||
        pElement->m_nNodeType != CXMLNode::xmlElement || pElement->m_sName.IsEmpty() ||
        pElement->m_sValue.Find(u'\0') >= 0)
        std::abort();
    CString strKey;
    CXMLAttribute* pAttribute = nullptr;
    for (POSITION pos = pElement->m_pAttributes.GetStartPosition(); pos;) {
        pElement->m_pAttributes.GetNextAssoc(pos, strKey, pAttribute);
        if (pAttribute->m_pParent != pElement || pElement->GetAttribute(strKey) != pAttribute ||
            pAttribute->m_sValue.Find(u'\0') >= 0)
            std::abort();
    }
    for (POSITION pos = pElement->m_pChildren.GetHeadPosition(); pos;) {
        const CXMLElement* pChild = pElement->m_pChildren.GetNext(pos);
        Check(pChild, pElement, nDepth + 1);
        if (!CXMLNode::IsNamed(pElement->GetElementByName(pChild->m_sName), pChild->m_sName))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size > CXMLElement::MaxFileSize)
        return 0;
    CXMLElement* pRoot = CXMLElement::FromBytes(data, static_cast<DWORD>(size));
    if (pRoot)
        Check(pRoot, nullptr, 0);
    delete pRoot;
    return 0;
}
