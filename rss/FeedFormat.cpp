/*
 * Parses a feed file, names its format from the root element and reads text from Atom elements.
 * LoadFeedDocument is the entry: it passes the parsed root to DetectFeedFormat and hands the tree
 * to the caller only when both steps succeed. The text readers work on single elements of such a
 * tree and answer an empty text when nothing fits.
 */
#include "rss/FeedFormat.h"

#include "app/BrisvaneApp.h"
#include "app/XMLElement.h"
#include "platform/core/compare.h"
#include "rss/FeedMessages.h"

CString GetElementText(const CXMLElement* element) { return element->m_sValue; }

BOOL DetectFeedFormat(const CXMLElement* root, int& format, CString& text) {
    format = feedRssOther;
    if (CXMLNode::IsNamed(root, u"opml")) {
        format = feedOpml;
        text = u"OPML 1.0";
    } else if (CXMLNode::IsNamed(root, u"rdf:RDF")) {
        format = feedRdf;
        text = u"RDF 1.0";
    } else if (CXMLNode::IsNamed(root, u"feed")) {
        // Any "feed" root without the Atom 1.0 namespace counts as Atom 0.3, also one with no
        // namespace at all.
        const bool atom10 = lstrcmpi(root->GetAttributeValue(u"xmlns"), kAtom10Namespace) == 0;
        format = atom10 ? feedAtom10 : feedAtom03;
        text = atom10 ? u"ATOM 1.0" : u"ATOM 0.3";
    } else if (CXMLNode::IsNamed(root, u"rss")) {
        static constexpr struct {
            const char16_t* version;
            int format;
        } kVersions[] = {
            {u"0.91", feedRss091}, {u"0.92", feedRss092}, {u"2.0", feedRss20}, {u"1.0", feedRdf}};
        const CString version = root->GetAttributeValue(u"version");
        // A version missing from the table keeps feedRssOther and still answers TRUE: "0.93" gives
        // 0 with the text "RSS 0.93". Version "1.0" gives feedRdf, though its text reads "RSS
        // 1.0".
        for (const auto& known : kVersions)
            if (lstrcmpi(version, known.version) == 0)
                format = known.format;
        text = u"RSS " + version;
    } else {
        return FALSE;
    }
    return TRUE;
}

CString GetAtomText(const CXMLElement* element) {
    if (!element->m_sValue.IsEmpty())
        return element->m_sValue;
    if (lstrcmpi(element->GetAttributeValue(u"type"), u"xhtml") == 0)
        if (const CXMLElement* div = element->GetElementByName(u"div"))
            return div->m_sValue;
    return CString();
}

CString GetAtom03Content(const CXMLElement* element) {
    // Either attribute is enough: the XHTML type or the mode "xml", both compared without case.
    if (lstrcmpi(element->GetAttributeValue(u"type"), u"application/xhtml+xml") != 0 &&
        lstrcmpi(element->GetAttributeValue(u"mode"), u"xml") != 0)
        return CString();
    const CXMLElement* markup = element->GetElementByName(u"div");
    if (!markup)
        markup = element->GetElementByName(u"body");
    return markup ? markup->m_sValue : CString();
}

std::unique_ptr<CXMLElement> LoadFeedDocument(LPCTSTR path, int& format, CString& text) {
    std::unique_ptr<CXMLElement> root(CXMLElement::FromFile(path));
    if (!root) {
        theApp.Message(MSG_ERROR, IDS_RSS_XML_OPEN_FAILED, path);
        return nullptr;
    }
    // On failure the unique_ptr frees the parsed tree as the function returns.
    if (!DetectFeedFormat(root.get(), format, text)) {
        theApp.Message(MSG_ERROR, IDS_RSS_FORMAT_UNKNOWN, path);
        return nullptr;
    }
    return root;
}
