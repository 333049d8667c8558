// Torrents made by other tools, read by us and by libtorrent: both must see the
// same torrent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bittorrent/BTInfo.h"
#include "platform/core/utf8.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_device.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;
using testsupport::ShellQuote;

const std::string kLibtorrentTool = std::string(BRISVANE_TEST_DIR) + "/fixtures/libtorrent_tool.py";
// libtorrent's Python module is Debian's, for Debian's own interpreter.
const std::string kPython = "/usr/bin/python3";

// The bytes depend on size and seed alone, so repeated runs hash the same content. Parent
// directories come first because an ofstream doesn't create them.
void WriteContent(const fs::path& path, size_t size, unsigned seed) {
    fs::create_directories(path.parent_path());
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps at 32 bits by design. The top byte is taken because the low
        // bits of such a generator repeat quickly: seed 1 gives state 1103527590, whose top byte
        // is 0x41.
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What libtorrent reports about a torrent, filled by Describe. Files keep the reported order,
// since ExpectSameTorrent compares them by index; trackers are keyed by URL, so their order within
// a tier is lost.
struct Reference {
    std::string hash, name;
    QWORD size = 0;
    DWORD pieces = 0, pieceLength = 0;
    std::vector<std::pair<std::string, QWORD>> files;
    std::map<std::string, DWORD> trackers; // URL to tier
};

// Turns the tool's "key value" lines into a Reference and skips keys it doesn't know. Without a
// hash line the hash stays empty, and the caller stops on that.
Reference Describe(const fs::path& torrent) {
    const auto tool =
        RunTool(kPython + " " + ShellQuote(kLibtorrentTool) + " describe " + ShellQuote(torrent));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(tool.exitCode, 0);
    Reference r;
    std::istringstream lines(tool.output);
    for (std::string line; std::getline(lines, line);) {
        // Splitting at the first space keeps later ones: "name Ünïcode album" gives the key "name"
        // and the value "Ünïcode album".
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        // File and tracker values hold a number, a tab and a text. "70000\tdir/x" gives size 70000
        // and path "dir/x".
        const size_t tab = value.find('\t');
        if (key == "hash")
            r.hash = value;
        else if (key == "name")
            r.name = value;
        else if (key == "size")
            r.size = std::stoull(value);
        else if (key == "pieces")
            r.pieces = static_cast<DWORD>(std::stoul(value));
        else if (key == "piecelength")
            r.pieceLength = static_cast<DWORD>(std::stoul(value));
        else if (key == "file")
            r.files.emplace_back(value.substr(tab + 1), std::stoull(value.substr(0, tab)));
        else if (key == "tracker")
            r.trackers[value.substr(tab + 1)] = static_cast<DWORD>(std::stoul(value.substr(0, tab)));
    }
    return r;
}

// Torrent paths are held with backslashes; forward slashes let them match libtorrent's paths and
// be appended to a host directory.
std::string HostPath(const CString& path) {
    std::string text = platform::ToUtf8(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Reads the torrent with both, compares what they read, and checks every
// piece of the content against our piece hashes.
void ExpectSameTorrent(const fs::path& root, const std::string& fileName, const fs::path& contentParent) {
    // Tests call this helper several times, so the trace tells which torrent a failure belongs to.
    SCOPED_TRACE(fileName);
    const Reference expected = Describe(root / fileName);
    ASSERT_FALSE(expected.hash.empty());

    CBTInfo metainfo;
    // The same file as root / fileName above, but named by its path on the temporary device, where
    // the root is a backslash.
    ASSERT_TRUE(metainfo.LoadFile(platform::FromUtf8("\\" + fileName)));
    EXPECT_EQ(platform::ToUtf8(HashToHex(metainfo.m_pInfoHash)), expected.hash);
    EXPECT_EQ(platform::ToUtf8(metainfo.m_sName), expected.name);
    EXPECT_EQ(metainfo.m_nTotalSize, expected.size);
    EXPECT_EQ(metainfo.m_nPieceCount, expected.pieces);
    EXPECT_EQ(metainfo.m_nPieceSize, expected.pieceLength);
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the function here.
    ASSERT_EQ(metainfo.m_pFiles.size(), expected.files.size());
    for (size_t i = 0; i < expected.files.size(); ++i) {
        EXPECT_EQ(HostPath(metainfo.m_pFiles[i].m_sPath), expected.files[i].first);
        EXPECT_EQ(metainfo.m_pFiles[i].m_nSize, expected.files[i].second);
    }

    // A map, like the one in Reference, so that the order of trackers within a tier doesn't count
    // as a difference.
    std::map<std::string, DWORD> trackers;
    for (const CTrackerEntry& tracker : metainfo.m_pTrackers)
        trackers[platform::ToUtf8(tracker.m_sURL)] = tracker.m_nTier;
    if (trackers.empty()) // a lone "announce"
        trackers[platform::ToUtf8(metainfo.m_sTrackerURL)] = 0;
    EXPECT_EQ(trackers, expected.trackers);
    // With several trackers, the current URL may be any of those libtorrent lists.
    EXPECT_TRUE(expected.trackers.count(platform::ToUtf8(metainfo.m_sTrackerURL)));

    // The content in torrent order; pad files are zeros.
    std::string data;
    // Pieces run across file boundaries, so the files are joined into one buffer. A path not found
    // on disk is taken for a pad file; if a real file's path were decoded wrongly, its zeros would
    // fail the piece check.
    for (const CTorrentFileEntry& file : metainfo.m_pFiles) {
        const fs::path host = contentParent / HostPath(file.m_sPath);
        data += fs::exists(host) ? ReadAll(host) : std::string(file.m_nSize, '\0');
    }
    // The offsets below rely on the buffer having exactly the torrent's size.
    ASSERT_EQ(data.size(), metainfo.m_nTotalSize);
    for (DWORD piece = 0; piece < metainfo.m_nPieceCount; ++piece) {
        // Widened before multiplying, so the product isn't limited to 32 bits. The last piece is
        // usually short: 100000 bytes in pieces of 32768 make four, the last starting at 98304
        // with 1696 bytes. The minimum keeps the read inside the buffer.
        const size_t offset = size_t(piece) * metainfo.m_nPieceSize;
        metainfo.StartPieceHash();
        metainfo.AddPieceData(data.data() + offset, static_cast<DWORD>(std::min<size_t>(
                                                        metainfo.m_nPieceSize, data.size() - offset)));
        ASSERT_TRUE(metainfo.CheckPieceHash(piece)) << "piece " << piece;
    }
}

// Gives each test a fresh device with content below "content" and torrents in the root, where
// LoadFile can reach them by a short path.
class Interop : public ::testing::Test {
protected:
    void SetUp() override {
        m_content = m_device.root() / "content";
        // The sizes leave short last pieces, a file of a single byte and one of exactly 256 KiB,
        // while the names bring spaces, several scripts and nested directories into both path
        // decoders.
        WriteContent(m_content / "single.bin", 100000, 1);
        const fs::path album = m_content / "Ünïcode album";
        WriteContent(album / "large.bin", (5u << 20) + 3, 2);
        WriteContent(album / "日本語" / "Ελληνικά.txt", 70000, 3);
        WriteContent(album / "a" / "b" / "one byte", 1, 4);
        WriteContent(album / "a" / "middle.dat", 262144, 5);
    }

    fs::path Torrent(const std::string& name) const { return m_device.root() / name; }
    // Already quoted for the shell, unlike Torrent, whose result callers quote themselves.
    std::string Content(const std::string& name) const { return ShellQuote(m_content / name); }

    // The command goes through a shell, so its arguments must be quoted beforehand. Standard
    // output is dropped; the exit code decides.
    void Make(const std::string& commandLine) {
        const auto tool = RunTool(commandLine + " > /dev/null");
        ASSERT_EQ(tool.exitCode, 0) << commandLine;
    }

    testsupport::TempDevice m_device;
    fs::path m_content;
};

TEST_F(Interop, Mktorrent) {
    // Here -l is a power of two: 15 means pieces of 32768 bytes, and 22 below means 4 MiB. The
    // album's 5575028 bytes then make two pieces, the second one spanning several files. URLs
    // joined by a comma share a tier, and another -a opens the next.
    Make("mktorrent -l 15 -a http://t1.example/announce -c 'a comment' -o " +
         ShellQuote(Torrent("mk1.torrent")) + " " + Content("single.bin"));
    ExpectSameTorrent(m_device.root(), "mk1.torrent", m_content);
    Make("mktorrent -p -l 22 -a http://a.example/announce,http://b.example/announce -a "
         "http://c.example/announce -o " +
         ShellQuote(Torrent("mk2.torrent")) + " " + Content("Ünïcode album"));
    ExpectSameTorrent(m_device.root(), "mk2.torrent", m_content);
}

TEST_F(Interop, TransmissionCreate) {
    // Here -s counts KiB: 64 splits the 100000 bytes into pieces of 65536 and 34464, and 1024
    // splits the album into six.
    Make("transmission-create -s 64 -t http://t1.example/announce -c 'a comment' -o " +
         ShellQuote(Torrent("tr1.torrent")) + " " + Content("single.bin"));
    ExpectSameTorrent(m_device.root(), "tr1.torrent", m_content);
    Make("transmission-create -p -s 1024 -t http://a.example/announce -t http://b.example/announce -o " +
         ShellQuote(Torrent("tr2.torrent")) + " " + Content("Ünïcode album"));
    ExpectSameTorrent(m_device.root(), "tr2.torrent", m_content);
}

TEST_F(Interop, Libtorrent) {
    // The script that Describe runs to read torrents also writes them here.
    const std::string tool = kPython + " " + ShellQuote(kLibtorrentTool) + " make ";
    Make(tool + Content("Ünïcode album") + " " + ShellQuote(Torrent("lt1.torrent")) +
         " 262144 0 1 0=http://a.example/announce 0=http://b.example/announce 1=http://c.example/announce");
    ExpectSameTorrent(m_device.root(), "lt1.torrent", m_content);
    // v1 and v2 in one, with pad files between the files.
    Make(tool + Content("Ünïcode album") + " " + ShellQuote(Torrent("lt2.torrent")) +
         " 32768 1 0 0=http://a.example/announce");
    // Pad files have no counterpart under m_content, so this is the torrent that needs the zero
    // filling in ExpectSameTorrent.
    ExpectSameTorrent(m_device.root(), "lt2.torrent", m_content);
    Make(tool + Content("single.bin") + " " + ShellQuote(Torrent("lt3.torrent")) +
         " 16384 0 0 0=http://a.example/x");
    ExpectSameTorrent(m_device.root(), "lt3.torrent", m_content);
}

} // namespace
