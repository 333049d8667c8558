// Shared by the download tests: a fresh device with the download folders, the
// log written to its file, settings put back after each test, torrents made
// from bencoded text, and the files of the device read and written whole.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/Options.h"
#include "bittorrent/BTInfo.h"
#include "bittorrent/SHA1.h"
#include "downloads/Download.h"
#include "downloads/DownloadGroups.h"
#include "downloads/DownloadSource.h"
#include "downloads/Downloads.h"
#include "downloads/FragmentedFile.h"
#include "net/Network.h"
#include "net/TransferFile.h"
#include "net/Transfers.h"
#include "platform/fs/cfile.h"
#include "platform/fs/folder.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_device.h"

namespace downloadtest {

using Bytes = std::vector<BYTE>;
using testsupport::ClearLog;
using testsupport::Logged;

// Sets up the global state that a download test runs on and takes it down again. Bencoded strings
// and numbers are joined into the text of a torrent, the parser of the program reads it, and the
// fixture lists the result as a download. The add helpers fill in fields directly, without parsing
// a link, so a test begins from known values. The list, groups, network and transfer files are
// globals, so the destructor empties or closes them before the saved settings go back.
inline std::string BStr(const std::string& text) { return std::to_string(text.size()) + ":" + text; }
inline std::string BInt(long long value) { return "i" + std::to_string(value) + "e"; }

// The SHA-1 of each piece of the content, one after another.
inline std::string PieceHashes(const Bytes& content, long long pieceSize) {
    std::string hashes;
    for (size_t offset = 0; offset < content.size(); offset += static_cast<size_t>(pieceSize)) {
        CSHA1 sha;
        sha.Add(content.data() + offset, static_cast<DWORD>(std::min<size_t>(static_cast<size_t>(pieceSize),
                                                                             content.size() - offset)));
        BYTE digest[20];
        sha.Finish(digest);
        hashes.append(reinterpret_cast<const char*>(digest), 20);
    }
    return hashes;
}

// A torrent of the given files (one file: a single-file torrent) with pieces
// of pieceSize bytes; the piece hashes are the given ones, or arbitrary.
inline void MakeTorrent(CBTInfo& torrent, const std::string& name, const std::vector<long long>& sizes,
                        long long pieceSize = 16384, std::string hashes = {}) {
    long long total = 0;
    for (long long size : sizes)
        total += size;
    const long long pieces = (total + pieceSize - 1) / pieceSize;
    if (hashes.empty())
        for (long long i = 0; i < pieces * 20; ++i)
            hashes += static_cast<char>('a' + i % 26);
    std::string info = "d";
    if (sizes.size() == 1) {
        info += BStr("length") + BInt(sizes[0]);
    } else {
        info += BStr("files") + "l";
        for (size_t i = 0; i < sizes.size(); ++i)
            info += "d" + BStr("length") + BInt(sizes[i]) + BStr("path") + "l" +
                    BStr("part" + std::to_string(i)) + "ee";
        info += "e";
    }
    info += BStr("name") + BStr(name) + BStr("piece length") + BInt(pieceSize) + BStr("pieces") +
            BStr(hashes) + "e";
    const std::string text =
        "d" + BStr("announce") + BStr("http://tracker.test/announce") + BStr("info") + info + "e";
    CBuffer buffer;
    buffer.Add(text.data(), text.size());
    ASSERT_TRUE(torrent.ParseBuffer(buffer));
}

// A file that cannot be opened and an empty one both come back as no bytes, so a test that must
// tell them apart asks Exists as well.
inline Bytes ReadAll(const CString& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return {};
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    if (!bytes.empty())
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

inline void WriteAll(const CString& path, const Bytes& bytes) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
}

inline bool Exists(const CString& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

class DownloadTest : public ::testing::Test {
protected:
    DownloadTest() {
        for (LPCTSTR folder : {u"\\Temp", u"\\Done", u"\\Torrents"})
            CreateDirectory(folder, nullptr);
        // The groups file's folder under the program's own.
        const CString program = Options.General.strPath.Get();
        CreateDirectory(program.Left(program.ReverseFind(u'\\')), nullptr);
        CreateDirectory(program, nullptr);
        CreateDirectory(program + u"\\Data", nullptr);
        Options.Downloads.Temp = u"\\Temp";
        Options.Downloads.Download = u"\\Done";
        Options.Downloads.Torrent = u"\\Torrents";
        SetOption(Options.General.bGenerateLog, 1);
        SetOption(Options.General.bShowTimeStamp, 0);
    }
    ~DownloadTest() override {
        // Adding a download starts the Transfers thread, whose pass runs the
        // downloads: it ends before they go.
        Transfers.StopThread();
        Downloads.DeleteAll();
        DownloadGroups.Clear();
        Network.Disconnect();
        TransferFiles.Close();
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            *it->first = it->second;
    }

    // Sets a number setting for this test only.
    void SetOption(DWORD& field, DWORD value) {
        m_saved.emplace_back(&field, field);
        field = value;
    }

    // A new download in the download list.
    CDownload* AddDownload(const CString& name = u"file.bin") {
        auto* download = new CDownload;
        download->m_sDisplayName = name;
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        Downloads.m_pList.AddTail(download);
        return download;
    }
    CDownload* AddHttp(const CString& name = u"file.bin", QWORD size = 1000) {
        CDownload* download = AddDownload(name);
        download->m_bAccelerated = TRUE;
        download->m_sURL = u"http://files.test/" + name;
        download->m_nSize = size;
        return download;
    }
    CDownload* AddTorrent(const std::vector<long long>& sizes = {40000}, long long pieceSize = 16384,
                          const std::string& hashes = {}) {
        CBTInfo torrent;
        MakeTorrent(torrent, "movie", sizes, pieceSize, hashes);
        CDownload* download = AddDownload(u"movie");
        EXPECT_TRUE(download->SetTorrent(torrent));
        download->m_nSize = torrent.m_nTotalSize;
        return download;
    }
    static CDownloadSource* AddSource(CDownload* download, const CString& url) {
        auto* source = new CDownloadSource(download);
        source->m_sURL = url;
        source->m_nProtocol = CDownloadSource::kProtocolHTTP;
        download->AppendSource(source);
        return source;
    }

    // The display names of the listed downloads, in list order, each followed by a space.
    static std::u16string ListOrder() {
        std::u16string text;
        for (POSITION pos = Downloads.m_pList.GetHeadPosition(); pos;)
            text += Downloads.m_pList.GetNext(pos)->m_sDisplayName.str() + u" ";
        return text;
    }

    // Members are built before the constructor's body runs and destroyed after the destructor's,
    // so the device is there for the folders and during the cleanup.
    testsupport::TempDevice device;

private:
    std::vector<std::pair<DWORD*, DWORD>> m_saved;
};

} // namespace downloadtest
