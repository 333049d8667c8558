/*
 * Pins down the exact bytes an archive writes and checks that they load back. Stored runs a
 * callback on a storing archive and returns the host file's bytes; Load goes the other way,
 * putting given bytes in that file and opening a loading archive over them. Both use the one path
 * \archive on the temporary device, so a test takes the bytes as a string before it loads them
 * again. The buffer size is a parameter, since the stream must come out the same however it is cut
 * into buffers.
 */
#include "platform/fs/archive.h"

#include <gtest/gtest.h>

#include "tests/platform/fs/fs_test_util.h"
#include "tests/support/temp_device.h"

using fstest::ReadHostFile;
using fstest::WriteHostFile;

namespace {

class ArchiveTest : public ::testing::Test {
protected:
    // The host's view of the device path \archive. The two names must change together, or the
    // tests would read and write different files.
    std::filesystem::path Host() const { return device.root() / "archive"; }

    // Runs `store` into a fresh file, returning its bytes.
    template <class Store> std::string Stored(Store store, int bufferSize = 4096) {
        CFile file(u"\\archive", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, bufferSize);
        store(ar);
        // The archive is closed before its file, because bytes still in its buffer need an open
        // file to go to. Only after both are closed is the host file read.
        ar.Close();
        file.Close();
        return ReadHostFile(Host());
    }

    // An archive that loads the given bytes.
    struct Loader {
        // Members are initialised in the order they are declared, so file has to stay above ar,
        // whose constructor takes its address. Destruction runs in reverse, which ends the archive
        // while its file still exists.
        explicit Loader(int bufferSize = 4096)
            : file(u"\\archive", CFile::modeRead), ar(&file, CArchive::load, bufferSize) {}
        CFile file;
        CArchive ar;
    };
    std::unique_ptr<Loader> Load(const std::string& bytes, int bufferSize = 4096) {
        WriteHostFile(Host(), bytes);
        // Held by pointer so that file keeps the address that ar was given while the test owns the
        // pair.
        return std::make_unique<Loader>(bufferSize);
    }

    testsupport::TempDevice device;
};

// Takes ints so that values above 0x7F need no cast at the call; each is cut to one char. Zero
// bytes are kept, as the string grows one char at a time rather than from a C string.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

TEST_F(ArchiveTest, NumbersAreLittleEndian) {
    std::string bytes = Stored([](CArchive& ar) {
        // The casts pick the operator and so the width: 1 + 2 + 4 + 4 + 8 + 8 + 4 + 8 = 39 bytes,
        // with no tags or padding between them. 1.5f is 0x3FC00000 and so ends in C0 3F; -2.25 is
        // 0xC002000000000000 and ends in 02 C0.
        ar << BYTE(0xAB) << WORD(0xBEEF) << DWORD(0xDEADBEEF) << int(-2) << LONGLONG(-3)
           << ULONGLONG(0x0123456789ABCDEFull) << 1.5f << -2.25;
    });
    EXPECT_EQ(bytes, Bytes({0xAB, 0xEF, 0xBE, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23,
                            0x01, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0}));
    auto in = Load(bytes);
    BYTE b;
    WORD w;
    DWORD d;
    int i;
    LONGLONG ll;
    ULONGLONG ull;
    float f;
    double g;
    // The stream carries no type information, so the variables must repeat the order and widths
    // that were stored.
    in->ar >> b >> w >> d >> i >> ll >> ull >> f >> g;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_EQ(d, 0xDEADBEEFu);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(ll, -3);
    EXPECT_EQ(ull, 0x0123456789ABCDEFull);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(g, -2.25);
}

TEST_F(ArchiveTest, CountsTakeAWordOrAnEscapeAndADword) {
    // A count up to 0xFFFE fits in one word. 0xFFFF is the escape, so the count 0xFFFF itself
    // already needs the long form. 70000 is 0x00011170, which gives FF FF and then 70 11 01 00.
    struct Case {
        DWORD_PTR count;
        std::string bytes;
    } cases[] = {
        {0, Bytes({0, 0})},
        {0xFFFE, Bytes({0xFE, 0xFF})},
        {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        {70000, Bytes({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Stored([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
        // A count is read only when the file still holds that many bytes.
        auto in = Load(c.bytes + std::string(c.count, 'x'));
        EXPECT_EQ(in->ar.ReadCount(), c.count);
    }
}

TEST_F(ArchiveTest, StringsOfEveryLengthClassRoundTripAsUtf16) {
    // The length takes one byte up to 254, then FF and a word, then FF, FF FF and a DWORD. The
    // word form stops at 0xFFFD, one lower than for counts, because the word 0xFFFE is what the
    // UTF-16 marker holds after its first FF.
    struct Case {
        int length;
        std::string header; // what follows the UTF-16 marker FF FE FF
    } cases[] = {
        {0, Bytes({0x00})},
        {3, Bytes({0x03})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    // Seven is odd, so two-byte units and length fields can fall across the end of a buffer.
    for (int bufferSize : {7, 4096}) {
        for (const Case& c : cases) {
            std::u16string text;
            for (int i = 0; i < c.length; ++i)
                text += static_cast<char16_t>(i % 3 == 0 ? u'\u00e9' : i % 3 == 1 ? u'\u4e2d' : u'a');
            CString value(text);
            std::string bytes = Stored([&](CArchive& ar) { ar << value << DWORD(7); }, bufferSize);
            std::string header = Bytes({0xFF, 0xFE, 0xFF}) + c.header;
            // Header, two bytes for each unit, and four for the DWORD that follows. For length 3
            // that is 4 + 6 + 4 = 14.
            ASSERT_EQ(bytes.size(), header.size() + 2 * c.length + 4) << c.length;
            EXPECT_EQ(bytes.substr(0, header.size()), header) << c.length;
            auto in = Load(bytes, bufferSize);
            CString back;
            DWORD after = 0;
            in->ar >> back >> after;
            EXPECT_EQ(back, value) << c.length;
            // The DWORD comes back as 7 only if reading the string used up exactly its own bytes.
            EXPECT_EQ(after, 7u);
        }
    }
    // Little-endian units: "a\u4e2d".
    EXPECT_EQ(Stored([](CArchive& ar) { ar << CString(u"a\u4e2d"); }),
              Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x61, 0x00, 0x2D, 0x4E}));
}

TEST_F(ArchiveTest, EightBitStringsAreReadInTheAnsiCodePage) {
    // With no marker the units are single bytes. 04 is the first length; FF 00 01 is the escape
    // and the word 0x0100, so 256 bytes follow.
    auto in = Load(Bytes({0x04, 'c', 'a', 'f', 0xE9, 0xFF, 0x00, 0x01}) + std::string(256, 'z'));
    CString short_, long_;
    in->ar >> short_ >> long_;
    EXPECT_EQ(short_, u"caf\u00e9");
    EXPECT_EQ(long_, CString(std::u16string(256, u'z')));
}

TEST_F(ArchiveTest, TruncatedOrOversizedInputThrowsBeforeAnythingIsAllocated) {
    // The huge lengths are 0xFFFFFFF0 units and 0x7FFFFFFF bytes, with no text behind them. A
    // string longer than the file is endOfFile, but a count larger than what is left is badIndex,
    // as is a second marker right after the first.
    struct Case {
        const char* what;
        std::string bytes;
        int read; // 0 a DWORD, 1 a string, 2 a count, 3 raw bytes
        int cause;
    } cases[] = {
        {"a DWORD cut short", Bytes({1, 2, 3}), 0, CArchiveException::endOfFile},
        {"a string cut short", Bytes({0xFF, 0xFE, 0xFF, 0x05, 'a', 0}), 1, CArchiveException::endOfFile},
        {"a huge UTF-16 length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF}), 1,
         CArchiveException::endOfFile},
        {"a huge 8-bit length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), 1,
         CArchiveException::endOfFile},
        {"two markers", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00}), 1, CArchiveException::badIndex},
        {"a length cut short", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x01}), 1, CArchiveException::endOfFile},
        {"a count beyond the file", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}), 2,
         CArchiveException::badIndex},
        {"an empty file", "", 2, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        auto in = Load(c.bytes, 4);
        try {
            if (c.read == 0) {
                DWORD d;
                in->ar >> d;
            } else if (c.read == 1) {
                CString s;
                in->ar >> s;
            } else {
                in->ar.ReadCount();
            }
            // Reached only when nothing was thrown. ADD_FAILURE does not return, so the remaining
            // cases still run.
            ADD_FAILURE() << c.what << " was read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
}

TEST_F(ArchiveTest, RawBytesDirectionAndFlush) {
    std::string big(10000, 'r');
    std::string bytes = Stored(
        [&](CArchive& ar) {
            EXPECT_TRUE(ar.IsStoring());
            ar.Write("VDL", 3);
            // Far larger than the 16-byte buffer, and written while three bytes may still be
            // waiting there; the order must survive.
            ar.Write(big.data(), static_cast<UINT>(big.size()));
            ar << DWORD(10);
            ar.Flush();
            EXPECT_EQ(ar.GetFile()->GetLength(), 10007u); // nothing held back after a flush
            try {
                DWORD d;
                ar >> d;
                ADD_FAILURE() << "read from a storing archive";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
            }
        },
        16);
    // The refused read inside the callback has left no trace in the output.
    EXPECT_EQ(bytes, "VDL" + big + Bytes({10, 0, 0, 0}));

    auto in = Load(bytes, 16);
    EXPECT_TRUE(in->ar.IsLoading());
    char magic[3];
    EXPECT_EQ(in->ar.Read(magic, 3), 3u);
    std::string back(big.size(), '\0');
    EXPECT_EQ(in->ar.Read(back.data(), static_cast<UINT>(back.size())), back.size());
    EXPECT_EQ(back, big);
    DWORD version;
    in->ar >> version;
    EXPECT_EQ(version, 10u);
    // At the end a raw Read returns a short count, here 0, where the >> operators throw.
    EXPECT_EQ(in->ar.Read(magic, 3), 0u); // raw reads come up short at the end
    EXPECT_THROW(in->ar << DWORD(1), CArchiveException);
}

TEST_F(ArchiveTest, AnArchiveLeftOpenWritesWhatItHoldsWhenDestroyed) {
    {
        CFile file(u"\\archive", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        // Nothing is closed by hand. ar is declared after file and so is destroyed first, while
        // the file can still take its four bytes.
        ar << DWORD(17);
    }
    EXPECT_EQ(ReadHostFile(Host()), Bytes({17, 0, 0, 0}));
    {
        CFile file(u"\\archive", CFile::modeCreate | CFile::modeWrite);
        // With this flag the destructor drops the held DWORD, and the file stays as empty as
        // modeCreate made it.
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        ar << DWORD(17);
    }
    EXPECT_EQ(ReadHostFile(Host()), "");
}

} // namespace
