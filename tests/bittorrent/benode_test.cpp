/*
 * Tests reading, searching, building and writing bencoded trees through CBENode. Input goes
 * through DecodeText, which yields a tree or null, and trees come back as bytes through Encoded,
 * whether they were decoded or built with Add and the Set methods. The later tests turn to text:
 * strings hold plain bytes, and how they read depends on the code page asked for, the torrent
 * settings and the device's ANSI page, which a test sets before it reads.
 */
#include "bittorrent/BENode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bittorrent/SHA1.h"
#include "net/Buffer.h"
#include "tests/bittorrent/torrent_settings.h"

namespace {

// Passes the length along with the bytes, so an input may hold zero bytes. A null result means
// refusal, and the tests use the pointer as a truth value.
std::unique_ptr<CBENode> DecodeText(const std::string& text) {
    return CBENode::Decode(reinterpret_cast<const BYTE*>(text.data()), text.size());
}

std::string Encoded(const CBENode& node) {
    CBuffer buffer;
    EXPECT_TRUE(node.Encode(buffer));
    return std::string(reinterpret_cast<const char*>(buffer.m_pBuffer), buffer.m_nLength);
}

TEST(BENode, DecodesWellFormedValues) {
    struct Case {
        std::string input;
        int type;
        std::string reencoded; // the shortest form, which Encode writes
    };
    // Inputs with a zero byte give their length explicitly, since a string made from the bare
    // literal would end at that byte. 3:a\0b is five bytes, and its value is three.
    const std::vector<Case> cases = {
        {"4:spam", CBENode::beString, "4:spam"},
        {"0:", CBENode::beString, "0:"},
        {std::string("3:a\0b", 5), CBENode::beString, std::string("3:a\0b", 5)},
        {"i-42e", CBENode::beInt, "i-42e"},
        {"i03e", CBENode::beInt, "i3e"},
        {"i-0e", CBENode::beInt, "i0e"},
        {"i9223372036854775807e", CBENode::beInt, "i9223372036854775807e"},
        {"i-9223372036854775808e", CBENode::beInt, "i-9223372036854775808e"},
        {"le", CBENode::beList, "le"},
        {"leXYZ", CBENode::beList, "le"}, // bytes after the first value are ignored
        {"l4:spami7ee", CBENode::beList, "l4:spami7ee"},
        {"de", CBENode::beDict, "de"},
        {"d3:cow3:moo4:spam4:eggse", CBENode::beDict, "d3:cow3:moo4:spam4:eggse"},
        {"d4:spam4:eggs3:cow3:mooe", CBENode::beDict, "d4:spam4:eggs3:cow3:mooe"}, // not sorted
        {"d1:ai1e1:ai2ee", CBENode::beDict, "d1:ai1e1:ai2ee"},                     // duplicates kept
        {"d0:i1ee", CBENode::beDict, "d0:i1ee"},
        {std::string("d3:a\0bi1ee", 10), CBENode::beDict, std::string("d3:a\0bi1ee", 10)},
        {"04:spam", CBENode::beString, "4:spam"},
        {"i" + std::string(36, '0') + "12e", CBENode::beInt, "i12e"}, // 38 characters
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CBENode> node = DecodeText(c.input);
        ASSERT_TRUE(node) << c.input;
        EXPECT_EQ(node->GetType(), c.type) << c.input;
        EXPECT_EQ(Encoded(*node), c.reencoded) << c.input;
    }
    EXPECT_EQ(DecodeText("i-42e")->GetInt(), -42);
    EXPECT_EQ(DecodeText("4:spam")->GetBytes(), "spam");
    EXPECT_EQ(DecodeText("4:spam")->GetBytes().c_str()[4], '\0');
}

TEST(BENode, RefusesMalformedInput) {
    // 4294967300 is 2^32 + 4, so a length cut to 32 bits would become 4 and match abcd. The
    // integer of 38 zeros and 12 has a small value and is refused for its number of characters;
    // with two zeros fewer it is accepted above.
    const std::vector<std::string> refused = {
        "",
        "4:spa",
        std::string(32, '1') + ":x",
        "12345678901:x",         // more than ten digits
        "4294967300:abcd",       // a length that would wrap in 32 bits
        "4x:spam",               // a non-digit before the colon
        "4",                     // no colon
        "i",                     // an "i" at the very end
        "ie",                    // no digits
        "i-e",                   //
        "i12x3e",                // stray characters
        "i+3e",                  //
        "i 3e",                  //
        "i--3e",                 //
        "i9223372036854775808e", // overflows 64 bits
        "i-9223372036854775809e",
        "i" + std::string(38, '0') + "12e", // 40 characters
        "i" + std::string(40, '1') + "e",
        "l4:spam",     // no closing "e"
        "li1e",        //
        "d3:cow3:moo", //
        "d3:cowe",     // a key without its value
        "di1ei2ee",    // a key that is no string
        "dxe",         //
        "x",           // an unknown type byte
        "l-1:e",       //
    };
    for (const std::string& input : refused)
        EXPECT_FALSE(DecodeText(input)) << input;
    EXPECT_FALSE(CBENode::Decode(nullptr, 0));
}

TEST(BENode, BoundsDepthAndNodeCount) {
    const int limit = CBENode::kMaxDepth;
    auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), 'l') + std::string(depth, 'e');
    };
    EXPECT_TRUE(DecodeText(nested(limit + 1))); // the root and kMaxDepth levels below it
    EXPECT_FALSE(DecodeText(nested(limit + 2)));
    // About a million lists opened and none closed. Even refusing this takes a bound on depth, as
    // a decoder that recursed for each of them could exhaust the stack before it reached the
    // missing ends.
    EXPECT_FALSE(DecodeText(std::string(1 << 20, 'l')));

    std::string many = "l";
    // Counting from 1 leaves room for the list itself, which is a node too: with a limit of 4 this
    // would add three integers. The closing e comes from the two checks below, the second of which
    // puts one more integer before it.
    for (size_t i = 1; i < CBENode::kMaxNodes; ++i)
        many += "i0e";
    EXPECT_TRUE(DecodeText(many + "e"));
    EXPECT_FALSE(DecodeText(many + "i0ee"));
}

TEST(BENode, LooksUpKeysExactly) {
    // Both keys are 20 bytes long, but the second ends in a zero, so a lookup that measured it as
    // a C string would see 19 bytes.
    const std::string hashA(20, 'A'), hashB = std::string(19, 'B') + std::string(1, '\0');
    const auto root = DecodeText("d5:filesd20:" + hashA + "i1e20:" + hashB + "i2ee4:name1:x4:namei9ee");
    ASSERT_TRUE(root);
    const CBENode* files = root->GetNode("files");
    ASSERT_TRUE(files);
    EXPECT_EQ(files->GetNodeBinary(hashA.data(), 20)->GetInt(), 1);
    EXPECT_EQ(files->GetNodeBinary(hashB.data(), 20)->GetInt(), 2); // a key holding a zero byte
    EXPECT_FALSE(files->GetNodeBinary(hashA.data(), 19));           // a prefix is no match
    EXPECT_FALSE(files->GetNodeBinary(hashB.data(), 19));
    // The first name holds a string and the second the integer 9, so the type shows which one was
    // found.
    EXPECT_TRUE(root->GetNode("name")->IsType(CBENode::beString)); // the first of duplicates
    EXPECT_FALSE(root->GetNode("nam"));
    EXPECT_FALSE(root->GetNode(nullptr));
    EXPECT_FALSE(root->GetNode("name")->GetNode("x")); // on a string
    EXPECT_FALSE(DecodeText("l1:xe")->GetNode("x"));   // on a list
    EXPECT_EQ(root->GetCount(), 3u);
    EXPECT_EQ(root->GetKey(2), "name");
    EXPECT_FALSE(root->GetChild(3));
}

TEST(BENode, BuildsAndEncodesInStoredOrder) {
    // The shape of a source-exchange reply.
    CBENode root;
    // The first Add settles what an empty node becomes: with a key a dictionary, without one a
    // list. Here the root becomes a dictionary and its peers entry a list, and the pointer kept is
    // the list's first element.
    CBENode* peers = root.Add("peers")->Add();
    ASSERT_TRUE(peers);
    CBENode* peer = peers->Add("peer id");
    peer->SetString("-BV0100-abcdefghijkl", 20);
    peers->Add("ip")->SetString("127.0.0.1", 9);
    peers->Add("port")->SetInt(6881);
    root.GetNode("peers")->Add()->Add("url")->SetString("http://x/", 9);
    EXPECT_TRUE(root.IsType(CBENode::beDict));
    EXPECT_EQ(Encoded(root),
              "d5:peersld7:peer id20:-BV0100-abcdefghijkl2:ip9:127.0.0.14:porti6881eed3:url9:http://x/eee");

    CBENode text;
    text.SetInt(5);
    EXPECT_FALSE(text.Add("x")); // a value is no container
    // Clear takes the node back to the null type, which encodes to nothing and can become a
    // container again.
    text.Clear();
    EXPECT_EQ(Encoded(text), "");
    EXPECT_TRUE(text.Add()->IsType(CBENode::beNull));
    EXPECT_TRUE(text.IsType(CBENode::beList));
}

TEST(BENode, RecordsWhereEachValueStood) {
    const std::string input = "d4:infod6:lengthi03e4:name1:xe3:zzzi1ee";
    const auto root = DecodeText(input);
    ASSERT_TRUE(root);
    size_t offset = 0, length = 0;
    const CBENode* info = root->GetNode("info");
    ASSERT_TRUE(info->GetRawSpan(offset, length));
    EXPECT_EQ(input.substr(offset, length), "d6:lengthi03e4:name1:xe");
    ASSERT_TRUE(info->GetNode("length")->GetRawSpan(offset, length));
    EXPECT_EQ(input.substr(offset, length), "i03e");

    // The hash of the bytes as they stand differs from that of the re-encoding.
    BYTE reencoded[20], raw[20];
    info->GetSHA1(reencoded);
    CSHA1 sha;
    // The seven bytes d4:info come before the value, which takes 23 bytes with its closing e.
    // Encoding it again turns i03e into i3e, one byte fewer, hence the other hash.
    sha.Add(input.data() + 7, static_cast<DWORD>(length = 23));
    sha.Finish(raw);
    EXPECT_NE(HashToHex(raw), HashToHex(reencoded));

    CBENode built;
    built.SetString("x", 1);
    EXPECT_FALSE(built.GetRawSpan(offset, length));
    // Setting a value drops the span of a decoded node, as the old bytes no longer describe it.
    root->GetNode("zzz")->SetInt(2);
    EXPECT_FALSE(root->GetNode("zzz")->GetRawSpan(offset, length));
}

} // namespace

namespace {

std::unique_ptr<CBENode> Dict(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto root = std::make_unique<CBENode>();
    for (const auto& [key, value] : entries)
        root->Add(key.c_str())->SetString(value.data(), value.size());
    return root;
}

// Switches the device's ANSI code page for one test.
class AnsiCodePage {
public:
    explicit AnsiCodePage(const char* page) { setenv("BRISVANE_ACP", page, 1); }
    // Removes the variable rather than putting back an earlier value, so two of these must not
    // overlap.
    ~AnsiCodePage() { unsetenv("BRISVANE_ACP"); }
};

TEST(BENodeText, StringsReadAsUtf8OrInTheAnsiPage) {
    // The byte E9 at the end is not valid UTF-8, which is what sends the second string to the ANSI
    // page, while C3 A9 is valid and read as one letter.
    const auto root = Dict({{"utf8", "caf\xC3\xA9"}, {"ansi", "caf\xE9"}, {"ascii", "plain"}});
    EXPECT_EQ(root->GetNode("utf8")->GetString(), u"café");
    EXPECT_EQ(root->GetNode("ansi")->GetString(), u"café"); // 1252
    EXPECT_EQ(root->GetNode("ascii")->GetString(), u"plain");
    EXPECT_EQ(root->GetString(), u""); // no string
    CBENode stored;
    // Wide text is stored in the ANSI page, not in UTF-8, so the accented letter becomes the
    // single byte E9.
    stored.SetString(u"caf\u00E9");
    EXPECT_EQ(stored.GetBytes(), "caf\xE9");
}

TEST(BENodeText, CodePageFallbacks) {
    const std::string gbk = "\xD6\xD0\xCE\xC4"; // "中文" in GBK
    CBENode node;
    node.SetString(gbk.data(), gbk.size());
    EXPECT_EQ(node.GetStringInCodePage(936), u"中文");
    EXPECT_EQ(node.GetStringInCodePage(0), u"\u00D6\u00D0\u00CE\u00C4"); // 1252 reads any bytes
    {
        TorrentTextSettings settings(936, 1);
        EXPECT_EQ(node.GetStringInCodePage(0), u"中文");
        EXPECT_EQ(node.GetStringInCodePage(65001), u"中文"); // not UTF-8: the torrent page next
    }
    CBENode empty;
    empty.SetString("", 0);
    EXPECT_EQ(empty.GetStringInCodePage(936), u"");

    // Shift-JIS as the ANSI page: a lead byte without its trail fails everywhere.
    AnsiCodePage sjis("932");
    // Page 1252 would read any bytes, so reaching the error text takes an ANSI page that has
    // invalid sequences, such as this one.
    const std::string broken = "\x81\x20";
    node.SetString(broken.data(), broken.size());
    EXPECT_EQ(node.GetStringInCodePage(65001), u"#ERROR#");
}

TEST(BENodeText, TextOfKey) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        DWORD preferUtf8Keys;
        std::u16string text;
        // Set when the .utf-8 variant was used and differs from the plain text. With the variant
        // alone there is nothing to differ from, so it stays FALSE.
        BOOL changed;
    };
    const std::vector<Case> cases = {
        {"plain", {{"comment", "hello"}}, 1, u"hello", FALSE},
        {"differing .utf-8 variant",
         {{"comment", "old"}, {"comment.utf-8", "caf\xC3\xA9"}},
         1,
         u"café",
         TRUE},
        {"equal .utf-8 variant", {{"comment", "same"}, {"comment.utf-8", "same"}}, 1, u"same", FALSE},
        {"variant not wanted", {{"comment", "old"}, {"comment.utf-8", "new"}}, 0, u"old", FALSE},
        {"only the variant", {{"comment.utf-8", "new"}}, 1, u"new", FALSE},
        {"a question mark is no good text", {{"comment", "why?"}}, 1, u"why?", FALSE},
        {"missing", {{"other", "x"}}, 1, u"", FALSE},
    };
    for (const Case& c : cases) {
        const auto root = Dict(c.entries);
        BOOL changed = FALSE;
        TorrentTextSettings settings(0, c.preferUtf8Keys);
        EXPECT_EQ(root->GetTextOfKey("comment", 0, changed), c.text.c_str()) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }

    AnsiCodePage sjis("932");
    const auto root = Dict({{"comment", "\x81\x20"}});
    BOOL changed = FALSE;
    EXPECT_EQ(root->GetTextOfKey("comment", 0, changed), u""); // "#ERROR#" becomes empty
}

TEST(BENodeText, GoodText) {
    EXPECT_TRUE(IsGoodText(u"fine"));
    EXPECT_FALSE(IsGoodText(u""));
    EXPECT_FALSE(IsGoodText(u"a?b"));
    // The error marker is recognised in lower case too.
    EXPECT_FALSE(IsGoodText(u"#error#"));
}

} // namespace
