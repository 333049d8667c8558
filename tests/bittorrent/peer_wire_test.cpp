// The peer wire protocol on loopback, with the peer played by the test: the
// handshake both ways, what binds a peer to a torrent or refuses it, the
// extension messages, hostile messages and the time-outs.
#include <gtest/gtest.h>

#include "app/Options.h"
#include "bittorrent/BTClient.h"
#include "bittorrent/BTPacket.h"
#include "bittorrent/DownloadTransferBT.h"
#include "platform/core/utf8.h"
#include "tests/bittorrent/peer_wire_fixture.h"

namespace bttest {
namespace {

using downloadtest::BInt;
using downloadtest::BStr;
using testnet::Eventually;
using testsupport::ClearLog;
using testsupport::Logged;

using PeerWire = PeerWireTest;

// Two ways of being refused are told apart by the log: a broken protocol header closes the
// connection silently, while a well-formed handshake for a torrent we can't serve leaves a line
// saying why.
TEST_F(PeerWire, IncomingHandshakesForNoActiveTorrentAreRefused) {
    CDownload* shared = AddSharedTorrent();
    CBTInfo other;
    // The second download knows its torrent but is paused, so its info hash can be matched and the
    // refusal comes from its state. The 'u' hash further down matches neither download.
    downloadtest::MakeTorrent(other, "other", {1000});
    CDownload* idle = AddDownload(u"other");
    ASSERT_TRUE(idle->SetTorrent(other));
    idle->Pause();

    const struct {
        const char* what;
        std::string handshake;
        const char16_t* logged; // null: closed without a line
    } cases[] = {
        {"one letter differs",
         "\x13"
         "BitTorrent protocoL" +
             std::string(8, '\0') + InfoHash(shared) + ExtendedPeerId(),
         nullptr},
        {"unknown torrent", Handshake(std::string(20, 'u'), ExtendedPeerId()),
         u"BT 127.0.0.1 responses with unknown file."},
        {"torrent not trying", Handshake(InfoHash(idle), ExtendedPeerId()), u"Request of Inactive Torrent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLog();
        // A refusal ends the connection, so each case needs a peer of its own.
        WirePeer peer = Incoming();
        peer.Send(c.handshake);
        EXPECT_TRUE(peer.WaitClosed());
        // The peer can see its socket close before the client has left the list, so the count is
        // polled. Waiting for zero also keeps one case's client out of the next.
        EXPECT_TRUE(Eventually([] { return ClientCount() == 0; }));
        if (c.logged)
            EXPECT_TRUE(Logged(c.logged)) << platform::ToUtf8(testsupport::LogText());
        else
            EXPECT_FALSE(Logged(u"BT 127.0.0.1") || Logged(u"Request of"));
    }
}

// One connection is followed from a handshake sent in two parts, through naming and source
// exchange, to interest. The steps build on each other: the port read midway is needed for the
// last comparison.
TEST_F(PeerWire, AnIncomingPeerIsAnsweredBoundToItsTorrentAndNamed) {
    CDownload* download = AddSharedTorrent();
    // The states are written directly, so the count of verified pieces has to be set to match. Bit
    // fields start at the highest bit: pieces 0 and 2 of three give 1010 0000, the 0xA0 expected
    // below.
    download->m_pPieceStates[0] = download->m_pPieceStates[2] = CDownloadWithTorrent::pieceVerified;
    download->m_nVerifiedCount = 2;

    WirePeer peer = Incoming();
    EXPECT_TRUE(Eventually([] { return Logged(u"BT Client accept incoming connection from 127.0.0.1."); }));
    // These are 48 of the handshake's 68 bytes: 28 of header and 20 of info hash. That is enough
    // to pick the torrent, so our side answers with the same 48 bytes before it knows who the peer
    // is.
    peer.Send(kHeader + InfoHash(download));
    EXPECT_EQ(peer.Receive(48), kHeader + InfoHash(download));
    // Our peer id waits for the peer's.
    EXPECT_EQ(peer.Receive(1, 500), "");

    peer.Send(ExtendedPeerId());
    EXPECT_EQ(peer.Receive(20), kOwnPeerId);
    std::string bits;
    ASSERT_TRUE(peer.WaitForMessage(CBTPacket::BT_BITFIELD, bits));
    EXPECT_EQ(bits, "\xA0");
    EXPECT_TRUE(Logged(u"Established connection to 127.0.0.1 for \"movie\"."));

    WORD port = 0;
    WithClient([&](CBTClient* client) {
        EXPECT_TRUE(client->IsOnline() && client->m_bExtended);
        EXPECT_EQ(client->m_sUserAgent, u"XX 0.0.0.1");
        ASSERT_NE(client->m_pDownloadTransfer, nullptr);
        const CDownloadSource* source = client->m_pDownloadTransfer->m_pSource;
        // The download had no sources before, so the one made for this incoming peer must be its
        // first.
        ASSERT_EQ(source, download->m_pSourceFirst);
        EXPECT_TRUE(source->m_bPushOnly && source->m_bGUID);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(source->m_pGUID), 16),
                  ExtendedPeerId().substr(0, 16));
        // This is the port the peer connected from, picked by the system, so the expected source
        // response can't be written without reading it here.
        port = ntohs(client->m_pHost.sin_port);
    });

    // The client's own handshake names it and offers source exchange, which
    // we take up at once.
    peer.Send(Message(CBTPacket::BT_EXTENSION_HANDSHAKE, "d" + BStr("user-agent") + BStr("Tester 1.0") +
                                                             BStr("nickname") + BStr("alice") +
                                                             BStr("source-exchange") + BInt(2) + "e"));
    std::string payload;
    ASSERT_TRUE(peer.WaitForMessage(CBTPacket::BT_SOURCE_REQUEST, payload));
    // The line follows the reply.
    EXPECT_TRUE(Eventually([] {
        return Logged(u"BitTorrent coupling with 127.0.0.1 is extended protocol, identified \"Tester 1.0\".");
    }));
    WithClient([&](CBTClient* client) {
        // Offering version 2 is what turns exchange on; the table of the next test shows that
        // version 1 does not. The name and nick are also copied to the source, replacing what the
        // peer id suggested.
        EXPECT_TRUE(client->m_bExchange);
        EXPECT_EQ(client->m_sUserAgent, u"Tester 1.0");
        EXPECT_EQ(client->m_pDownloadTransfer->m_pSource->m_sServer, u"Tester 1.0");
        EXPECT_EQ(client->m_pDownloadTransfer->m_pSource->m_sNick, u"alice");
    });

    // The peer has every piece; we miss one, so we are interested.
    peer.Send(Message(CBTPacket::BT_BITFIELD, "\xE0"));
    ASSERT_TRUE(peer.WaitForMessage(CBTPacket::BT_INTERESTED, payload));

    // Our sources, the peer itself among them.
    peer.Send(Message(CBTPacket::BT_SOURCE_REQUEST));
    ASSERT_TRUE(peer.WaitForMessage(CBTPacket::BT_SOURCE_RESPONSE, payload));
    // The comparison is byte for byte, so the order of the keys counts too. The three closing
    // letters end the peer's dictionary, the list and the outer dictionary.
    EXPECT_EQ(payload, "d" + BStr("peers") + "ld" + BStr("peer id") + BStr(ExtendedPeerId()) + BStr("ip") +
                           BStr("127.0.0.1") + BStr("port") + BInt(port) + "eee");
}

// Each case sends one bad message on a fresh online connection. Either the connection closes with
// the given line, or a valid message sent afterwards must still work and the client's state must
// show no trace beyond what the case allows.
TEST_F(PeerWire, HostileMessagesCloseTheConnectionOrAreIgnored) {
    CDownload* download = AddSharedTorrent();
    // The dictionary is 28 bytes long, which the oversized case builds on: 27 bytes without the
    // closing letter, 5 for "3:pad", 4 for "988:", 988 of padding and 1 to close make 1025. The 9
    // subtracted there is the 5 and the 4.
    const std::string agent = "d" + BStr("user-agent") + BStr("Tester 1.0") + "e";
    const struct {
        const char* what;
        std::string peerId, message;
        const char16_t* closedWith; // null: ignored, the connection goes on
        bool coupled = false;       // read as the client's extension handshake
        // The default is the name taken from the peer id, which stays when the handshake is
        // ignored or carries no user agent. In the log-breaking case the carriage return, the line
        // feed and 0x7F each become a question mark.
        const char16_t* agent = u"XX 0.0.0.1";
    } cases[] = {
        {"a frame longer than any message", ExtendedPeerId(), BigEndian(0x100000) + "\x07",
         u"BT 127.0.0.1 sent a message longer than 131081 bytes."},
        {"a bit field longer than the pieces", ExtendedPeerId(),
         Message(CBTPacket::BT_BITFIELD, std::string("\xE0\x00", 2)),
         u"BT 127.0.0.1 sent a bit field of 2 bytes for 3 pieces."},
        {"an extension handshake of 1025 bytes", ExtendedPeerId(),
         Message(CBTPacket::BT_EXTENSION_HANDSHAKE, agent.substr(0, agent.size() - 1) + BStr("pad") +
                                                        BStr(std::string(1025 - agent.size() - 9, 'p')) +
                                                        "e"),
         nullptr},
        {"an extension handshake that is no bencoding", ExtendedPeerId(),
         Message(CBTPacket::BT_EXTENSION_HANDSHAKE, "d10:user-agent"), nullptr},
        {"an extension handshake from a client that is not extended", std::string(20, '\0'),
         Message(CBTPacket::BT_EXTENSION_HANDSHAKE, agent), nullptr},
        {"source exchange 1", ExtendedPeerId(),
         Message(CBTPacket::BT_EXTENSION_HANDSHAKE, "d" + BStr("source-exchange") + BInt(1) + "e"), nullptr,
         true},
        {"a user agent that would break the log's line", ExtendedPeerId(),
         Message(CBTPacket::BT_EXTENSION_HANDSHAKE,
                 "d" + BStr("user-agent") + BStr("Evil\r\nAgent\x7F") + "e"),
         nullptr, true, u"Evil??Agent?"},
        {"a HAVE of five bytes", ExtendedPeerId(), Message(CBTPacket::BT_HAVE, std::string("\0\0\0\0\0", 5)),
         nullptr},
        {"a HAVE past the last piece", ExtendedPeerId(), Message(CBTPacket::BT_HAVE, BigEndian(3)), nullptr},
        {"a truncated REQUEST", ExtendedPeerId(), Message(CBTPacket::BT_REQUEST, "\0\0\0"), nullptr},
        {"a source request without source exchange", ExtendedPeerId(), Message(CBTPacket::BT_SOURCE_REQUEST),
         nullptr},
        {"an unknown type", ExtendedPeerId(), Message(99, "whatever"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLog();
        // The 68 bytes of our handshake are read in here, so what the peer receives from now on is
        // messages.
        WirePeer peer = OnlinePeer(download, c.peerId);
        peer.Send(c.message);
        if (c.closedWith) {
            EXPECT_TRUE(peer.WaitClosed());
            EXPECT_TRUE(Eventually([] { return ClientCount() == 0; }));
            EXPECT_TRUE(Logged(c.closedWith)) << platform::ToUtf8(testsupport::LogText());
            continue;
        }
        // A later message is still read: a HAVE of a piece we miss makes us
        // interested.
        peer.Send(Message(CBTPacket::BT_HAVE, BigEndian(1)));
        std::string payload;
        // Messages are read in order, so our interest proves that the bad one before it has been
        // dealt with. The checks that follow need no polling for that reason.
        ASSERT_TRUE(peer.WaitForMessage(CBTPacket::BT_INTERESTED, payload));
        WithClient([&](CBTClient* client) {
            // An id that starts with a zero byte marks the client that is not extended, which goes
            // by the plain protocol name instead.
            EXPECT_EQ(client->m_sUserAgent, c.peerId[0] ? c.agent : u"BitTorrent");
            EXPECT_FALSE(client->m_bExchange);
        });
        EXPECT_EQ(Logged(u"coupling"), c.coupled);
        peer.Close();
        // The next case counts on being the only connection, as WithClient expects exactly one.
        EXPECT_TRUE(Eventually([] { return ClientCount() == 0; }));
    }
}

// After its handshake the peer sends nothing. Our own keep-alives must not count as input, or the
// connection would never be dropped.
TEST_F(PeerWire, KeepAlivesGoOutAndASilentPeerIsDropped) {
    SetOption(Options.Torrent.LP, 400);   // a keep-alive after 200 ms without output
    SetOption(Options.Torrent.LTO, 1500); // dropped after 3 s without input
    CDownload* download = AddSharedTorrent();
    WirePeer peer = OnlinePeer(download);
    std::string payload;
    // The choking round may unchoke the peer first.
    ASSERT_TRUE(peer.WaitForMessage(-1, payload));
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_TRUE(Eventually([] { return Logged(u"BT Losing connection with 127.0.0.1."); }));
}

TEST_F(PeerWire, APeerThatNeverFinishesItsHandshakeIsDropped) {
    SetOption(Options.Connection.dwTOH, 500);
    AddSharedTorrent();
    WirePeer peer = Incoming();
    // Only the header goes out and no info hash follows. The peer then stays connected and silent,
    // so nothing but the handshake time-out can end the connection.
    peer.Send(kHeader.substr(0, 30));
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_TRUE(Eventually([] { return Logged(u"BT Timeout handshaking with 127.0.0.1."); }));
}

TEST_F(PeerWire, OurConnectionToAPeerHandshakesAndChecksItsAnswer) {
    CDownload* download = AddSharedTorrent();
    // The wrong answer comes first, then the right one. Each pass has its own listener and source,
    // so the refused source plays no part in the second.
    for (const bool rightTorrent : {false, true}) {
        SCOPED_TRACE(rightTorrent);
        ClearLog();
        WireListener listener;
        CDownloadSource* source = nullptr;
        {
            // The lock keeps the Transfers thread away until source and transfer point at each
            // other. It is released before the peer is accepted, because that thread needs it to
            // carry the handshake on.
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            IN_ADDR loopback = {};
            loopback.s_addr = inet_addr("127.0.0.1");
            source = new CDownloadSource(download, nullptr, &loopback, listener.port());
            download->AppendSource(source);
            auto* transfer = new CDownloadTransferBT(source, nullptr);
            source->m_pTransfer = transfer;
            ASSERT_TRUE(transfer->StartConnection());
        }
        EXPECT_TRUE(Logged(u"BT connecting to 127.0.0.1."));
        WirePeer peer = listener.Accept();
        // When we connect, all 68 bytes go out at once, our peer id included; only an incoming
        // peer has to show its id first.
        EXPECT_EQ(peer.Receive(68), kHeader + InfoHash(download) + kOwnPeerId);
        EXPECT_TRUE(Logged(u"BT Handshaking with 127.0.0.1."));

        if (!rightTorrent) {
            peer.Send(Handshake(std::string(20, 'w'), ExtendedPeerId()));
            EXPECT_TRUE(peer.WaitClosed());
            EXPECT_TRUE(Eventually([] { return Logged(u"BT 127.0.0.1 reponses with wrong file."); }));
            EXPECT_TRUE(Eventually([] { return ClientCount() == 0; }));
            continue;
        }
        // Handshake and bit field go out in one send, so bytes that arrive behind the handshake
        // must be kept and read as a message. 0x40 is 0100 0000, piece 1 alone, which we miss.
        peer.Send(Handshake(InfoHash(download), ExtendedPeerId()) + Message(CBTPacket::BT_BITFIELD, "\x40"));
        std::string payload;
        ASSERT_TRUE(peer.WaitForMessage(CBTPacket::BT_INTERESTED, payload));
        WithClient([&](CBTClient* client) {
            EXPECT_TRUE(client->IsOnline());
            EXPECT_EQ(client->m_pDownloadTransfer->m_pSource, source);
            EXPECT_TRUE(source->m_bGUID);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(source->m_pGUID), 16),
                      ExtendedPeerId().substr(0, 16));
        });
        // The peer chokes and goes away: the connection closes, the source waits.
        peer.Close();
        EXPECT_TRUE(Eventually([] { return Logged(u"BT Dropping connection with 127.0.0.1."); }));
        EXPECT_TRUE(Eventually([] { return ClientCount() == 0; }));
        // Taken only after the polling, since the Transfers thread needs this lock to remove the
        // client. The source outlives its connection: it stays with the download, its transfer
        // pointer cleared.
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        EXPECT_EQ(source->m_pTransfer, nullptr);
        EXPECT_NE(source->m_tAttempt, 0u);
    }
}

} // namespace
} // namespace bttest
