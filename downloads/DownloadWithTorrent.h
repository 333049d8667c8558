// The fifth layer of a download: what makes it a torrent. The metainfo, the
// announce state, one state byte per piece and the uploads to peers.
#pragma once

#include <vector>

#include "bittorrent/BTInfo.h"
#include "downloads/DownloadWithFile.h"

class CBTClient;
class CBTPacket;
class CDownloadTransferBT;
class CUploadTransferBT;

class CDownloadWithTorrent : public CDownloadWithFile {
public:
    // Piece states.
    enum : BYTE { pieceUnknown = 0, pieceFailed = 1, pieceVerified = 2, piecePartial = 3, pieceReceived = 4 };
    static constexpr int kKeyLength = 5;

    CDownloadWithTorrent();
    // Closes the peer connections bound to the download.
    ~CDownloadWithTorrent() override;

    // Attaches a copy of a valid metainfo to a download that has none, makes
    // its piece states and keeps a copy of the ".torrent" file in
    // "Downloads.Torrent".
    BOOL SetTorrent(const CBTInfo& torrent);
    // The torrent's part of the download's step; FALSE stops the rest of it.
    BOOL RunTorrent(DWORD now);
    // While an announce runs and the file is there, at most every 15 s: an
    // update announce at once asks for more peers, and the next one waits
    // "Torrent.DTP" again.
    virtual BOOL RequestMoreSources();
    // Makes a new peer id when there is none ("-vB", the four version
    // numbers as digits and "-" before twelve random bytes with
    // "Torrent.SPI", else twenty random bytes). FALSE when one existed.
    BOOL MakePeerId();
    // Decides who may download from us, at most every 2 s (now 0: the
    // current tick): an optimistic peer drawn from the interested ones every
    // "Torrent.RPR" ms, then the fastest interested uploads and the peers we
    // download from fastest, "Torrent.ULC" in all, are unchoked; the other
    // interested peers are choked, and peers not interested are unchoked.
    void RunChoking(DWORD now = 0);
    // The upload side of a peer connection joins or leaves the list.
    void AddUpload(CUploadTransferBT* upload);
    void RemoveUpload(CUploadTransferBT* upload);
    // Closes every upload, and so its peer connection.
    void CloseUploads();
    // The download side for a peer that connected to us and passed the
    // handshake: its source (found by the peer id's first 16 bytes, or a new
    // push source) gets a new transfer over the connection. Null while moving
    // or paused, when the source is refused or already has a transfer.
    CDownloadTransferBT* AttachClient(CBTClient* client);
    // A BITFIELD of the verified pieces, most significant bit first; null
    // when no piece is verified.
    CBTPacket* CreateBitfieldPacket() const;
    // Sends an owed "stopped" announce, leaves the announcing state, closes
    // the uploads and forgets the peer id, so that the next start makes a new
    // one.
    void StopTorrent();
    BOOL IsSeeding() const { return m_bSeeding; }
    // A tracker request's outcome: success clears the tracker error; a failure
    // sets it and schedules the next announce: an hour after a tracker's
    // reason (which becomes the status text), else after a wait that grows
    // with the failures, and half an hour once they pass "Torrent.MTR".
    void OnTrackerResult(BOOL success, LPCTSTR reason = nullptr);
    // A block arrived and some of its piece is still missing, or none is: the
    // piece's state moves as the received blocks say. A piece that came in
    // one block is received too.
    void MarkPiecePartial(DWORD piece);
    void MarkPieceReceived(DWORD piece);
    // Every peer is told that we now have the piece.
    void OnPieceVerified(DWORD piece);
    // New transfers are always allowed.
    BOOL CanFinish() const { return TRUE; }
    void Serialize(CArchive& ar, int version) override;

    CBTInfo m_pTorrent;
    BOOL m_bAnnouncing = FALSE;      // "started" was sent; "stopped" is owed
    BOOL m_bTrackerAnswered = FALSE; // a tracker reply carried an interval
    DWORD m_tNextAnnounce = 0;
    QWORD m_nUploaded = 0;
    QWORD m_nDownloaded = 0;
    BOOL m_bTrackerError = FALSE;
    CString m_sTrackerStatus;
    DWORD m_nTrackerFailures = 0;
    BOOL m_bEndgame = FALSE;
    BYTE m_pPeerID[20] = {};
    CString m_sKey; // the tracker key
    std::vector<BYTE> m_pPieceStates;
    DWORD m_nPieceCount = 0;
    DWORD m_nPieceSize = 0;
    DWORD m_nVerifiedCount = 0;
    DWORD m_nReceivedCount = 0;
    DWORD m_nPartialCount = 0;
    BOOL m_bSeeding = FALSE;
    std::vector<CUploadTransferBT*> m_pUploads; // not owned
    DWORD m_tLastChoke = 0;
    BOOL m_bChokeRun = FALSE; // a choking round has run
    DWORD m_tLastSourceRequest = 0;

protected:
    // Sends the owed "stopped" announce and leaves the announcing state; also
    // when the whole download goes.
    void SendStoppedAnnounce();

private:
    // The numbers of wanted peers of a "started" and of an update announce.
    WORD GetStartedNumWant() const;
    WORD GetUpdateNumWant() const;
    void TakePieces();
    void CountPieces();
};
