/*
 * Fixes which documents CXMLElement accepts and which trees it builds from them. Most cases run
 * through ParseAndDump, which parses bytes and turns the tree into one line that is compared with
 * an expected string. Other tests work on the nodes directly to check parents, node kinds and
 * lookups by name, or probe the limits on nesting and file size. FromBytes, FromString and
 * FromFile hand over a tree that the caller must delete, and they return null for a refused
 * document.
 */
#include "app/XMLElement.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/xml_dump.h"
#include "tests/support/temp_device.h"

namespace {

struct DocumentCase {
    // Ends at its first NUL, so documents with a NUL inside cannot be rows here; the encoding test
    // builds them with an explicit length.
    const char* document;
    const char* tree; // DumpXML of the result, "NULL" when it is refused
};

// Documents and the trees they give.
const DocumentCase kDocuments[] = {
    // Attributes: quoted either way, spaces around "=", the last of equal names wins.
    {"<a x='1' y = '2'/>", "a[x=\"1\" y=\"2\"]\"\""},
    {"<a X='1' x=\"2\"/>", "a[x=\"2\"]\"\""},
    {"<a t=\"x &amp; y\t\n z\"/>", "a[t=\"x & y z\"]\"\""},
    {"<a x=1/>", "NULL"},
    {"<a data-x='1'/>", "NULL"},
    {"<a x='1/>", "NULL"},
    {"<my-tag/>", "NULL"},
    {"<rss><itunes:new-feed-url>u</itunes:new-feed-url></rss>", "NULL"},
    {"<a:b c:d_e='1'/>", "a:b[c:d_e=\"1\"]\"\""},
    {"<\xc3\xb1\x61me>\xe5\x80\xa4</\xc3\xb1\x61me>", "\xc3\xb1\x61me\"\xe5\x80\xa4\""},
    {"<1a/>", "1a\"\""},

    // Text: white space runs, entities, references.
    {"<t> Hello   &AMP; &#65;&#x42; World </t>", "t\"Hello & A World \""},
    {"<t>&lt;&Gt;&quot;&apos;&nbsp;x&NBSP;&nbsp;y</t>", "t\"<>\"' x  y\""},
    {"<t>&foo; & x &amp</t>", "t\"&foo; & x &amp\""},
    {"<t>&#65abc;d&#;e&#xyz</t>", "t\"Ade\""},
    {"<t>a&#0;b&#65536;c&#65601;</t>", "t\"abcA\""},
    {"<t>&#99999999999999999999999999999999999999;</t>", "t\"\xef\xbf\xbf\""}, // modulo 65536: U+FFFF
    {"<t>\t\r\n</t>", "t\"\""},

    // The joining rule.
    {"<t>a<b/>c</t>", "t\"a c\"(b\"\")"},
    {"<t>\n  <b>x</b>\n</t>", "t\"\"(b\"x\")"},
    {"<t>a <b/>c</t>", "t\"a c\"(b\"\")"},
    {"<t>a<!-- note -->b</t>", "t\"a b\""},
    {"<t><![CDATA[ <x> &amp; ]]></t>", "t\"<x> & \""},
    {"<t>a<![CDATA[]]>b</t>", "t\"a b\""},

    // Markup kept as text in "div" and "description".
    {"<description><![CDATA[<p>Hi</p>]]> more</description>", "description\"<p>Hi</p> more\""},
    {"<description><![CDATA[x]]></description>", "description\"x \""},
    {"<description>text <![CDATA[x]]></description>", "description\"text <![CDATA[x]]>\""},
    {"<Description><b>bold</b> &amp; more</Description>", "Description\"<b>bold</b> & more\""},
    {"<description><![CDATA[x</description>", "NULL"},
    {"<div><div>x</div>y</div>", "div\"<div>x</div>y\""},
    {"<div><div><div>a</div></div><div>b</div></div>", "div\"<div><div>a</div></div><div>b</div>\""},
    {"<div><div>x</div>", "NULL"},
    {"<t><div a='1'><p>x</p></div></t>", "t\"\"(div[a=\"1\"]\"<p>x</p>\")"},

    // End tags.
    {"<t>x</T>", "NULL"},
    {"<t>x</t >", "NULL"},
    {"<t>x", "NULL"},
    {"<t>x</t", "t\"x\""}, // a literal cut off by the end of the text counts as matched
    {"<t><a></t>", "NULL"},
    {"<t><?pi?></t>", "NULL"},
    {"<t><!-- open", "NULL"},
    {"<t><![CDATA[ open", "NULL"},
    {"<a/>trailing <<garbage", "a\"\""},
    {"", "NULL"},
    {" \n ", "NULL"},
    {"<", "NULL"},
    {"<a", "NULL"},
    {"<a/", "NULL"},

    // What may stand before the root, and in which order.
    {"<?xml version='1.0'?><a/>", "NULL"},
    {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- one -->\n<?xml-stylesheet href=\"s.xsl\"?>\n"
     "<!DOCTYPE rss SYSTEM \"http://example.com/rss.dtd\">\n<!-- two -->\n<a/>",
     "a\"\""},
    {"<!DOCTYPE a><a><![CDATA[c]]></a>", "a\"c\""},
    {"<!DOCTYPE a [<!ENTITY e \"<b>\">]><a>&e;</a>", "a\"&e;\""},
    {"<!DOCTYPE a><?xml-stylesheet href=\"s.xsl\"?><a/>", "NULL"},
    {"<?xml-stylesheet href=\"s.xsl\"?><!-- c --><a/>", "a\"\""},
    {"<?xml-stylesheet href=\"s.xsl\"?><!-- c --><?xml-stylesheet href=\"t.xsl\"?><a/>", "NULL"},
    {"<?xml version=\"1.0\"", "NULL"},
    {"<?other?><a/>", "NULL"},
};

TEST(XMLElement, DocumentsGiveTheirTrees) {
    // Numeric references are taken modulo 65536, and a zero adds nothing: &#65601; leaves 65, the
    // letter A, while &#65536; disappears. Text pieces parted by a child or a comment are joined
    // with one blank, so a<b/>c gives "a c".
    for (const DocumentCase& c : kDocuments)
        EXPECT_EQ(ParseAndDump(c.document), c.tree) << c.document;
}

TEST(XMLElement, HeaderFlagAsksForTheProlog) {
    // With the flag set, a document without an XML declaration is refused, although the same <a/>
    // parses when the flag is left at its default.
    EXPECT_EQ(ParseAndDump("<a/>", TRUE), "NULL");
    EXPECT_EQ(ParseAndDump("<?xml version=\"1.0\"?><a/>", TRUE), "a\"\"");
}

TEST(XMLElement, NodesKnowTheirKindAndParent) {
    CXMLElement* pRoot = CXMLElement::FromString(u"<r k='v'><c><g/></c></r>");
    // Fatal on purpose: the lines below dereference the pointer.
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->m_nNodeType, CXMLNode::xmlElement);
    EXPECT_EQ(pRoot->m_pParent, nullptr);
    CXMLElement* pChild = pRoot->GetElementByName(u"c");
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(pChild->m_pParent, pRoot);
    EXPECT_EQ(pChild->GetElementByName(u"g")->m_pParent, pChild);
    // Asked for in capitals and found as "k": the lookup ignores case, and the node keeps the
    // spelling of the document.
    CXMLAttribute* pAttribute = pRoot->GetAttribute(u"K");
    ASSERT_NE(pAttribute, nullptr);
    EXPECT_EQ(pAttribute->m_nNodeType, CXMLNode::xmlAttribute);
    EXPECT_EQ(pAttribute->m_pParent, pRoot);
    EXPECT_EQ(pAttribute->m_sName, u"k");
    delete pRoot;
}

TEST(XMLElement, LookupsIgnoreCaseAndWidth) {
    CXMLElement* pRoot = CXMLElement::FromString(
        u"<Channel X='1' x='2'><item>a</item><ITEM>b</ITEM><Title>t</Title></Channel>");
    ASSERT_NE(pRoot, nullptr);
    EXPECT_FALSE(CXMLNode::IsNamed(nullptr, u"channel"));
    EXPECT_TRUE(CXMLNode::IsNamed(pRoot, u"channel"));
    EXPECT_TRUE(CXMLNode::IsNamed(pRoot, u"\uff23\uff48\uff41\uff4e\uff4e\uff45\uff4c")); // full width
    EXPECT_FALSE(CXMLNode::IsNamed(pRoot, u"chan"));
    // Of several children with a matching name, the first in document order is returned, so "Item"
    // finds a and not b.
    EXPECT_EQ(pRoot->GetElementByName(u"Item")->m_sValue, u"a");
    EXPECT_EQ(pRoot->GetElementByName(u"title")->m_sValue, u"t");
    EXPECT_EQ(pRoot->GetElementByName(u"link"), nullptr);

    // X and x count as the same attribute, so one entry is left, and it holds the later value, 2.
    EXPECT_EQ(pRoot->m_pAttributes.GetCount(), 1);
    EXPECT_EQ(pRoot->GetAttributeValue(u"X"), u"2");
    EXPECT_EQ(pRoot->GetAttributeValue(u"x"), u"2");
    EXPECT_EQ(pRoot->GetAttributeValue(u"missing"), u"");
    EXPECT_EQ(pRoot->GetAttributeValue(u"missing", u"fallback"), u"fallback");
    EXPECT_EQ(pRoot->GetAttribute(u"missing"), nullptr);

    // Both lists must be empty afterwards while the element itself stays valid, since it is still
    // read and then deleted.
    pRoot->DeleteChildren();
    pRoot->DeleteAttributes();
    EXPECT_TRUE(pRoot->m_pChildren.IsEmpty());
    EXPECT_TRUE(pRoot->m_pAttributes.IsEmpty());
    delete pRoot;

    // A node without a name matches nothing, not even the empty name.
    CXMLNode unnamed;
    EXPECT_FALSE(CXMLNode::IsNamed(&unnamed, u""));
}

TEST(XMLElement, NestingHasADepthLimit) {
    auto nested = [](int depth) {
        std::string document;
        for (int i = 0; i < depth; ++i)
            document += "<a>";
        for (int i = 0; i < depth; ++i)
            document += "</a>";
        return document;
    };
    // The limit is inclusive: MaxDepth nested elements are accepted and one more is refused.
    EXPECT_NE(ParseAndDump(nested(CXMLElement::MaxDepth)), "NULL");
    EXPECT_EQ(ParseAndDump(nested(CXMLElement::MaxDepth + 1)), "NULL");
    // As deep as a file may be: refused, and the stack is untouched.
    std::string deep;
    // Adds three-byte start tags for as long as the total stays within MaxFileSize, which gives
    // the deepest nesting that this size allows. A parser that descended into every tag could
    // exhaust the stack before it noticed the missing end tags.
    while (deep.size() + 3 <= CXMLElement::MaxFileSize)
        deep += "<a>";
    EXPECT_EQ(ParseAndDump(deep), "NULL");
}

// Takes int values because 0xFF in a braced list of char would be a narrowing error where char is
// signed.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string out;
    for (char16_t c : text) {
        // Each unit is split by shifting, so the output order depends on the flag and not on the
        // host: U+4E2D gives 4E 2D in big-endian order and 2D 4E otherwise.
        char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

TEST(XMLElement, EncodingIsChosenByTheByteOrderMarkAlone) {
    const std::u16string text = u"<t a='\u00e9'>caf\u00e9 \u4e2d</t>";
    // The same tree is expected for each encoding with a mark and for plain UTF-8, so a difference
    // points to the decoding and not to the parser.
    const std::string expected = "t[a=\"\xc3\xa9\"]\"caf\xc3\xa9 \xe4\xb8\xad\"";
    EXPECT_EQ(ParseAndDump(Bytes({0xFF, 0xFE}) + Utf16(text, false)), expected);
    EXPECT_EQ(ParseAndDump(Bytes({0xFE, 0xFF}) + Utf16(text, true)), expected);
    EXPECT_EQ(ParseAndDump(Bytes({0xFF, 0xFE}) + Utf16(text, false) + "x"), expected); // odd byte dropped
    EXPECT_EQ(ParseAndDump(Bytes({0xEF, 0xBB, 0xBF}) + platform::Utf16ToUtf8(text)), expected);
    EXPECT_EQ(ParseAndDump(platform::Utf16ToUtf8(text)), expected);
    // Without a mark every document is UTF-8, whatever its prolog says.
    EXPECT_EQ(ParseAndDump("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>caf\xe9</t>"),
              "t\"caf\xef\xbf\xbd\"");
    // UTF-16 without a mark is not recognised.
    EXPECT_EQ(ParseAndDump(Utf16(text, false)), "NULL");
    // The text ends at its first NUL.
    EXPECT_EQ(ParseAndDump(std::string("<a/>\0<b", 7)), "a\"\"");
    // The explicit length keeps the bytes after the NUL, which a plain literal would lose on its
    // way into the string. Here the end tag lies behind the NUL, so the element is never closed
    // and the document is refused; in the case above the root is already complete.
    EXPECT_EQ(ParseAndDump(std::string("<a>x\0</a>", 9)), "NULL");
    EXPECT_EQ(ParseAndDump(Bytes({0xFF})), "NULL");
}

class XMLFile : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps the bytes and the size exact. The temporary stream closes with the
        // statement, so the file is complete when the test opens it.
        std::ofstream(device.root() / name, std::ios::binary) << bytes;
    }
    testsupport::TempDevice device;
};

TEST_F(XMLFile, ReadsFilesUpToTheSizeLimit) {
    const std::string open = "<a>", close = "</a>";
    // The padding leaves room for both tags, which makes the document exactly MaxFileSize bytes
    // long. The blank added for the second file takes it one byte over the limit.
    std::string largest =
        open + std::string(CXMLElement::MaxFileSize - open.size() - close.size(), ' ') + close;
    Write("largest.xml", largest);
    Write("larger.xml", largest + " ");
    CXMLElement* pRoot = CXMLElement::FromFile(u"\\largest.xml");
    // Stops the test here on failure, because the next line reads through the pointer.
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->m_sName, u"a");
    delete pRoot;
    EXPECT_EQ(CXMLElement::FromFile(u"\\larger.xml"), nullptr);
    EXPECT_EQ(CXMLElement::FromFile(u"\\missing.xml"), nullptr);

    Write("empty.xml", "");
    EXPECT_EQ(CXMLElement::FromFile(u"\\Empty.XML"), nullptr);
}

} // namespace
