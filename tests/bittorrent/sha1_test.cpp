/*
 * Checks SHA-1 digests against published vectors, Python's hashlib and differently split input,
 * then the text forms of a hash. The parameterised tests pick an engine through static calls on
 * CSHA1, so Digest hashes with whichever engine the fixture selected, and the fixture must put the
 * earlier one back. The block test calls both compression functions directly and bypasses that
 * selection. The text tests work on plain 20-byte arrays and need no engine.
 */
#include "bittorrent/SHA1.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/core/utf8.h"
#include "tests/support/run_tool.h"

namespace {

// Hashes in a single Add, which makes it the reference for the split test. The result is
// upper-case hex, so expected texts must be upper case too, and the length has to fit a DWORD.
std::string Digest(const void* data, size_t length) {
    CSHA1 sha;
    sha.Add(data, static_cast<DWORD>(length));
    BYTE digest[20];
    sha.Finish(digest);
    return platform::ToUtf8(HashToHex(digest));
}

std::string Digest(const std::string& text) { return Digest(text.data(), text.size()); }

// The bytes the table below hashes: a pattern Python can make the same way.
std::vector<BYTE> Pattern(size_t length) {
    std::vector<BYTE> bytes(length);
    // Must match the expression in the Python script below. The values run 3, 10, 17 and so on;
    // index 36 gives 255 and index 37 wraps to 6. Neighbouring 64-byte blocks differ, so mixing
    // them up would change the digest.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<BYTE>((i * 7 + 3) % 256);
    return bytes;
}

// Runs every test once per engine the processor offers.
class Sha1Engines : public ::testing::TestWithParam<CSHA1::Engine> {
protected:
    void SetUp() override {
        // Saved before the selection, because gtest runs TearDown even after a skip and would
        // otherwise restore the default Portable.
        m_previous = CSHA1::CurrentEngine();
        if (!CSHA1::SelectEngine(GetParam()))
            GTEST_SKIP() << "the processor has no SHA extensions";
    }
    void TearDown() override { CSHA1::SelectEngine(m_previous); }

private:
    CSHA1::Engine m_previous = CSHA1::Engine::Portable;
};

TEST_P(Sha1Engines, GivesTheStandardsVectors) {
    // "abc" fits one block. The 56-character text needs a second for its padding, and the million
    // letters fill 15625 blocks exactly, leaving the padding a block of its own.
    EXPECT_EQ(Digest(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(Digest("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
    EXPECT_EQ(Digest(std::string(1000000, 'a')), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
}

TEST_P(Sha1Engines, AgreesWithPythonAcrossThePaddingBoundaries) {
    // Padding takes at least 9 bytes: a marker and a 64-bit length. So 55 bytes still fit one
    // block while 56 need two, and 119 fit two while 120 need three. The other lengths lie around
    // whole blocks or cover longer runs.
    const std::vector<size_t> lengths = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 1000, 65537};
    std::ostringstream script;
    script << "import hashlib\n"
           << "for n in [";
    // The list ends in a comma, which Python accepts. The script prints a line per length, in this
    // order, and the loop below reads them back the same way.
    for (size_t n : lengths)
        script << n << ",";
    script << "]: print(hashlib.sha1(bytes((i * 7 + 3) % 256 for i in range(n))).hexdigest().upper())\n";
    const testsupport::ToolResult python =
        testsupport::RunTool("python3 -c " + testsupport::ShellQuote(script.str()));
    ASSERT_EQ(python.exitCode, 0);

    std::istringstream expected(python.output);
    for (size_t n : lengths) {
        std::string line;
        // Stops if Python printed fewer lines than there are lengths.
        ASSERT_TRUE(std::getline(expected, line));
        const std::vector<BYTE> bytes = Pattern(n);
        EXPECT_EQ(Digest(bytes.data(), n), line) << n << " bytes";
    }
}

TEST_P(Sha1Engines, AnySplitOverAddGivesTheSameDigest) {
    const std::vector<BYTE> bytes = Pattern(300);
    const std::string whole = Digest(bytes.data(), bytes.size());
    // Cuts 300 bytes into three parts, at each possible first cut. The middle lengths cover an
    // empty part, filling up a partial block (1 + 63) and crossing two block boundaries (130).
    for (size_t first = 0; first <= bytes.size(); ++first) {
        for (size_t second : {size_t(0), size_t(1), size_t(63), size_t(64), size_t(130)}) {
            // Clamped to the end: a first part of 290 with a second of 64 gives 290, 10 and 0
            // bytes, so an empty last Add is covered too.
            const size_t mid = std::min(bytes.size(), first + second);
            CSHA1 sha;
            sha.Add(bytes.data(), static_cast<DWORD>(first));
            sha.Add(bytes.data() + first, static_cast<DWORD>(mid - first));
            sha.Add(bytes.data() + mid, static_cast<DWORD>(bytes.size() - mid));
            BYTE digest[20];
            sha.Finish(digest);
            ASSERT_EQ(platform::ToUtf8(HashToHex(digest)), whole) << first << "+" << second;
        }
    }
}

TEST_P(Sha1Engines, FinishTwiceAndResetReuse) {
    CSHA1 sha;
    sha.Add("abc", 3);
    BYTE first[20], second[20];
    sha.Finish(first);
    // Finish must leave the object able to give the same digest again.
    sha.Finish(second);
    EXPECT_EQ(HashToHex(first), HashToHex(second));
    sha.Reset();
    // Nothing is added after Reset, so the digest must be that of empty input, with no trace of
    // "abc".
    sha.Finish(first);
    EXPECT_EQ(platform::ToUtf8(HashToHex(first)), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

INSTANTIATE_TEST_SUITE_P(, Sha1Engines, ::testing::Values(CSHA1::Engine::Portable, CSHA1::Engine::Extensions),
                         [](const auto& info) {
                             // The name becomes the test's suffix and must be unique, so a third
                             // engine would need a name of its own here.
                             return info.param == CSHA1::Engine::Portable ? "Portable" : "Extensions";
                         });

TEST(Sha1, TheEnginesAgreeOnManyBlocks) {
    // CompressExtensions is called directly below, without SelectEngine to refuse it, so the
    // processor has to be asked first.
    if (!CSHA1::HasExtensions())
        GTEST_SKIP() << "the processor has no SHA extensions";
    const std::vector<BYTE> bytes = Pattern(64 * 97);
    for (size_t blocks : {size_t(1), size_t(2), size_t(97)}) {
        // Any starting state will do, as long as both are equal: the raw states are compared, not
        // finished digests.
        std::uint32_t portable[5] = {1, 2, 3, 4, 5};
        std::uint32_t extensions[5] = {1, 2, 3, 4, 5};
        sha1::CompressPortable(portable, bytes.data(), blocks);
        sha1::CompressExtensions(extensions, bytes.data(), blocks);
        EXPECT_EQ(std::vector<std::uint32_t>(portable, portable + 5),
                  std::vector<std::uint32_t>(extensions, extensions + 5))
            << blocks << " blocks";
    }
}

TEST(HashText, HexAndBase32Forms) {
    // The bytes run from 1 to 19 * 13 + 1 = 248, so none wraps.
    BYTE hash[20];
    for (int i = 0; i < 20; ++i)
        hash[i] = static_cast<BYTE>(i * 13 + 1);
    // Expected texts from Python: hash.hex().upper() and base64.b32encode(hash).
    EXPECT_EQ(HashToHex(hash), u"010E1B2835424F5C697683909DAAB7C4D1DEEBF8");
    EXPECT_EQ(HashToHex(hash, TRUE), u"urn:sha1:010E1B2835424F5C697683909DAAB7C4D1DEEBF8");
    // 160 bits make 32 characters of 5 bits, with no '=' padding. The leading bytes 01 0E split
    // into 00000, 00100, 00111, which gives "AEH".
    EXPECT_EQ(HashToBase32(hash), u"AEHBWKBVIJHVY2LWQOIJ3KVXYTI5527Y");
    EXPECT_EQ(HashToBase32(hash, TRUE), u"urn:sha1:AEHBWKBVIJHVY2LWQOIJ3KVXYTI5527Y");
}

TEST(HashText, Base32RoundTripsAndRefusesBadText) {
    BYTE hash[20], back[20];
    // Starts at 1 because seed 0 would give the all-zero hash, which HashFromBase32 refuses.
    for (int seed = 1; seed < 50; ++seed) {
        for (int i = 0; i < 20; ++i)
            hash[i] = static_cast<BYTE>(seed * 31 + i * i * seed);
        CString text = HashToBase32(hash);
        ASSERT_TRUE(HashFromBase32(text, back));
        EXPECT_EQ(std::vector<BYTE>(hash, hash + 20), std::vector<BYTE>(back, back + 20));
        // Decoding must accept lower case and stop after 32 characters.
        text.MakeLower();
        ASSERT_TRUE(HashFromBase32(text + u"trailing text is ignored", back));
        EXPECT_EQ(std::vector<BYTE>(hash, hash + 20), std::vector<BYTE>(back, back + 20));
    }

    const std::vector<std::u16string> refused = {
        std::u16string(32, u'a'),            // the all-zero hash, in either case
        std::u16string(32, u'A'),            //
        u"AEHBWKBVIJHVY2LWQOIJ3KVXYTI5527",  // 31 characters
        u"0EHBWKBVIJHVY2LWQOIJ3KVXYTI5527Y", // '0', '1', '8', '9' and '=' are outside the alphabet
        u"AEHBWKBVIJHVY2LWQOIJ3KVXYTI55271",
        u"AEHBWKBVIJHVY2LWQOIJ8KVXYTI5527Y",
        u"AEHBWKBVIJHVY2LWQOIJ3KVXYTI5529Y",
        u"AEHBWKBVIJHVY2LWQOIJ3KVXYTI5527=",
    };
    BYTE untouched[20];
    for (const std::u16string& text : refused) {
        // The fill value shows that a refused text leaves the output alone, even when the bad
        // character comes last.
        std::fill(untouched, untouched + 20, BYTE(0x5A));
        EXPECT_FALSE(HashFromBase32(text.c_str(), untouched)) << platform::Utf16ToUtf8(text);
        EXPECT_EQ(std::vector<BYTE>(untouched, untouched + 20), std::vector<BYTE>(20, 0x5A));
    }
    EXPECT_FALSE(HashFromBase32(nullptr, untouched));
}

TEST(HashText, UrnForms) {
    const std::u16string sha = u"AEHBWKBVIJHVY2LWQOIJ3KVXYTI5527Y";
    // A bitprint is a SHA-1, a dot and a 39-character Tiger tree root. Cutting this to 38
    // characters below leaves the dot and 37 letters, too short to be accepted.
    const std::u16string tiger = u"." + std::u16string(39, u'Q');
    struct Case {
        std::u16string text;
        bool accepted;
    };
    // Prefixes match in either case, but one is required: the bare hash is refused, and so is a
    // bitprint without its second half.
    const std::vector<Case> cases = {
        {u"URN:SHA1:" + sha, true},
        {u"urn:sha1:" + sha.substr(0, 31), false},
        {u"sha1:" + sha, true},
        {u"Sha1:" + sha.substr(0, 31), false},
        {u"urn:bitprint:" + sha + tiger, true},
        {u"urn:bitprint:" + sha + tiger.substr(0, 38), false},
        {u"bitprint:" + sha + tiger, true},
        {u"bitprint:" + sha, false},
        {u"md5:" + sha, false},
        {sha, false},
    };
    BYTE expected[20], hash[20];
    ASSERT_TRUE(HashFromBase32(sha.c_str(), expected));
    for (const Case& c : cases) {
        // Cleared so that a hash left by an earlier accepted case can't pass for this one's
        // result.
        std::fill(hash, hash + 20, BYTE(0));
        EXPECT_EQ(HashFromUrn(c.text.c_str(), hash), c.accepted ? TRUE : FALSE)
            << platform::Utf16ToUtf8(c.text);
        if (c.accepted) {
            EXPECT_EQ(std::vector<BYTE>(hash, hash + 20), std::vector<BYTE>(expected, expected + 20));
        }
    }
}

TEST(HashText, NullHash) {
    BYTE hash[20] = {};
    EXPECT_TRUE(IsNullHash(hash));
    // Setting the last byte shows that the check reaches all 20.
    hash[19] = 1;
    EXPECT_FALSE(IsNullHash(hash));
}

} // namespace
