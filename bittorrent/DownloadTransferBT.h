// CDownloadTransferBT: the download side of one BitTorrent peer connection.
// It has no socket of its own and sends through its peer connection. It keeps
// which pieces the peer has, whether we are interested and whether the peer
// chokes us.
#pragma once

#include <vector>

#include "downloads/DownloadTransfer.h"

class CBTClient;
class CBTPacket;

class CDownloadTransferBT : public CDownloadTransfer {
public:
    // The least time between two periodic steps.
    static constexpr DWORD kStepInterval = 2000;

    // With a peer connection, an incoming peer attached to the download.
    CDownloadTransferBT(CDownloadSource* source, CBTClient* client);

    // A new peer connection to the source.
    BOOL StartConnection() override;
    // The peer connection went online; FALSE, with the transfer closed, when
    // the download cannot take data.
    BOOL OnConnected() override;
    BOOL OnRun() override;
    // Detaches from the peer connection, which stays open for its upload side
    // when online and is closed otherwise; then the transfer goes.
    void Close(CloseReason reason) override;
    // The peer connection is closing: it is forgotten before the close.
    void DetachClient() { m_pClient = nullptr; }

    BOOL OnChoke(CBTPacket* packet);
    BOOL OnUnchoke(CBTPacket* packet);
    BOOL OnHave(CBTPacket* packet);
    BOOL OnBitfield(CBTPacket* packet);

    CBTClient* m_pClient;
    BOOL m_bChoked = TRUE;
    BOOL m_bInterested = FALSE;
    // One byte per piece, 1 when the peer has it; empty until its first
    // BITFIELD or HAVE.
    std::vector<BYTE> m_pAvailable;
    DWORD m_tRunThrottle = 0;

private:
    // We are interested while the peer has a piece of a range still empty.
    void SendInterest();
    BOOL HasWantedPiece() const;
};
