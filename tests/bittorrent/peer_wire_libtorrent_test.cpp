// The peer wire protocol against a real client: a libtorrent session seeds a
// torrent on loopback; our side connects to it, or it connects to us, and both
// handshake, name each other, exchange bit fields and interest, and we are
// unchoked; and a whole download from the seed, found by the download's own
// step, ends with the seed's bytes on file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bittorrent/BTClient.h"
#include "bittorrent/DownloadTransferBT.h"
#include "platform/core/utf8.h"
#include "tests/bittorrent/peer_wire_fixture.h"
#include "tests/bittorrent/tracker_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"

namespace bttest {
namespace {

namespace fs = std::filesystem;
using testnet::Eventually;
using testsupport::ShellQuote;

const std::string kPython = "/usr/bin/python3";
const std::string kFixtures = std::string(BRISVANE_TEST_DIR) + "/fixtures/";

class LibtorrentPeer : public PeerWireTest {
protected:
    // A torrent of size bytes in pieces of pieceSize, with its content in
    // "seed", and a trying download of it that has none of its data.
    CDownload* AddSeededTorrent(size_t size = 100000, int pieceSize = 16384) {
        const fs::path content = device.root() / "seed" / "content.bin";
        fs::create_directories(content.parent_path());
        m_content.assign(size, '\0');
        for (size_t i = 0; i < m_content.size(); ++i)
            m_content[i] = static_cast<char>(i * 7 + i / 251);
        std::ofstream(content, std::ios::binary) << m_content;
        m_torrent = device.root() / "content.torrent";
        const auto made = testsupport::RunTool(kPython + " " + ShellQuote(kFixtures + "libtorrent_tool.py") +
                                               " make " + ShellQuote(content) + " " + ShellQuote(m_torrent) +
                                               " " + std::to_string(pieceSize) +
                                               " 0 0 0=http://127.0.0.1:1/announce > /dev/null");
        EXPECT_EQ(made.exitCode, 0);

        CBTInfo torrent;
        EXPECT_TRUE(torrent.LoadFile(u"\\content.torrent"));
        CDownload* download = AddDownload(u"content.bin");
        EXPECT_TRUE(download->SetTorrent(torrent));
        download->m_nSize = torrent.m_nTotalSize;
        download->StartTrying();
        std::copy_n(kOwnPeerId, 20, download->m_pPeerID);
        return download;
    }

    // Starts the seed (connecting to port when given) and returns its listen port.
    WORD StartSeed(WORD port = 0) {
        std::vector<std::string> arguments = {kPython, kFixtures + "libtorrent_peer.py", m_torrent.string(),
                                              (device.root() / "seed").string()};
        if (port)
            arguments.push_back(std::to_string(port));
        m_seed = std::make_unique<testsupport::ChildProcess>(arguments);
        const std::string line = m_seed->ReadLine();
        EXPECT_EQ(line.rfind("listening ", 0), 0u) << line;
        return static_cast<WORD>(std::stoi(line.substr(10)));
    }

    // The peer connection is online with the seed, has its pieces, and we are
    // interested and unchoked.
    void ExpectUnchokedBySeed() {
        const auto unchoked = [] {
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            if (BTClients.GetCount() != 1)
                return false;
            const CBTClient* client = BTClients.m_pList.GetHead();
            const CDownloadTransferBT* transfer = client->m_pDownloadTransfer;
            return client->IsOnline() && transfer && transfer->m_bInterested && !transfer->m_bChoked;
        };
        ASSERT_TRUE(Eventually(unchoked)) << platform::ToUtf8(testsupport::LogText());
        WithClient([](CBTClient* client) {
            EXPECT_EQ(client->m_sUserAgent.Left(11), u"libtorrent ");
            const auto& available = client->m_pDownloadTransfer->m_pAvailable;
            EXPECT_EQ(std::count(available.begin(), available.end(), 1), 7);
        });
        EXPECT_TRUE(testsupport::Logged(u"Established connection to 127.0.0.1 for \"content.bin\"."));
    }

    std::string m_content;
    fs::path m_torrent;
    std::unique_ptr<testsupport::ChildProcess> m_seed;
};

TEST_F(LibtorrentPeer, OurConnectionToASeedIsUnchoked) {
    CDownload* download = AddSeededTorrent();
    const WORD port = StartSeed();
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        IN_ADDR loopback = {};
        loopback.s_addr = inet_addr("127.0.0.1");
        auto* source = new CDownloadSource(download, nullptr, &loopback, port);
        download->AppendSource(source);
        auto* transfer = new CDownloadTransferBT(source, nullptr);
        source->m_pTransfer = transfer;
        ASSERT_TRUE(transfer->StartConnection());
    }
    ExpectUnchokedBySeed();
}

TEST_F(LibtorrentPeer, ASeedThatConnectsToUsIsAnsweredAndUnchokesUs) {
    AddSeededTorrent();
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKADDR_IN address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    int length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ULONG nonBlocking = 1;
    ioctlsocket(listener, FIONBIO, &nonBlocking);

    StartSeed(ntohs(address.sin_port));
    SOCKET accepted = INVALID_SOCKET;
    ASSERT_TRUE(Eventually([&] {
        length = sizeof address;
        accepted = accept(listener, reinterpret_cast<sockaddr*>(&address), &length);
        return accepted != INVALID_SOCKET;
    }));
    closesocket(listener);
    CConnection connection;
    connection.Accept(accepted, &address);
    ASSERT_TRUE(BTClients.OnAccept(&connection));
    ExpectUnchokedBySeed();
}

TEST_F(LibtorrentPeer, ADownloadFromASeedEndsWithTheSeedsBytes) {
    // Pieces of four blocks, and a shorter last one.
    CDownload* download = AddSeededTorrent(300000, 65536);
    const WORD port = StartSeed();
    // The own address is put back after the test, for the tests that follow.
    const trackertest::OwnAddress saved(Network.GetOwnAddress());
    ASSERT_TRUE(Network.Connect());
    // The device's name may stand for the loopback address, which would make
    // the seed's address our own; the own address is one of the documentation
    // range instead.
    SOCKADDR_IN own = Network.GetOwnAddress();
    own.sin_addr.s_addr = inet_addr("192.0.2.1");
    Network.SetOwnAddress(own);
    {
        // The seed as the tracker would name it; the download's step connects to it.
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        IN_ADDR loopback = {};
        loopback.s_addr = inet_addr("127.0.0.1");
        ASSERT_TRUE(download->AddPeerSource(nullptr, &loopback, port));
    }
    ASSERT_TRUE(Transfers.StartThread());
    // Every piece is checked as it lands; the last check finishes the
    // download, whose file then moves to the download folder.
    const auto completed = [download] {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return download->m_bComplete != FALSE;
    };
    ASSERT_TRUE(Eventually(completed, 60)) << platform::ToUtf8(testsupport::LogText());

    CString path;
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        path = download->m_sLocalName;
        EXPECT_EQ(path, CString(u"\\Done\\content.bin"));
        EXPECT_EQ(download->m_nDownloaded, m_content.size());
        // Every piece passed its check, the last, shorter one too.
        for (BYTE state : download->m_pPieceStates)
            EXPECT_EQ(state, CDownloadWithTorrent::pieceVerified);
        EXPECT_TRUE(download->IsVerifyComplete());
    }
    const downloadtest::Bytes stored = downloadtest::ReadAll(path);
    EXPECT_TRUE(std::string(stored.begin(), stored.end()) == m_content);
    EXPECT_TRUE(testsupport::Logged(u"Completed download of content.bin."));
    EXPECT_TRUE(testsupport::Logged(u"Requesting download fragment (") &&
                testsupport::Logged(u"of \"content.bin\" from 127.0.0.1."));
    EXPECT_TRUE(testsupport::Logged(u"Download connection to 127.0.0.1 established."));
}

} // namespace
} // namespace bttest
