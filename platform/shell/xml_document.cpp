/*
 * Builds a tree of XML nodes in memory and writes it out as UTF-8 text. The document's m_nodes
 * owns each node from its creation, while m_top and the children lists hold plain pointers that
 * give the order of output. A node must be placed to be written; an unplaced one just lives until
 * the document goes. Names are checked when nodes and attributes are made, whereas text is made
 * representable and escaped only in Write, which ToUtf8 calls for each top-level node and Save
 * uses through ToUtf8.
 */
#include "platform/shell/xml_document.h"

#include <algorithm>

#include "platform/core/utf8.h"
#include "platform/fs/file.h"
#include "platform/fs/folder.h"

namespace platform::shell {

namespace {

// Write casts a node to its class by its kind alone, so the Kind passed here must stay matched to
// this class; the same holds for Comment.
class ProcessingInstruction : public XmlNode {
public:
    ProcessingInstruction(const XmlDocument* owner, CString target, CString data)
        : XmlNode(Kind::ProcessingInstruction, owner), target(std::move(target)), data(std::move(data)) {}
    CString target, data;
};

class Comment : public XmlNode {
public:
    Comment(const XmlDocument* owner, CString text) : XmlNode(Kind::Comment, owner), text(std::move(text)) {}
    CString text;
};

bool IsNameStart(TCHAR c) {
    // Every UTF-16 unit from 0xC0 up is taken, surrogate halves included, so names in other
    // scripts pass without a table.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':' || c >= 0xC0;
}

bool IsName(const CString& name) {
    // The empty test must come first, as name[0] is read next. "a-1" is a name; "1a" and "-a" are
    // not.
    if (name.IsEmpty() || !IsNameStart(name[0]))
        return false;
    return std::all_of(name.view().begin(), name.view().end(), [](TCHAR c) {
        return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7;
    });
}

// Characters XML 1.0 cannot carry (most controls, U+FFFE, U+FFFF) become
// U+FFFD; so do unpaired surrogates, when the text becomes UTF-8.
std::u16string Representable(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF)
            c = 0xFFFD;
    return out;
}

// An attribute value for double quotes; tabs and line breaks as character
// references, so that they survive a reader's normalisation.
std::string EscapedAttribute(const CString& text) {
    std::u16string out;
    // Representable has already replaced the other controls, so tab, line feed and carriage return
    // are the only ones left to handle. The text is converted once at the end, which keeps
    // surrogate pairs together.
    for (char16_t c : Representable(text.view())) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\t':
            out += u"&#9;";
            break;
        case u'\n':
            out += u"&#10;";
            break;
        case u'\r':
            out += u"&#13;";
            break;
        default:
            out += c;
        }
    }
    return Utf16ToUtf8(out);
}

} // namespace

BOOL XmlElement::SetAttribute(const CString& name, const CString& value) {
    if (!IsName(name))
        return FALSE;
    auto it = std::find_if(m_attributes.begin(), m_attributes.end(),
                           [&](const auto& attribute) { return attribute.first == name; });
    if (it != m_attributes.end())
        it->second = value;
    else
        m_attributes.emplace_back(name, value);
    return TRUE;
}

BOOL XmlElement::AppendChild(XmlNode* child) {
    if (!child || child->m_owner != m_owner || child->m_placed)
        return FALSE;
    // A root that is not yet placed passes the test above, so the walk upwards is what prevents a
    // cycle: after a.AppendChild(b), b.AppendChild(a) finds a above b and is refused. A cycle
    // would make Write recurse without end.
    for (const XmlNode* above = this; above; above = above->m_parent)
        if (above == child)
            return FALSE;
    child->m_parent = this;
    child->m_placed = true;
    m_children.push_back(child);
    return TRUE;
}

XmlElement* XmlDocument::CreateElement(const CString& name) {
    if (!IsName(name))
        return nullptr;
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not; hence the plain new.
    auto* element = new XmlElement(this, name);
    m_nodes.emplace_back(element);
    return element;
}

XmlNode* XmlDocument::CreateProcessingInstruction(const CString& target, const CString& data) {
    // A "?>" in the data would end the instruction early, and there is no escape for it, so it is
    // refused here.
    if (!IsName(target) || data.Find(u"?>") >= 0)
        return nullptr;
    m_nodes.push_back(std::make_unique<ProcessingInstruction>(this, target, data));
    return m_nodes.back().get();
}

XmlNode* XmlDocument::CreateComment(const CString& text) {
    m_nodes.push_back(std::make_unique<Comment>(this, text));
    return m_nodes.back().get();
}

bool XmlDocument::CanPlace(const XmlNode* child) const {
    return child && child->m_owner == this && !child->m_placed;
}

BOOL XmlDocument::AppendChild(XmlNode* child) {
    if (!CanPlace(child))
        return FALSE;
    // Only elements are limited to one; comments and instructions may stand before or after the
    // root in any number.
    if (child->kind() == XmlNode::Kind::Element &&
        std::any_of(m_top.begin(), m_top.end(),
                    [](const XmlNode* n) { return n->kind() == XmlNode::Kind::Element; }))
        return FALSE;
    // m_parent stays null for a top-level node, so m_placed is what keeps it from being placed
    // again.
    child->m_placed = true;
    m_top.push_back(child);
    return TRUE;
}

void XmlDocument::Write(const XmlNode& node, std::string& out) const {
    switch (node.kind()) {
    case XmlNode::Kind::ProcessingInstruction: {
        const auto& pi = static_cast<const ProcessingInstruction&>(node);
        out += "<?" + Utf16ToUtf8(pi.target.view());
        if (!pi.data.IsEmpty())
            out += " " + Utf16ToUtf8(Representable(pi.data.view()));
        out += "?>";
        break;
    }
    case XmlNode::Kind::Comment: {
        // "--" may not stand in a comment, nor "-" at its end.
        std::u16string text;
        // A space goes between two hyphens and after a last one: "a--b-" becomes "a- -b- ".
        for (char16_t c : Representable(static_cast<const Comment&>(node).text.view())) {
            if (c == u'-' && !text.empty() && text.back() == u'-')
                text += u' ';
            text += c;
        }
        if (!text.empty() && text.back() == u'-')
            text += u' ';
        out += "<!--" + Utf16ToUtf8(text) + "-->";
        break;
    }
    case XmlNode::Kind::Element: {
        const auto& element = static_cast<const XmlElement&>(node);
        out += "<" + Utf16ToUtf8(element.m_name.view());
        for (const auto& [name, value] : element.m_attributes)
            out += " " + Utf16ToUtf8(name.view()) + "=\"" + EscapedAttribute(value) + "\"";
        if (element.m_children.empty()) {
            out += "/>";
            break;
        }
        out += ">";
        // Children follow each other with no white space added, so the whole tree stands on one
        // line.
        for (const XmlNode* child : element.m_children)
            Write(*child, out);
        out += "</" + Utf16ToUtf8(element.m_name.view()) + ">";
        break;
    }
    }
}

std::string XmlDocument::ToUtf8() const {
    std::string out;
    for (const XmlNode* node : m_top) {
        Write(*node, out);
        out += "\r\n";
    }
    return out;
}

BOOL XmlDocument::Save(const CString& path) const {
    // Written whole to a twin first, then renamed over the file: a save that
    // fails leaves the file that was there as it was.
    std::string text = ToUtf8();
    // The twin lies beside the file, so the rename stays within one folder.
    const CString twin = path + u".sav";
    HANDLE file = CreateFile(twin, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    // A short write counts as a failure even when WriteFile succeeds. The flush comes before the
    // rename, so that the old file is not replaced by data still in a buffer.
    BOOL complete = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size() && FlushFileBuffers(file);
    // The error is taken before CloseHandle and DeleteFile, which may change it; a short write may
    // set none, hence the fallback.
    DWORD error = complete ? ERROR_SUCCESS : (GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    // The twin is open without sharing and must be closed before it can be renamed or deleted.
    CloseHandle(file);
    if (complete && !MoveFileEx(twin, path, MOVEFILE_REPLACE_EXISTING)) {
        complete = FALSE;
        error = GetLastError();
    }
    if (!complete) {
        DeleteFile(twin);
        SetLastError(error);
    }
    return complete;
}

} // namespace platform::shell
