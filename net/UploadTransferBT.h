// CUploadTransferBT: the upload side of one BitTorrent peer connection: what
// the peer asks of us. It has no socket of its own and is owned by its peer
// connection. It follows the peer's interest and carries the choke the
// torrent's choking round decides; serving requests is not built yet, so the
// peer's requests are ignored.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CBTClient;
class CBTPacket;
class CDownload;

class CUploadTransferBT {
public:
    // Optimistic states of the choking round.
    enum : int { optimisticNever = 0, optimisticWas = 1, optimisticNow = 2 };

    // Joins the download's uploads; the peer starts choked.
    CUploadTransferBT(CBTClient* client, CDownload* download);
    ~CUploadTransferBT();
    CUploadTransferBT(const CUploadTransferBT&) = delete;
    CUploadTransferBT& operator=(const CUploadTransferBT&) = delete;

    BOOL OnConnected() { return TRUE; }
    BOOL OnRun() { return TRUE; }
    BOOL OnInterested(CBTPacket* packet);
    BOOL OnNotInterested(CBTPacket* packet);
    BOOL OnRequest(CBTPacket* packet);
    BOOL OnCancel(CBTPacket* packet);
    // Sends CHOKE or UNCHOKE when the choke changes.
    void SetChoke(BOOL choke);
    // What the peer connection sends, in bytes per second: the speed the
    // choking round ranks uploads by.
    DWORD GetAverageSpeed() const;
    // Leaves the peer connection, which closes, and goes.
    void Close();

    CBTClient* m_pClient;
    CDownload* m_pDownload;
    CString m_sUserAgent = u"BitTorrent";
    BOOL m_bInterested = FALSE;
    BOOL m_bChoked = TRUE;
    int m_nOptimistic = optimisticNever;
    DWORD m_tOptimistic = 0; // when it became optimistic
};
