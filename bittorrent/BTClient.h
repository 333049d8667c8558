// CBTClient: one TCP connection to a BitTorrent peer. It performs the
// handshake, binds the connection to a torrent download, frames and dispatches
// the peer wire messages, keeps the connection alive or drops it on time-outs,
// and carries the two sides of the exchange: the download side (what we fetch
// from the peer) and the upload side (what the peer fetches from us). With a
// peer whose peer id marks an extended client it also speaks the extension
// messages 128 to 130.
//
// A peer connection runs on the Transfers thread under the transfers lock. It
// deletes itself when it closes.
#pragma once

#include "net/Transfers.h"

class CBTPacket;
class CDownload;
class CDownloadTransferBT;
class CUploadTransferBT;

class CBTClient : public CTransfer {
public:
    // The 20 bytes every handshake begins with.
    static constexpr BYTE kProtocolHeader[20] = {19,  'B', 'i', 't', 'T', 'o', 'r', 'r', 'e', 'n',
                                                 't', ' ', 'p', 'r', 'o', 't', 'o', 'c', 'o', 'l'};
    // The handshake before the peer id: header, 8 reserved bytes, info hash.
    static constexpr DWORD kHeaderLength = 48;
    static constexpr DWORD kPeerIdLength = 20;
    // The largest extension handshake read.
    static constexpr DWORD kMaxExtendedHandshake = 1024;

    // Joins BTClients.
    CBTClient();
    ~CBTClient() override;

    // An accepted connection: takes its socket and buffers over.
    void AttachTo(CConnection* connection);
    // Once: closes both sides, closes the connection and deletes the object.
    void Close() override;
    // Connects to the download side's source; FALSE when the connect cannot be
    // started.
    BOOL ConnectForTransfer(CDownloadTransferBT* transfer);

    // Appends the packet's wire form to the output, drops one reference when
    // release is set, and sends.
    void Send(CBTPacket* packet, BOOL release = TRUE);
    // The 20-byte header, 8 zero bytes and the info hash, then the own peer id,
    // as asked; then sends.
    void SendHandshake(BOOL header, BOOL peerId);

    BOOL IsOnline() const { return m_bOnline; }

    BOOL m_bExtended = FALSE;                           // the peer id marks an extended client
    BOOL m_bExchange = FALSE;                           // the peer offered source exchange
    CUploadTransferBT* m_pUploadTransfer = nullptr;     // owned
    CDownload* m_pDownload = nullptr;                   // not owned
    CDownloadTransferBT* m_pDownloadTransfer = nullptr; // owned by the download
    BOOL m_bShake = FALSE;                              // the 48-byte header was read
    BOOL m_bOnline = FALSE;                             // the peer id was read and both sides exist
    BOOL m_bClosing = FALSE;                            // Close has begun
    BYTE m_pPeerID[kPeerIdLength] = {};

protected:
    // Time-outs and keep-alive, then both sides' steps.
    BOOL OnRun() override;
    // An outgoing connect completed: the whole handshake goes out.
    BOOL OnConnected() override;
    // The handshake while not online, then the messages.
    BOOL OnRead() override;
    BOOL OnWrite() override;
    void OnDropped(BOOL error) override;

private:
    // The header, the info hash and the download it names.
    BOOL OnHandshake1();
    // The peer id; the connection goes online.
    BOOL OnHandshake2();
    BOOL OnOnline();
    // Every complete message in the input, in order.
    BOOL ReadPackets();
    // FALSE when the handler closed the connection.
    BOOL OnPacket(CBTPacket* packet);
    // A change of either side's choke or interest: the torrent's choking
    // round runs again (when its last one is not too recent). TRUE.
    BOOL RunChoking();
    void OnExtendedHandshake(CBTPacket* packet);
    BOOL OnSourceRequest(CBTPacket* packet);
    // Names the peer's client from its peer id.
    void IdentifyPeerClient();
    // The peer's client name, for the connection and both sides.
    void SetUserAgent(const CString& name);
};

// The extended-peer test: some byte of 0 to 15 is not zero and, for k = 0 to
// 3, byte 16 + k is byte 15 - k XOR byte k.
BOOL IsExtendedPeerId(const BYTE* peerId);
// The name of the client a 20-byte peer id comes from.
CString PeerClientName(const BYTE* peerId);
