// Shared by the peer wire tests: a shared, trying torrent download of three
// pieces on a fresh device, the sockets started, and peers played by the test
// that reach our side as the listener hands them over, or that our side
// connects to. Every peer connection is closed, and the Transfers thread
// stopped, before the download goes.
#pragma once

#include <string>

#include "bittorrent/BTClients.h"
#include "net/Transfers.h"
#include "tests/bittorrent/wire_peer.h"
#include "tests/downloads/download_fixture.h"
#include "tests/net/net_test.h"

namespace bttest {

// An extended client's peer id: bytes 16 to 19 follow the XOR rule.
inline std::string ExtendedPeerId() {
    std::string id = "-XX0001-abcdefgh";
    for (int k = 0; k < 4; ++k)
        id += static_cast<char>(id[15 - k] ^ id[k]);
    return id;
}

// The handshake's first 28 bytes: the protocol header and 8 reserved bytes.
inline const std::string kHeader = std::string("\x13"
                                               "BitTorrent protocol") +
                                   std::string(8, '\0');

class PeerWireTest : public downloadtest::DownloadTest {
protected:
    static constexpr char kOwnPeerId[] = "-vB2201-ownpeerid123";

    PeerWireTest() {
        WSADATA data;
        WSAStartup(WINSOCK_VERSION, &data);
        // Short passes of the Transfers thread, for quick exchanges.
        SetOption(Options.General.Transinterval, 20);
    }
    ~PeerWireTest() override {
        Transfers.StopThread();
        {
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            BTClients.Clear();
        }
        WSACleanup();
    }

    // A trying torrent download of 40000 bytes in pieces of 16384, with the
    // given piece hashes or arbitrary ones.
    CDownload* AddSharedTorrent(const std::string& hashes = {}) {
        CDownload* download = AddTorrent({40000}, 16384, hashes);
        download->StartTrying();
        std::copy_n(kOwnPeerId, 20, download->m_pPeerID);
        return download;
    }
    static std::string InfoHash(const CDownload* download) {
        return std::string(reinterpret_cast<const char*>(download->m_pBTH), 20);
    }

    // A peer that connected to our listen port and was handed over.
    WirePeer Incoming() {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        SOCKADDR_IN address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 1);
        int length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        WirePeer peer = WirePeer::ConnectTo(ntohs(address.sin_port));
        length = sizeof address;
        const SOCKET accepted = accept(listener, reinterpret_cast<sockaddr*>(&address), &length);
        closesocket(listener);
        CConnection connection;
        connection.Accept(accepted, &address);
        EXPECT_TRUE(BTClients.OnAccept(&connection));
        return peer;
    }

    // An incoming peer with that id, online; our handshake reply is read.
    WirePeer OnlinePeer(CDownload* download, const std::string& peerId = ExtendedPeerId()) {
        WirePeer peer = Incoming();
        peer.Send(Handshake(InfoHash(download), peerId));
        EXPECT_EQ(peer.Receive(68), kHeader + InfoHash(download) + kOwnPeerId);
        return peer;
    }

    // The only peer connection, under the transfers lock.
    template <typename F> auto WithClient(F f) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        EXPECT_EQ(BTClients.GetCount(), 1);
        return f(BTClients.m_pList.IsEmpty() ? nullptr : BTClients.m_pList.GetHead());
    }
    static INT_PTR ClientCount() {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return BTClients.GetCount();
    }
};

} // namespace bttest
