// A small XML document writer in place of the device's DOM document object:
// a processing instruction, comments and one tree of elements with
// attributes, saved as UTF-8 with every text escaped and attributes in double
// quotes. Nodes are made by the document, belong to it and are placed with
// AppendChild; each node has one place.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"

namespace platform::shell {

class XmlDocument;

class XmlNode {
public:
    enum class Kind { Element, ProcessingInstruction, Comment };
    virtual ~XmlNode() = default;
    Kind kind() const { return m_kind; }

protected:
    XmlNode(Kind kind, const XmlDocument* owner) : m_kind(kind), m_owner(owner) {}

private:
    friend class XmlDocument;
    friend class XmlElement;
    Kind m_kind;
    const XmlDocument* m_owner;
    XmlNode* m_parent = nullptr;
    bool m_placed = false;
};

class XmlElement : public XmlNode {
public:
    // Sets or replaces an attribute, kept in the order first set; FALSE for a
    // name XML does not allow.
    BOOL SetAttribute(const CString& name, const CString& value);
    // FALSE for a node of another document, one already placed, or this
    // element or one above it.
    BOOL AppendChild(XmlNode* child);

    const CString& name() const { return m_name; }

private:
    friend class XmlDocument;
    XmlElement(const XmlDocument* owner, CString name)
        : XmlNode(Kind::Element, owner), m_name(std::move(name)) {}

    CString m_name;
    std::vector<std::pair<CString, CString>> m_attributes;
    std::vector<XmlNode*> m_children;
};

class XmlDocument {
public:
    XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // NULL for a name XML does not allow.
    XmlElement* CreateElement(const CString& name);
    // NULL for a target that is no name or data holding "?>".
    XmlNode* CreateProcessingInstruction(const CString& target, const CString& data);
    XmlNode* CreateComment(const CString& text);

    // A node at the top of the document; FALSE as XmlElement::AppendChild
    // does, and for a second element (a document has one root).
    BOOL AppendChild(XmlNode* child);

    // The document's text: each top-level node on a line of its own.
    std::string ToUtf8() const;
    // Writes it to a device file, replacing the file; FALSE with the last
    // error when it cannot (a file written in part is removed).
    BOOL Save(const CString& path) const;

private:
    bool CanPlace(const XmlNode* child) const;
    void Write(const XmlNode& node, std::string& out) const;

    std::vector<std::unique_ptr<XmlNode>> m_nodes; // every node made, placed or not
    std::vector<XmlNode*> m_top;
};

} // namespace platform::shell
