// An attribute of an XML element: a name and its decoded value.
#pragma once

#include "app/XMLNode.h"

class CXMLAttribute : public CXMLNode {
public:
    explicit CXMLAttribute(CXMLElement* pParent);
    ~CXMLAttribute() override;

    // name = "value" or name = 'value' (the value must be quoted).
    BOOL Parse(LPCTSTR& pszCursor);
};
