/*
 * Builds bencoded torrents in memory and checks what CBTInfo reads from them, refuses, hashes,
 * saves and loads again. Most cases start from a well-formed Torrent, change its CBENode tree, and
 * let Parse encode the tree to bytes for ParseBuffer, so the parser works on real input rather
 * than on the tree. The info hash and device cases supply their own bytes, as those must stay
 * exact. The fixture near the end parses one torrent, then sends the result through an archive
 * file with Store and Load, sometimes altered or cut short in between.
 */
#include "bittorrent/BTInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/utf8.h"
#include "platform/fs/archive.h"
#include "tests/bittorrent/torrent_settings.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_device.h"

namespace {

// A failed encoding is recorded as a test failure but does not stop the caller. The string is
// built from pointer and length, so zero bytes in binary values survive.
std::string Encoded(const CBENode& node) {
    CBuffer buffer;
    EXPECT_TRUE(node.Encode(buffer));
    return std::string(reinterpret_cast<const char*>(buffer.m_pBuffer), buffer.m_nLength);
}

CBuffer BufferOf(const std::string& bytes) {
    CBuffer buffer;
    buffer.Add(bytes.data(), bytes.size());
    return buffer;
}

// Passes the length explicitly, so hashes and text in other code pages go in byte for byte.
void SetText(CBENode* node, const std::string& text) { node->SetString(text.data(), text.size()); }

// Stands for an empty list, which a built tree cannot hold.
const std::string kEmptyPath = "<empty path>";

// A well-formed torrent to start each case from: a single file of the given
// size, or several files, with sorted keys as creators write them.
struct Torrent {
    // Being a unique_ptr, this makes Torrent movable but not copyable: the builders return it by
    // move, and the cases below change it through a reference.
    std::unique_ptr<CBENode> root = std::make_unique<CBENode>();

    // Hands out a mutable node even from a const Torrent. The root must already hold "info", as
    // callers use the result unchecked.
    CBENode* info() const { return root->GetNode("info"); }

    // With the defaults, 40000 bytes give (40000 + 16383) / 16384 = 3 pieces. The piece size is a
    // divisor here, so a case that wants it to be 0 sets it afterwards.
    static Torrent Single(const std::string& name, LONGLONG size, LONGLONG pieceSize = 16384) {
        Torrent t;
        SetText(t.root->Add("announce"), "http://tracker.example/announce");
        CBENode* info = t.root->Add("info");
        info->Add("length")->SetInt(size);
        SetText(info->Add("name"), name);
        info->Add("piece length")->SetInt(pieceSize);
        t.SetPieces(static_cast<size_t>((size + pieceSize - 1) / pieceSize));
        return t;
    }

    using Files = std::vector<std::pair<std::vector<std::string>, LONGLONG>>;
    // Unlike Single, this adds no "announce", so a tracker URL can come only from what a case adds
    // itself.
    static Torrent Multi(const std::string& name, const Files& files, LONGLONG pieceSize = 16384) {
        Torrent t;
        CBENode* info = t.root->Add("info");
        CBENode* list = info->Add("files");
        QWORD total = 0; // wraps for the cases of absurd sizes
        for (const auto& [path, size] : files) {
            CBENode* file = list->Add();
            file->Add("length")->SetInt(size);
            CBENode* elements = file->Add("path");
            for (const std::string& element : path)
                SetText(elements->Add(), element);
            if (path.empty())
                SetText(elements->Add(), kEmptyPath);
            // A negative size becomes a huge unsigned value and the sum wraps, which is well
            // defined for an unsigned type: 100, -1 and 100 end at 199.
            total += static_cast<QWORD>(size);
        }
        SetText(info->Add("name"), name);
        info->Add("piece length")->SetInt(pieceSize);
        // Sizes that make no sense get one piece, for the cases that test them.
        const bool sane = total > 0 && total < (QWORD(1) << 40);
        // Rounds up as Single does: 24576 bytes give 2 pieces. The count has to fit the sizes, or
        // a parse would fail for the wrong reason.
        t.SetPieces(sane ? static_cast<size_t>((total + pieceSize - 1) / QWORD(pieceSize)) : 1);
        return t;
    }

    // Adds "pieces" the first time and overwrites it later, so a case can call this again with a
    // wrong count. The filler has the 20 bytes a SHA-1 digest takes but matches no real data;
    // PieceHashes puts in true digests.
    void SetPieces(size_t count) {
        CBENode* pieces = info()->GetNode("pieces");
        SetText(pieces ? pieces : info()->Add("pieces"), std::string(count * 20, 'h'));
    }

    // The marker encodes as "l12:<empty path>e" and is replaced by "le", the encoding of an empty
    // list. The loop ends because the replacement never contains the marker. Lists carry no byte
    // length in bencoding, so nothing around them needs adjusting.
    std::string Bytes() const {
        std::string bytes = Encoded(*root);
        const std::string placeholder = "l" + std::to_string(kEmptyPath.size()) + ":" + kEmptyPath + "e";
        for (size_t at; (at = bytes.find(placeholder)) != std::string::npos;)
            bytes.replace(at, placeholder.size(), "le");
        return bytes;
    }

    BOOL Parse(CBTInfo& metainfo) const { return metainfo.ParseBuffer(BufferOf(Bytes())); }
};

TEST(BTInfo, ReadsASingleFileTorrent) {
    Torrent t = Torrent::Single("file.bin", 40000);
    SetText(t.root->Add("comment"), "a comment");
    SetText(t.root->Add("created by"), "test 1.0");
    t.root->Add("creation date")->SetInt(1700000000);
    // A digest has to be exactly 20 bytes; one of 19 makes the whole torrent fail, as a case
    // further down shows.
    SetText(t.info()->Add("sha1"), std::string(20, 's'));
    CBTInfo metainfo;
    ASSERT_TRUE(t.Parse(metainfo));
    EXPECT_TRUE(metainfo.m_bValid);
    EXPECT_EQ(metainfo.m_sName, u"file.bin");
    EXPECT_EQ(metainfo.m_nTotalSize, 40000u);
    EXPECT_EQ(metainfo.m_nPieceSize, 16384u);
    EXPECT_EQ(metainfo.m_nPieceCount, 3u);
    // Three pieces of 20 bytes each.
    EXPECT_EQ(metainfo.m_pPieceHashes.size(), 60u);
    EXPECT_EQ(metainfo.m_sTrackerURL, u"http://tracker.example/announce");
    EXPECT_EQ(metainfo.m_sComment, u"a comment");
    EXPECT_EQ(metainfo.m_sCreatedBy, u"test 1.0");
    EXPECT_EQ(metainfo.m_tCreationDate, 1700000000u);
    EXPECT_TRUE(metainfo.m_bHasSHA1);
    ASSERT_EQ(metainfo.m_pFiles.size(), 1u);
    EXPECT_EQ(metainfo.m_pFiles[0].m_sPath, u"file.bin");
    EXPECT_EQ(metainfo.m_pFiles[0].m_nSize, 40000u);
    EXPECT_EQ(metainfo.m_pFiles[0].m_nPieceSpan, 3u);
    // In a single-file torrent the "sha1" of the info dictionary also becomes that of the one
    // file.
    EXPECT_TRUE(metainfo.m_pFiles[0].m_bSHA1);
}

TEST(BTInfo, ReadsAMultiFileTorrentWithPiecesFromEachFilesOffset) {
    // Three files of half a piece each: the third starts in piece 1.
    const Torrent t = Torrent::Multi(
        "album", {{{"a.txt"}, 8192}, {{"sub", "b.txt"}, 8192}, {{"c.txt"}, 8192}, {{"empty"}, 0}});
    CBTInfo metainfo;
    ASSERT_TRUE(t.Parse(metainfo));
    ASSERT_EQ(metainfo.m_pFiles.size(), 4u);
    EXPECT_EQ(metainfo.m_nTotalSize, 24576u);
    EXPECT_EQ(metainfo.m_nPieceCount, 2u);
    // The files start at offsets 0, 8192, 16384 and 24576. Divided by 16384 that gives first
    // pieces 0, 0, 1 and 1. The empty file still gets a first piece, but its span is 0.
    const std::vector<std::tuple<std::u16string, DWORD, DWORD>> expected = {{u"album\\a.txt", 0, 1},
                                                                            {u"album\\sub\\b.txt", 0, 1},
                                                                            {u"album\\c.txt", 1, 1},
                                                                            {u"album\\empty", 1, 0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(metainfo.m_pFiles[i].m_sPath, std::get<0>(expected[i]).c_str());
        EXPECT_EQ(metainfo.m_pFiles[i].m_nFirstPiece, std::get<1>(expected[i])) << i;
        EXPECT_EQ(metainfo.m_pFiles[i].m_nPieceSpan, std::get<2>(expected[i])) << i;
    }
    // A file across a piece boundary spans both.
    const Torrent across = Torrent::Multi("x", {{{"a"}, 10000}, {{"b"}, 10000}});
    ASSERT_TRUE(across.Parse(metainfo));
    // File "b" covers bytes 10000 to 19999, and the boundary at 16384 lies inside it, so it begins
    // in piece 0 and ends in piece 1.
    EXPECT_EQ(metainfo.m_pFiles[1].m_nFirstPiece, 0u);
    EXPECT_EQ(metainfo.m_pFiles[1].m_nPieceSpan, 2u);
}

TEST(BTInfo, RefusesTorrentsOutsideItsLimits) {
    struct Case {
        const char* what;
        // Applied to a fresh 40000-byte torrent of 3 pieces, so one deviation alone decides the
        // outcome.
        std::function<void(Torrent&)> change;
        bool accepted;
    };
    // The inner lambda copies key and value because it outlives this call. The key must already be
    // in the info dictionary, since the node is used without a check.
    auto setInfoInt = [](const char* key, LONGLONG v) {
        return [=](Torrent& t) { t.info()->GetNode(key)->SetInt(v); };
    };
    // The first row proves the starting torrent is good; without it the refusals would show
    // nothing. The hash strings of 59 and 61 bytes are no multiple of 20, while 4 or 2 whole
    // hashes disagree with the 3 pieces the length needs. The piece length of 2^32 + 16384 would
    // become a plausible 16384 if cut to 32 bits, so it has to be refused before narrowing.
    const std::vector<Case> cases = {
        {"as made", [](Torrent&) {}, true},
        {"pieces of 19 bytes", [](Torrent& t) { SetText(t.info()->GetNode("pieces"), std::string(59, 'h')); },
         false},
        {"pieces of 21 bytes", [](Torrent& t) { SetText(t.info()->GetNode("pieces"), std::string(61, 'h')); },
         false},
        {"no pieces", [](Torrent& t) { SetText(t.info()->GetNode("pieces"), ""); }, false},
        {"one piece too many", [](Torrent& t) { t.SetPieces(4); }, false},
        {"one piece too few", [](Torrent& t) { t.SetPieces(2); }, false},
        {"length 0", setInfoInt("length", 0), false},
        {"negative length", setInfoInt("length", -40000), false},
        {"piece length 0", setInfoInt("piece length", 0), false},
        {"negative piece length", setInfoInt("piece length", -16384), false},
        {"piece length past 32 bits", setInfoInt("piece length", (1LL << 32) + 16384), false},
        {"sha1 of 19 bytes", [](Torrent& t) { SetText(t.info()->Add("sha1"), std::string(19, 's')); }, false},
        {"no info",
         [](Torrent& t) {
             // Turns the dictionary into a plain string, so the key is still there but holds the
             // wrong type.
             t.root->GetNode("info")->Clear();
             SetText(t.root->GetNode("info"), "x");
         },
         false},
        {"no name", [](Torrent& t) { t.info()->GetNode("name")->SetInt(1); },
         true}, // becomes Unnamed_Torrent_N
    };
    for (const Case& c : cases) {
        Torrent t = Torrent::Single("file.bin", 40000);
        c.change(t);
        // A new object for each case, so that m_bValid cannot be left over from an earlier parse.
        CBTInfo metainfo;
        EXPECT_EQ(t.Parse(metainfo), c.accepted ? TRUE : FALSE) << c.what;
        EXPECT_EQ(metainfo.m_bValid, c.accepted ? TRUE : FALSE) << c.what;
    }

    CBTInfo metainfo;
    Torrent unnamed = Torrent::Single("", 40000);
    ASSERT_TRUE(unnamed.Parse(metainfo));
    // An empty name is handled like one of the wrong type. Only the 16 fixed characters are
    // compared, as the number after them may vary.
    EXPECT_EQ(metainfo.m_sName.Left(16), u"Unnamed_Torrent_");
}

// Each limit is inclusive: the value itself parses and one more is refused.
TEST(BTInfo, PieceAndFileCountLimits) {
    CBTInfo metainfo;
    // The cast comes before the multiplication, so the size is computed in 64 bits and not in a
    // DWORD.
    EXPECT_TRUE(Torrent::Single("big", LONGLONG(CBTInfo::kMaxPieces) * 16384).Parse(metainfo));
    EXPECT_FALSE(Torrent::Single("big", LONGLONG(CBTInfo::kMaxPieces + 1) * 16384).Parse(metainfo));

    // Files of one byte keep the piece count low, so that the file limit is what decides. Their
    // names differ because two files with one path would be refused anyway.
    Torrent::Files files;
    for (DWORD i = 0; i < CBTInfo::kMaxFiles; ++i)
        files.push_back({{"f" + std::to_string(i)}, 1});
    EXPECT_TRUE(Torrent::Multi("many", files).Parse(metainfo));
    files.push_back({{"one more"}, 1});
    EXPECT_FALSE(Torrent::Multi("many", files).Parse(metainfo));

    // The limit counts the elements of "path"; the torrent's own name in front of them is not
    // included.
    std::vector<std::string> deep(CBTInfo::kMaxPathElements, "d");
    EXPECT_TRUE(Torrent::Multi("deep", {{deep, 1}}).Parse(metainfo));
    deep.push_back("d");
    EXPECT_FALSE(Torrent::Multi("deep", {{deep, 1}}).Parse(metainfo));
}

TEST(BTInfo, FileSizesMustBeSaneAndTheirSumMustNotOverflow) {
    CBTInfo metainfo;
    struct Case {
        const char* what;
        std::vector<LONGLONG> sizes;
        bool accepted;
    };
    // Sums alone would not catch these. The sizes 100, -1 and 100 add up to 199, and 2^40, -2^40
    // and 100 to 100; both match the single piece the builder supplies, so each size must be
    // checked for its sign. The last row adds up to 2^63, one more than a LONGLONG holds.
    const std::vector<Case> cases = {
        {"zero among others", {100, 0, 100}, true},
        {"a negative size", {100, -1, 100}, false},
        {"all zero", {0, 0}, false},
        {"a negative size that cancels another", {1LL << 40, -(1LL << 40), 100}, false},
        {"a sum past 63 bits", {std::numeric_limits<LONGLONG>::max(), 1}, false},
    };
    for (const Case& c : cases) {
        Torrent::Files files;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            files.push_back({{"f" + std::to_string(i)}, c.sizes[i]});
        const Torrent t = Torrent::Multi("sizes", files);
        EXPECT_EQ(t.Parse(metainfo), c.accepted ? TRUE : FALSE) << c.what;
    }
}

TEST(BTInfo, PathsStayInsideTheTorrentsFolder) {
    struct Case {
        std::string name;
        std::vector<std::vector<std::string>> paths; // empty: a single file
        bool accepted;
        // Compared only for accepted cases, with the first file's path; refused ones leave it
        // empty.
        std::u16string firstPath = {};
    };
    // A backslash is written twice in these literals. Separators inside one element do not split
    // it but become underscores: "a/b" under "ok" gives ok\a_b, and "x\.." ends as "x_", with the
    // dots gone. An element that starts with a separator or climbs upwards is refused instead.
    // Paths that differ only in case count as the same file, while "a" beside "a\b" is accepted.
    const std::vector<Case> cases = {
        {"..", {}, false},
        {".", {}, false},
        {"/etc/passwd", {}, false},
        {"\\x", {}, false},
        {"   ", {}, false},
        {"C:x", {}, false},
        {"x\\..", {}, true, u"x_"}, // made safe: one name, no separator
        {"a/b:c.txt", {}, true, u"a_b_c.txt"},
        {"ok", {{"..", "x"}}, false},
        {"ok", {{"x", ".."}}, false},
        {"ok", {{"x", "."}}, false},
        {"ok", {{"x", ""}}, false},
        {"ok", {{"..\\x"}}, false},
        {"ok", {{"../x"}}, false},
        {"ok", {{}}, false}, // an empty path names the folder itself
        {"ok", {{"a/b"}}, true, u"ok\\a_b"},
        {"ok", {{"a"}, {"A"}}, false}, // the same file twice
        {"ok", {{"a"}, {"a", "b"}}, true, u"ok\\a"},
        {"..", {{"x"}}, false},
        {"a\\b", {{"x"}}, true, u"a_b\\x"},
        {"ok", {{"report.vd"}}, true, u"ok\\report.vdx"},
    };
    for (const Case& c : cases) {
        // Starts with a bare root without "info"; one of the two builders replaces it before use.
        Torrent t;
        if (c.paths.empty()) {
            t = Torrent::Single(c.name, 100);
        } else {
            Torrent::Files files;
            for (const auto& path : c.paths)
                files.push_back({path, 100});
            t = Torrent::Multi(c.name, files);
        }
        CBTInfo metainfo;
        EXPECT_EQ(t.Parse(metainfo), c.accepted ? TRUE : FALSE) << c.name;
        // A refused torrent may have no files, so the first one is looked at only after an
        // accepted parse.
        if (c.accepted) {
            EXPECT_EQ(metainfo.m_pFiles[0].m_sPath, c.firstPath.c_str()) << c.name;
        }
    }
}

} // namespace

namespace {

TEST(BTInfo, CodePageFromTheTorrent) {
    struct Case {
        std::string encoding;
        // 0 is expected where the name yields no usable number, as for "Windows-x" or "CP". The
        // parse then replaces the default of 1252 with 0 rather than keeping it.
        UINT codePage;
    };
    const std::vector<Case> cases = {
        {"UTF-8", 65001},
        {"utf8", 65001},
        {"ANSI", 0},
        {"BIG5", 950},
        {"Korean", 949},
        {"UHC", 949},
        {"Chinese", 936},
        {"GBK", 936},
        {"gb2312", 936},
        {"Japanese", 932},
        {"Shift-JIS", 932},
        {"cp1251", 1251},
        {"Windows-1250", 1250},
        {"Windows-0", 0},
        {"Windows-x", 0},
        {"CP", 0},
        {"xy", 0},
        {"latin", 0},
    };
    for (const Case& c : cases) {
        Torrent t = Torrent::Single("f", 100);
        SetText(t.root->Add("encoding"), c.encoding);
        // Has to come before the metainfo, which takes its code page from these settings when it
        // is constructed.
        TorrentTextSettings settings(1252, 1);
        CBTInfo metainfo;
        EXPECT_EQ(metainfo.m_nCodePage, 1252u); // until the parse
        ASSERT_TRUE(t.Parse(metainfo)) << c.encoding;
        EXPECT_EQ(metainfo.m_nCodePage, c.codePage) << c.encoding;
    }
    Torrent t = Torrent::Single("f", 100);
    t.root->Add("codepage")->SetInt(936);
    SetText(t.root->Add("encoding"), "UTF-8");
    CBTInfo metainfo;
    ASSERT_TRUE(t.Parse(metainfo));
    EXPECT_EQ(metainfo.m_nCodePage, 936u); // the number wins
}

TEST(BTInfo, NamesAndTextsThroughCodePages) {
    // A GBK torrent that says so, and a UTF-8 one that does not.
    Torrent gbk = Torrent::Multi("\xD6\xD0\xCE\xC4", {{{"\xCE\xC4.txt"}, 100}});
    // Applies to the names: D6 D0 CE C4 is 中文 in GBK. The comment below holds bytes of the same
    // code page and yet comes out as two Latin letters.
    SetText(gbk.root->Add("encoding"), "GBK");
    SetText(gbk.root->Add("comment"), "\xD6\xD0");
    CBTInfo metainfo;
    ASSERT_TRUE(gbk.Parse(metainfo));
    EXPECT_EQ(metainfo.m_sName, u"中文");
    EXPECT_EQ(metainfo.m_pFiles[0].m_sPath, u"中文\\文.txt");
    EXPECT_EQ(metainfo.m_sComment, u"\u00D6\u00D0"); // read as the device reads it: good text, kept

    // C3 A9 is é in UTF-8, and no key says so. The escapes end here because a full stop follows; a
    // hex digit in that place would be read as part of the last one.
    Torrent utf8 = Torrent::Single("caf\xC3\xA9.txt", 100);
    SetText(utf8.root->Add("comment"), "old");
    // The value under the suffixed key replaces the plain comment.
    SetText(utf8.root->Add("comment.utf-8"), "new");
    ASSERT_TRUE(utf8.Parse(metainfo));
    EXPECT_EQ(metainfo.m_sName, u"café.txt");
    EXPECT_EQ(metainfo.m_sComment, u"new");
    EXPECT_TRUE(metainfo.m_bTextChanged);
}

TEST(BTInfo, Trackers) {
    // A null announce leaves the key in place with an integer value. With no tiers the
    // "announce-list" key is not added, and the null list is never touched because the loop has
    // nothing to visit.
    auto withTrackers = [](const std::vector<std::vector<std::string>>& tiers, const char* announce) {
        Torrent t = Torrent::Single("f", 100);
        t.root->GetNode("announce")->Clear();
        if (announce)
            SetText(t.root->GetNode("announce"), announce);
        else
            t.root->GetNode("announce")->SetInt(0); // not a text: no announce
        CBENode* list = tiers.empty() ? nullptr : t.root->Add("announce-list");
        for (const auto& tier : tiers) {
            CBENode* urls = list->Add();
            for (const std::string& url : tier)
                SetText(urls->Add(), url);
        }
        return t;
    };
    CBTInfo metainfo;
    ASSERT_TRUE(
        withTrackers({{"http://a/announce"}, {"udp://b:80", "http://c/announce"}}, nullptr).Parse(metainfo));
    EXPECT_EQ(metainfo.m_sTrackerURL, u"http://c/announce"); // the last HTTP URL of the last tier
    // Three URLs were listed but two are kept: the udp one is dropped, and its neighbour keeps
    // tier 1.
    ASSERT_EQ(metainfo.m_pTrackers.size(), 2u);
    EXPECT_EQ(metainfo.m_pTrackers[0].m_sURL, u"http://a/announce");
    EXPECT_EQ(metainfo.m_pTrackers[0].m_nTier, 0u);
    EXPECT_EQ(metainfo.m_pTrackers[1].m_nTier, 1u);

    ASSERT_TRUE(withTrackers({{"http://a/announce"}}, "udp://main:6969").Parse(metainfo));
    EXPECT_EQ(metainfo.m_sTrackerURL, u"http://a/announce"); // the list's HTTP tracker stays
    ASSERT_TRUE(withTrackers({}, "udp://main:6969").Parse(metainfo));
    EXPECT_EQ(metainfo.m_sTrackerURL, u"");
    // An HTTP or HTTPS announce takes precedence over the list, whereas the udp one above did not.
    ASSERT_TRUE(withTrackers({{"http://a/announce"}}, "https://main/announce").Parse(metainfo));
    EXPECT_EQ(metainfo.m_sTrackerURL, u"https://main/announce");

    // Shuffling keeps each tier's set of URLs; over many parses every order shows.
    const std::vector<std::string> tier = {"http://1/a", "http://2/a", "http://3/a"};
    std::set<std::u16string> orders;
    // Three URLs have 3! = 6 orders. If they are equally likely, the chance that 200 parses miss
    // one is below one in 10^14, so this does not fail at random.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(withTrackers({tier, {"http://4/a"}}, nullptr).Parse(metainfo));
        ASSERT_EQ(metainfo.m_pTrackers.size(), 4u);
        std::u16string order;
        std::set<std::u16string> urls;
        // The first tier fills places 0 to 2 whatever its order, and the URL of the second tier
        // stays at place 3: shuffling does not cross tiers.
        for (size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(metainfo.m_pTrackers[j].m_nTier, 0u);
            urls.insert(metainfo.m_pTrackers[j].m_sURL.str());
            order += metainfo.m_pTrackers[j].m_sURL.str();
        }
        // Three different URLs in three places: none was lost or doubled.
        EXPECT_EQ(urls.size(), 3u);
        EXPECT_EQ(metainfo.m_pTrackers[3].m_sURL, u"http://4/a");
        orders.insert(order);
    }
    EXPECT_EQ(orders.size(), 6u);
}

TEST(BTInfo, InfoHashIsThatOfTheBytesAsTheyStand) {
    // Keys out of order and an integer with a leading zero: a re-encoding
    // would change the bytes, and with them the hash.
    const std::string info =
        "d4:name1:x12:piece lengthi016384e6:lengthi100e6:pieces20:" + std::string(20, 'h') + "e";
    const std::string file = "d8:announce9:http://t/4:info" + info + "e";
    CSHA1 sha;
    // The hash covers the value from its "d" to its closing "e", without the key "4:info" before
    // it.
    sha.Add(info.data(), static_cast<DWORD>(info.size()));
    BYTE expected[20];
    sha.Finish(expected);

    CBTInfo metainfo;
    ASSERT_TRUE(metainfo.ParseBuffer(BufferOf(file)));
    EXPECT_EQ(HashToHex(metainfo.m_pInfoHash), HashToHex(expected));

    // A tree that was never bytes is hashed in its encoding.
    const std::unique_ptr<CBENode> root = CBENode::Decode(BufferOf(file));
    CBTInfo fromTree;
    // Only the tree is passed in, without the bytes it was decoded from, so they cannot be hashed.
    // The unique_ptr still owns the tree.
    ASSERT_TRUE(fromTree.ParseTree(root.get()));
    BYTE reencoded[20];
    root->GetNode("info")->GetSHA1(reencoded);
    EXPECT_EQ(HashToHex(fromTree.m_pInfoHash), HashToHex(reencoded));
    // Makes sure the two hashes really differ; if the encoding gave back the same bytes, the
    // checks above could not tell the two ways apart.
    EXPECT_NE(HashToHex(fromTree.m_pInfoHash), HashToHex(expected));
}

TEST(BTInfo, PieceHashes) {
    std::string data(40000, 'd');
    // The i / 1000 term keeps the pieces different. i * 7 alone repeats every 256 bytes, and 16384
    // is a multiple of 256, so the first two pieces would be identical and the check against a
    // wrong piece would fail.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 1000);
    Torrent t = Torrent::Single("f", 40000);
    std::string hashes;
    for (size_t offset = 0; offset < data.size(); offset += 16384) {
        CSHA1 sha;
        // The last piece is short: 40000 - 32768 = 7232 bytes.
        sha.Add(data.data() + offset, static_cast<DWORD>(std::min<size_t>(16384, data.size() - offset)));
        BYTE digest[20];
        sha.Finish(digest);
        hashes.append(reinterpret_cast<const char*>(digest), 20);
    }
    // Must happen before the parse, which encodes the tree as it stands at that moment.
    SetText(t.info()->GetNode("pieces"), hashes);
    CBTInfo metainfo;
    ASSERT_TRUE(t.Parse(metainfo));

    for (DWORD piece = 0; piece < 3; ++piece) {
        // Starts a new digest; without it the data of this piece would be added to that of the
        // last one.
        metainfo.StartPieceHash();
        const size_t offset = piece * 16384;
        const size_t length = std::min<size_t>(16384, data.size() - offset);
        metainfo.AddPieceData(data.data() + offset, static_cast<DWORD>(length / 2));
        // Adding nothing between the two halves must leave the digest unchanged.
        metainfo.AddPieceData(data.data(), 0);
        metainfo.AddPieceData(data.data() + offset + length / 2, static_cast<DWORD>(length - length / 2));
        EXPECT_TRUE(metainfo.CheckPieceHash(piece)) << piece;
        EXPECT_TRUE(metainfo.CheckPieceHash(piece)) << "finishing again gives the same digest";
        EXPECT_FALSE(metainfo.CheckPieceHash((piece + 1) % 3)) << piece;
    }
    // The valid indexes are 0 to 2. Index 3 has no stored hash and must give false.
    EXPECT_FALSE(metainfo.CheckPieceHash(3)); // past the pieces
}

TEST(BTInfo, FilesOnTheDevice) {
    testsupport::TempDevice device;
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before anything loads them.
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(device.root() / name, std::ios::binary) << bytes;
    };
    const std::string torrent = Torrent::Single("My: Torrent", 40000).Bytes();
    write("good.torrent", torrent);
    write("empty.torrent", "");
    // Both padded files begin with a good torrent, so size alone decides: this one is a single
    // byte over the limit, the next exactly at it.
    write("huge.torrent", torrent + std::string(CBTInfo::kMaxFileBytes + 1 - torrent.size(), 'x'));
    write("limit.torrent", torrent + std::string(CBTInfo::kMaxFileBytes - torrent.size(), 'x'));

    CBTInfo metainfo;
    EXPECT_FALSE(metainfo.LoadFile(u"\\missing.torrent"));
    EXPECT_FALSE(metainfo.LoadFile(u"\\empty.torrent"));
    EXPECT_FALSE(metainfo.LoadFile(u"\\huge.torrent"));
    EXPECT_TRUE(metainfo.LoadFile(u"\\limit.torrent")); // bytes after the root are ignored
    ASSERT_TRUE(metainfo.LoadFile(u"\\good.torrent"));
    // The loaded bytes are kept as they were read, and SaveCopy needs them.
    EXPECT_EQ(metainfo.m_pSource.m_nLength, torrent.size());

    std::filesystem::create_directory(device.root() / "Torrents");
    ASSERT_TRUE(metainfo.SaveCopy(u"\\Torrents"));
    // The file is named after the torrent, with the colon turned into an underscore and the
    // extension added.
    std::ifstream saved(device.root() / "Torrents" / "My_ Torrent.torrent", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), torrent);
    // A missing folder is not created; the save fails. That is why the test makes "Torrents"
    // itself.
    EXPECT_FALSE(metainfo.SaveCopy(u"\\No such folder"));

    // A copy has no raw bytes, so only the loaded metainfo can save one.
    CBTInfo copy;
    copy.Copy(metainfo);
    EXPECT_TRUE(copy.m_bValid);
    EXPECT_EQ(HashToHex(copy.m_pInfoHash), HashToHex(metainfo.m_pInfoHash));
    EXPECT_EQ(copy.m_pFiles.size(), 1u);
    EXPECT_EQ(copy.m_sTrackerURL, metainfo.m_sTrackerURL);
    EXPECT_EQ(copy.m_pSource.m_nLength, 0u);
    EXPECT_FALSE(copy.SaveCopy(u"\\Torrents"));
    CBTInfo invalid;
    EXPECT_FALSE(invalid.SaveCopy(u"\\Torrents"));
}

} // namespace

namespace {

// The archive is closed before the file, because closing it writes out what it still buffers.
// Serialize works in both directions, and the mode of the archive picks which.
void Store(CBTInfo& metainfo, LPCTSTR path) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    metainfo.Serialize(ar);
    ar.Close();
    file.Close();
}

// Needs no closing calls: the archive is destroyed before the file, also when Serialize throws.
// The exception goes on to the caller, which the tests of damaged files rely on.
void Load(CBTInfo& metainfo, LPCTSTR path) {
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    metainfo.Serialize(ar);
}

class BTInfoState : public ::testing::Test {
protected:
    void SetUp() override {
        // The sizes add up to 38192 bytes, which makes 3 pieces; "sub\b.txt" covers bytes 8192 to
        // 38191.
        Torrent t = Torrent::Multi("album", {{{"a.txt"}, 8192}, {{"sub", "b.txt"}, 30000}, {{"empty"}, 0}});
        CBENode* list = t.root->Add("announce-list")->Add();
        SetText(list->Add(), "http://a.example/announce");
        SetText(t.root->Add("comment"), "a comment");
        SetText(t.root->Add("created by"), "maker");
        t.root->Add("creation date")->SetInt(1234567);
        // Child 1 is "sub\b.txt", so one file has a hash and the others have none.
        SetText(t.info()->GetNode("files")->GetChild(1)->Add("sha1"), std::string(20, 's'));
        ASSERT_TRUE(t.Parse(m_metainfo));
        // These flags do not come from the torrent, so they are set after the parse. Using a
        // different file for each would reveal the two being swapped.
        m_metainfo.m_pFiles[1].m_bExpanded = 1;
        m_metainfo.m_pFiles[2].m_bSelected = 1;
    }

    testsupport::TempDevice m_device;
    CBTInfo m_metainfo;
};

TEST_F(BTInfoState, KeepsEverySavedField) {
    Store(m_metainfo, u"\\state.dat");
    CBTInfo loaded;
    Load(loaded, u"\\state.dat");
    EXPECT_TRUE(loaded.m_bValid);
    EXPECT_EQ(HashToHex(loaded.m_pInfoHash), HashToHex(m_metainfo.m_pInfoHash));
    EXPECT_EQ(loaded.m_nTotalSize, m_metainfo.m_nTotalSize);
    EXPECT_EQ(loaded.m_nPieceSize, m_metainfo.m_nPieceSize);
    EXPECT_EQ(loaded.m_nPieceCount, m_metainfo.m_nPieceCount);
    EXPECT_EQ(loaded.m_pPieceHashes, m_metainfo.m_pPieceHashes);
    EXPECT_EQ(loaded.m_sName, m_metainfo.m_sName);
    EXPECT_EQ(loaded.m_nCodePage, m_metainfo.m_nCodePage);
    EXPECT_EQ(loaded.m_sTrackerURL, u"http://a.example/announce");
    EXPECT_EQ(loaded.m_sComment, u"a comment");
    EXPECT_EQ(loaded.m_tCreationDate, 1234567u);
    EXPECT_EQ(loaded.m_sCreatedBy, u"maker");
    ASSERT_EQ(loaded.m_pFiles.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const CTorrentFileEntry &a = loaded.m_pFiles[i], &b = m_metainfo.m_pFiles[i];
        EXPECT_EQ(a.m_sPath, b.m_sPath);
        EXPECT_EQ(a.m_nSize, b.m_nSize);
        EXPECT_EQ(a.m_bSHA1, b.m_bSHA1);
        // Compared as strings of exactly 20 bytes, since comparing the arrays directly would
        // compare addresses.
        EXPECT_EQ(std::string(a.m_pSHA1, a.m_pSHA1 + 20), std::string(b.m_pSHA1, b.m_pSHA1 + 20));
        EXPECT_EQ(a.m_nFirstPiece, b.m_nFirstPiece);
        EXPECT_EQ(a.m_nPieceSpan, b.m_nPieceSpan);
        EXPECT_EQ(a.m_bExpanded, b.m_bExpanded);
        EXPECT_EQ(a.m_bSelected, b.m_bSelected);
    }
    EXPECT_TRUE(loaded.m_pTrackers.empty()); // not saved

    CBTInfo invalid, loadedInvalid;
    Store(invalid, u"\\invalid.dat");
    Load(loadedInvalid, u"\\invalid.dat");
    EXPECT_FALSE(loadedInvalid.m_bValid);
    // An invalid metainfo is stored too, but in 8 bytes, with none of the other fields following.
    EXPECT_EQ(std::filesystem::file_size(m_device.root() / "invalid.dat"), 8u);
}

TEST_F(BTInfoState, RecomputesStoredPiecePlaces) {
    m_metainfo.m_pFiles[1].m_nFirstPiece = 999;
    m_metainfo.m_pFiles[1].m_nPieceSpan = 999;
    Store(m_metainfo, u"\\state.dat");
    CBTInfo loaded;
    Load(loaded, u"\\state.dat");
    // The stored 999 is ignored. The file starts at 8192, in piece 0, and its last byte, 38191,
    // lies in piece 2, which makes a span of 3.
    EXPECT_EQ(loaded.m_pFiles[1].m_nFirstPiece, 0u);
    EXPECT_EQ(loaded.m_pFiles[1].m_nPieceSpan, 3u);
}

TEST_F(BTInfoState, RefusesTamperedStateFiles) {
    struct Case {
        const char* what;
        std::function<void(CBTInfo&)> change;
    };
    // Several changes stay consistent in part, so that one particular check has to catch them. A
    // piece count of 1 comes with a matching 20 bytes of hashes but does not fit 38192 bytes. A
    // total of 38193 still needs 3 pieces, so only adding up the file sizes shows it is wrong.
    const std::vector<Case> cases = {
        {"a huge piece count", [](CBTInfo& m) { m.m_nPieceCount = 0xFFFFFFFF; }},
        {"a piece count off the sizes", [](CBTInfo& m) { m.m_nPieceCount = 1, m.m_pPieceHashes.resize(20); }},
        {"a piece size of 0", [](CBTInfo& m) { m.m_nPieceSize = 0; }},
        {"no files", [](CBTInfo& m) { m.m_pFiles.clear(); }},
        {"sizes that do not add up", [](CBTInfo& m) { m.m_nTotalSize += 1; }},
        {"a path out of the folder", [](CBTInfo& m) { m.m_pFiles[0].m_sPath = u"album\\..\\..\\evil"; }},
        {"an absolute path", [](CBTInfo& m) { m.m_pFiles[0].m_sPath = u"\\Windows\\x"; }},
        {"two files in one place", [](CBTInfo& m) { m.m_pFiles[1].m_sPath = m.m_pFiles[0].m_sPath; }},
    };
    for (const Case& c : cases) {
        // Changes a copy, so that the fixture's metainfo stays intact for the next case and for
        // the cuts below.
        CBTInfo tampered;
        tampered.Copy(m_metainfo);
        c.change(tampered);
        Store(tampered, u"\\state.dat");
        CBTInfo loaded;
        EXPECT_THROW(Load(loaded, u"\\state.dat"), CArchiveException) << c.what;
        // After the exception the object must not pass for a loaded one, even if some fields were
        // already read.
        EXPECT_FALSE(loaded.m_bValid) << c.what;
    }

    // Cut short anywhere: the archive runs out.
    Store(m_metainfo, u"\\state.dat");
    const std::uintmax_t size = std::filesystem::file_size(m_device.root() / "state.dat");
    // The cuts go from long to short because they shorten the same file one after the other;
    // resizing to a greater length would fill it with zeros instead.
    for (std::uintmax_t cut : {size - 1, size / 2, std::uintmax_t(30)}) {
        std::filesystem::resize_file(m_device.root() / "state.dat", cut);
        CBTInfo loaded;
        EXPECT_THROW(Load(loaded, u"\\state.dat"), CArchiveException) << cut;
    }
}

} // namespace

namespace {

TEST(BTInfo, ATooShortEncodingIsLogged) {
    testsupport::TempDevice device;
    // The options are global, so their values are kept and put back after the loop.
    const auto saved = std::make_tuple(Options.General.bGenerateLog, Options.General.bShowTimeStamp);
    Options.General.bGenerateLog = TRUE;
    // Without time stamps the log text can be compared as a whole.
    Options.General.bShowTimeStamp = FALSE;
    // The first name is long enough and must log nothing; the second must add the one line
    // expected at the end.
    for (const char* encoding : {"UTF-8", "xy"}) {
        Torrent t = Torrent::Single("f", 100);
        SetText(t.root->Add("encoding"), encoding);
        CBTInfo metainfo;
        // Must not be an ASSERT: leaving the test here would skip restoring the options.
        EXPECT_TRUE(t.Parse(metainfo)) << encoding; // tolerated
    }
    std::tie(Options.General.bGenerateLog, Options.General.bShowTimeStamp) = saved;

    EXPECT_EQ(testsupport::LogText(), u"Torrent 'encoding' node too short\r\n");
}

} // namespace
