// CUploadTransferBT: the upload side of one BitTorrent peer connection: what
// the peer asks of us. It has no socket of its own and is owned by its peer
// connection. Until the torrent's choking unchokes the peer, it only follows
// the peer's interest and ignores its requests, as a choked peer's are.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CBTClient;
class CBTPacket;
class CDownload;

class CUploadTransferBT {
public:
    // Joins the download's uploads.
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
    // Leaves the peer connection, which closes, and goes.
    void Close();

    CBTClient* m_pClient;
    CDownload* m_pDownload;
    CString m_sUserAgent = u"BitTorrent";
    BOOL m_bInterested = FALSE;
};
