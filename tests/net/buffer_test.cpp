#include "net/Buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/run_tool.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Contents(const CBuffer& buffer) { return Bytes(buffer.m_pBuffer, buffer.m_pBuffer + buffer.m_nLength); }

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

void Fill(CBuffer& buffer, const Bytes& bytes) {
    buffer.Clear();
    ASSERT_TRUE(buffer.Add(bytes.data(), bytes.size()));
}

// Compresses with zlib: windowBits 15 is the zlib format, -15 raw deflate.
Bytes Deflate(const Bytes& input, int windowBits) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&zs, input.size()));
    zs.next_in = const_cast<Bytef*>(input.data());
    zs.avail_in = static_cast<uInt>(input.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Text that compresses well, like a bencoded peer list.
Bytes Text(size_t length) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<BYTE>("d2:ip9:127.0.0.14:porti6881ee"[i % 29]);
    return bytes;
}

struct GzipFields {
    std::string extra = {}, name = {}, comment = {};
    bool extraField = false, nameField = false, commentField = false, headerCrc = false;
};

// A gzip member built by hand around raw deflate data, with a trailer whose
// CRC is right unless told otherwise.
Bytes GzipMember(const Bytes& payload, const GzipFields& f, bool rightCrc = true) {
    BYTE flags = (f.headerCrc ? 0x02 : 0) | (f.extraField ? 0x04 : 0) | (f.nameField ? 0x08 : 0) |
                 (f.commentField ? 0x10 : 0);
    Bytes member = {0x1F, 0x8B, 0x08, flags, 0, 0, 0, 0, 0, 3};
    if (f.extraField) {
        member.push_back(static_cast<BYTE>(f.extra.size()));
        member.push_back(static_cast<BYTE>(f.extra.size() >> 8));
        member.insert(member.end(), f.extra.begin(), f.extra.end());
    }
    if (f.nameField) {
        member.insert(member.end(), f.name.begin(), f.name.end());
        member.push_back(0);
    }
    if (f.commentField) {
        member.insert(member.end(), f.comment.begin(), f.comment.end());
        member.push_back(0);
    }
    if (f.headerCrc) {
        const uLong crc = crc32(0, member.data(), static_cast<uInt>(member.size()));
        member.push_back(static_cast<BYTE>(crc));
        member.push_back(static_cast<BYTE>(crc >> 8));
    }
    const Bytes body = Deflate(payload, -15);
    member.insert(member.end(), body.begin(), body.end());
    uLong crc = crc32(0, payload.data(), static_cast<uInt>(payload.size()));
    if (!rightCrc)
        crc ^= 1;
    const uLong size = payload.size();
    for (int i = 0; i < 4; ++i)
        member.push_back(static_cast<BYTE>(crc >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        member.push_back(static_cast<BYTE>(size >> (8 * i)));
    return member;
}

TEST(Buffer, GrowsInKibiStepsAndGivesLargeBlocksBack) {
    CBuffer buffer;
    EXPECT_EQ(buffer.m_pBuffer, nullptr);
    const BYTE byte = 'x';
    ASSERT_TRUE(buffer.Add(&byte, 1));
    EXPECT_EQ(buffer.m_nBuffer, 1024u);
    const Bytes kibi(1024, 'y');
    ASSERT_TRUE(buffer.Add(kibi.data(), kibi.size()));
    EXPECT_EQ(buffer.m_nBuffer, 2048u);
    EXPECT_EQ(buffer.m_nLength, 1025u);
    EXPECT_EQ(buffer.m_pBuffer[0], 'x');
    EXPECT_EQ(buffer.m_pBuffer[1024], 'y');

    // A block over 512 KiB that an append leaves under 256 KiB shrinks.
    buffer.Clear();
    ASSERT_TRUE(buffer.EnsureBuffer(1 << 20));
    EXPECT_EQ(buffer.m_nBuffer, 1u << 20);
    ASSERT_TRUE(buffer.Add("0123456789", 10));
    EXPECT_EQ(buffer.m_nBuffer, 262144u);
    EXPECT_EQ(Contents(buffer), BytesOf("0123456789"));
}

TEST(Buffer, EnsureBufferRoundsUpAndNeverShrinks) {
    CBuffer buffer;
    ASSERT_TRUE(buffer.Add("abc", 3));
    ASSERT_TRUE(buffer.EnsureBuffer(1021));
    EXPECT_EQ(buffer.m_nBuffer, 1024u);
    ASSERT_TRUE(buffer.EnsureBuffer(1022));
    EXPECT_EQ(buffer.m_nBuffer, 2048u);
    ASSERT_TRUE(buffer.EnsureBuffer(1));
    EXPECT_EQ(buffer.m_nBuffer, 2048u);
    EXPECT_EQ(buffer.m_nLength, 3u);
    EXPECT_EQ(Contents(buffer), BytesOf("abc"));
}

TEST(Buffer, GrowthPastTheLimitFailsAndChangesNothing) {
    CBuffer buffer;
    ASSERT_TRUE(buffer.Add("abc", 3));
    const DWORD capacity = buffer.m_nBuffer;
    for (size_t n : {size_t(CBuffer::kMaxCapacity), size_t(CBuffer::kMaxCapacity) - 2, size_t(0xFFFFFFFF),
                     size_t(0xFFFFFFFFFFFFFFFFull)}) {
        EXPECT_FALSE(buffer.EnsureBuffer(n)) << n;
        EXPECT_FALSE(buffer.Add("x", n)) << n; // never read: the length is refused first
        EXPECT_EQ(buffer.m_nLength, 3u);
        EXPECT_EQ(buffer.m_nBuffer, capacity);
    }
    EXPECT_EQ(Contents(buffer), BytesOf("abc"));
}

TEST(Buffer, RemoveDropsFromTheFront) {
    struct Case {
        size_t n;
        std::string left;
    };
    for (const Case& c :
         {Case{0, "abcdef"}, Case{7, "abcdef"}, Case{1, "bcdef"}, Case{5, "f"}, Case{6, ""}}) {
        CBuffer buffer;
        ASSERT_TRUE(buffer.Add("abcdef", 6));
        buffer.Remove(c.n);
        EXPECT_EQ(Contents(buffer), BytesOf(c.left)) << c.n;
    }
}

TEST(Buffer, ReadLineTakesWholeLinesOnly) {
    struct Case {
        Bytes input;
        BOOL peek;
        BOOL found;
        std::u16string line;
        Bytes left;
    };
    const std::vector<Case> cases = {
        {BytesOf("abc"), FALSE, FALSE, u"", BytesOf("abc")},
        {{}, FALSE, FALSE, u"", {}},
        {BytesOf("ab\rcd\nxy"), FALSE, TRUE, u"ab", BytesOf("xy")},
        {BytesOf("ab\rcd\nxy"), TRUE, TRUE, u"ab", BytesOf("ab\rcd\nxy")},
        {BytesOf("a\rb\r\n"), FALSE, TRUE, u"a\rb", {}},
        {BytesOf("\nrest"), FALSE, TRUE, u"", BytesOf("rest")},
        {BytesOf("GET /announce HTTP/1.1\r\nHost: x\r\n"), FALSE, TRUE, u"GET /announce HTTP/1.1",
         BytesOf("Host: x\r\n")},
        {Bytes{'c', 0xE9, '\n'}, FALSE, TRUE, u"c\u00E9", {}}, // the ANSI code page, 1252
    };
    for (const Case& c : cases) {
        CBuffer buffer;
        if (!c.input.empty())
            Fill(buffer, c.input);
        CString line(u"stale");
        EXPECT_EQ(buffer.ReadLine(line, c.peek), c.found);
        EXPECT_EQ(line, c.line.c_str());
        EXPECT_EQ(Contents(buffer), c.left);
    }
    CBuffer buffer;
    Fill(buffer, BytesOf("caf\xC3\xA9\n"));
    CString line;
    EXPECT_TRUE(buffer.ReadLine(line, FALSE, 65001));
    EXPECT_EQ(line, u"café");
}

TEST(Buffer, PrintAppendsTextInACodePage) {
    CBuffer buffer;
    EXPECT_TRUE(buffer.Print("GET "));
    EXPECT_TRUE(buffer.Print(static_cast<LPCSTR>(nullptr)));
    EXPECT_TRUE(buffer.Print(u"/caf\u00E9 ", 1252));
    EXPECT_TRUE(buffer.Print(u"caf\u00E9", 65001));
    EXPECT_TRUE(buffer.Print(static_cast<LPCWSTR>(nullptr), 1252));
    EXPECT_EQ(Contents(buffer), BytesOf("GET /caf\xE9 caf\xC3\xA9"));
    EXPECT_FALSE(buffer.Print(u"x", 12345));
}

TEST(Buffer, InflateDecodesZlibAndRawDeflate) {
    const Bytes text = Text(5000);
    struct Case {
        const char* what;
        Bytes input;
        DWORD hint;
    };
    const std::vector<Case> cases = {
        {"zlib", Deflate(text, 15), 0},
        {"zlib with an exact hint", Deflate(text, 15), 5000},
        {"zlib with a small hint", Deflate(text, 15), 10},
        {"raw deflate", Deflate(text, -15), 0},
        // Better than 6:1 (here far better) decodes: the room grows.
        {"high ratio", Deflate(Bytes(10 << 20, 0), 15), 0},
    };
    for (const Case& c : cases) {
        CBuffer buffer;
        Fill(buffer, c.input);
        ASSERT_TRUE(buffer.Inflate(c.hint)) << c.what;
        EXPECT_EQ(Contents(buffer), std::string(c.what) == "high ratio" ? Bytes(10 << 20, 0) : text)
            << c.what;
    }
}

TEST(Buffer, InflateFailuresKeepTheContents) {
    const Bytes zlibText = Deflate(Text(5000), 15);
    struct Case {
        const char* what;
        Bytes input;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"truncated", Bytes(zlibText.begin(), zlibText.begin() + zlibText.size() / 2)},
        {"corrupt",
         [&] {
             Bytes b = zlibText;
             b[b.size() - 1] ^= 0xFF; // the Adler-32 check
             return b;
         }()},
        {"not compressed", BytesOf("d8:intervali1800e5:peers0:e")},
        {"a decompression bomb", Deflate(Bytes(size_t(CBuffer::kMaxInflated) + 1, 0), 15)},
    };
    for (const Case& c : cases) {
        CBuffer buffer;
        if (!c.input.empty())
            Fill(buffer, c.input);
        EXPECT_FALSE(buffer.Inflate()) << c.what;
        EXPECT_EQ(Contents(buffer), c.input) << c.what;
    }
}

TEST(Buffer, UncompressBlockGivesTheDataAndItsLength) {
    const Bytes text = Text(777);
    const Bytes input = Deflate(text, 15);
    DWORD length = 0;
    const std::unique_ptr<BYTE[]> block =
        UncompressBlock(input.data(), static_cast<DWORD>(input.size()), length, 0);
    ASSERT_TRUE(block);
    EXPECT_EQ(Bytes(block.get(), block.get() + length), text);
    EXPECT_FALSE(UncompressBlock(input.data(), static_cast<DWORD>(input.size() - 3), length, 0));
}

TEST(Buffer, UngzipReadsEveryHeaderForm) {
    const Bytes text = Text(3000);
    struct Case {
        const char* what;
        GzipFields fields;
    };
    const std::vector<Case> cases = {
        {"plain", {}},
        {"name", {.name = "announce.txt", .nameField = true}},
        {"comment", {.comment = "a comment", .commentField = true}},
        {"extra", {.extra = "AB\x04\x00wxyz", .extraField = true}},
        {"header CRC", {.headerCrc = true}},
        {"every field",
         {.extra = "x",
          .name = "n",
          .comment = "c",
          .extraField = true,
          .nameField = true,
          .commentField = true,
          .headerCrc = true}},
        {"empty name and comment", {.nameField = true, .commentField = true}},
        {"a long name", {.name = std::string(4 << 20, 'n'), .nameField = true}},
    };
    for (const Case& c : cases) {
        CBuffer buffer;
        Fill(buffer, GzipMember(text, c.fields));
        ASSERT_TRUE(buffer.Ungzip()) << c.what;
        EXPECT_EQ(Contents(buffer), text) << c.what;
    }

    // The trailer is not checked, and a second member is not read.
    CBuffer buffer;
    Fill(buffer, GzipMember(text, {}, false));
    EXPECT_TRUE(buffer.Ungzip());
    EXPECT_EQ(Contents(buffer), text);
    Bytes twoMembers = GzipMember(text, {});
    const Bytes second = GzipMember(BytesOf("second"), {});
    twoMembers.insert(twoMembers.end(), second.begin(), second.end());
    Fill(buffer, twoMembers);
    EXPECT_TRUE(buffer.Ungzip());
    EXPECT_EQ(Contents(buffer), text);
}

TEST(Buffer, UngzipRefusesBrokenMembersAndKeepsThem) {
    const Bytes text = Text(3000);
    const Bytes member = GzipMember(text, {});
    auto changed = [&](size_t at, BYTE value) {
        Bytes b = member;
        b[at] = value;
        return b;
    };
    Bytes nameOnly = {0x1F, 0x8B, 0x08, 0x08, 0, 0, 0, 0, 0, 3};
    nameOnly.insert(nameOnly.end(), 20, 'n'); // a name without its zero byte
    Bytes shortExtra = {0x1F, 0x8B, 0x08, 0x04, 0, 0, 0, 0, 0, 3, 0xFF, 0x00, 'a', 'b'};
    Bytes headerAndTrailer = {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8};
    Bytes crcMissing = {0x1F, 0x8B, 0x08, 0x02, 0, 0, 0, 0, 0, 3, 0x11};
    struct Case {
        const char* what;
        Bytes input;
    };
    const std::vector<Case> cases = {
        {"fewer than 10 bytes", Bytes(member.begin(), member.begin() + 9)},
        {"bad magic", changed(1, 0x8C)},
        {"method other than deflate", changed(2, 7)},
        {"name without its end", nameOnly},
        {"extra field past the end", shortExtra},
        {"header CRC past the end", crcMissing},
        {"only the trailer after the header", headerAndTrailer},
        {"corrupt deflate data", changed(10, 0xFF)},
        {"truncated", Bytes(member.begin(), member.begin() + member.size() / 2)},
        {"a decompression bomb", GzipMember(Bytes(size_t(CBuffer::kMaxInflated) + 1, 0), {})},
    };
    for (const Case& c : cases) {
        CBuffer buffer;
        Fill(buffer, c.input);
        EXPECT_FALSE(buffer.Ungzip()) << c.what;
        EXPECT_EQ(Contents(buffer), c.input) << c.what;
    }
}

TEST(Buffer, UngzipReadsWhatTheGzipToolWrites) {
    // gzip stores the original name (FNAME) unless told -n.
    for (const char* options : {"", "-n"}) {
        const testsupport::ToolResult tool = testsupport::RunTool(
            std::string(
                "printf 'd8:completei5e10:incompletei2e8:intervali1800ee' > /tmp/brisvane-gz-$$ && gzip ") +
            options + " -c /tmp/brisvane-gz-$$; rm -f /tmp/brisvane-gz-$$");
        ASSERT_EQ(tool.exitCode, 0);
        CBuffer buffer;
        Fill(buffer, BytesOf(tool.output));
        ASSERT_TRUE(buffer.Ungzip()) << options;
        EXPECT_EQ(Contents(buffer), BytesOf("d8:completei5e10:incompletei2e8:intervali1800ee"));
    }
}

} // namespace
