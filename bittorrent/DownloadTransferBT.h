// CDownloadTransferBT: the download side of one BitTorrent peer connection.
// It has no socket of its own and sends through its peer connection. It keeps
// which pieces the peer has, whether we are interested and whether the peer
// chokes us, keeps a short pipeline of block requests, takes the blocks the
// peer sends for them into the download, and asks extended peers for more
// sources.
//
// A peer is outside input: a block is written only when it lies inside one
// request still outstanding at this peer, and that request is then answered,
// so no block is written twice and none is larger than a request.
#pragma once

#include <vector>

#include "downloads/DownloadTransfer.h"

class CBTClient;
class CBTPacket;

class CDownloadTransferBT : public CDownloadTransfer {
public:
    // The least time between two periodic steps.
    static constexpr DWORD kStepInterval = 2000;
    // The block size when "Torrent.RSZ" is 0: the one every client serves.
    static constexpr DWORD kStandardBlock = 16384;

    // One block asked for with a REQUEST and not yet received.
    struct CRequest {
        QWORD offset;
        QWORD length;
    };

    // With a peer connection, an incoming peer attached to the download.
    CDownloadTransferBT(CDownloadSource* source, CBTClient* client);

    // A new peer connection to the source.
    BOOL StartConnection() override;
    // The peer connection went online; FALSE, with the transfer closed, when
    // the download cannot take data.
    BOOL OnConnected() override;
    // Interest and requests every kStepInterval, then source requests to
    // peers that offered source exchange.
    BOOL OnRun() override;
    // Detaches from the peer connection, which stays open for its upload side
    // when online and is closed otherwise; then the transfer goes.
    void Close(CloseReason reason) override;
    // The peer connection is closing: it is forgotten before the close.
    void DetachClient() { m_pClient = nullptr; }
    // Measures the rate and keeps it as the source's speed.
    DWORD GetRate() override;
    // The peer connection's input rate; 0 without one.
    DWORD MeasureRate() override;
    BOOL SubtractRequests(CFragmentNode** wanted) override;
    // Sends CANCEL for every request that overlaps the range and forgets it.
    BOOL CancelRequests(QWORD offset, QWORD length) override;
    CString GetStateText(BOOL longText) const override;

    BOOL OnChoke(CBTPacket* packet);
    BOOL OnUnchoke(CBTPacket* packet);
    BOOL OnHave(CBTPacket* packet);
    BOOL OnBitfield(CBTPacket* packet);
    BOOL OnPiece(CBTPacket* packet);
    BOOL OnSourceResponse(CBTPacket* packet);
    // Tells an online peer that we now have the piece.
    void SendHave(DWORD piece);

    // The largest block asked for in one request.
    static QWORD GetRequestSize();

    CBTClient* m_pClient;
    BOOL m_bChoked = TRUE;
    BOOL m_bInterested = FALSE;
    // One byte per piece, 1 when the peer has it; empty until its first
    // BITFIELD or HAVE.
    std::vector<BYTE> m_pAvailable;
    // Each request on its own, in the order sent.
    std::vector<CRequest> m_pRequested;
    DWORD m_tRunThrottle = 0;
    DWORD m_tSourceRequest;

private:
    // We are interested while the peer has a piece of a range still empty.
    void SendInterest();
    BOOL HasWantedPiece() const;
    // Fills the pipeline up to "Torrent.RP" requests while unchoked and
    // interested; enters endgame once every empty range is asked for.
    void SendRequests();
    // The next block to ask for out of the wanted ranges; FALSE when the peer
    // has none of them.
    BOOL SelectBlock(const CFragmentNode* wanted, QWORD& offset, QWORD& length) const;
    BOOL HasPiece(QWORD piece) const;
    // The request that holds the whole range; null when none does.
    const CRequest* FindRequest(QWORD offset, QWORD length) const;
    void SendRequestPacket(BYTE type, const CRequest& request);
    // A CANCEL for every request, then none is left.
    void CancelAllRequests();
};
