// CBTClients: the registry of every BitTorrent peer connection, and the taker
// of incoming connections whose first bytes are a BitTorrent handshake.
//
// The list has no lock of its own: it changes only under the transfers lock,
// on which every peer connection is served.
#pragma once

#include "net/Handshakes.h"
#include "platform/core/list.h"
#include "platform/core/types.h"

class CBTClient;
class CDownloadWithTorrent;

class CBTClients : public CHandshakeTarget {
public:
    // How long the listener's hand-over tries for the transfers lock: the
    // listener holds its own lock, which code under the transfers lock takes.
    static constexpr DWORD kAcceptWait = 250;

    // Takes the listener's BitTorrent connections from now on.
    CBTClients();
    // Closes every peer connection left, and takes no more.
    ~CBTClients();
    CBTClients(const CBTClients&) = delete;
    CBTClients& operator=(const CBTClients&) = delete;

    // Called by the listener thread for a connection whose first bytes are a
    // BitTorrent handshake: a new peer connection takes its socket and buffers
    // over. FALSE when the transfers lock cannot be had in kAcceptWait ms; the
    // listener then drops the connection.
    BOOL OnAccept(CConnection* connection) override;

    // Closes every peer connection.
    void Clear();
    // Closes every peer connection bound to the download, which is going.
    void CloseDownload(const CDownloadWithTorrent* download);

    // The peer connection's constructor and destructor.
    void Add(CBTClient* client);
    void Remove(CBTClient* client);
    INT_PTR GetCount() const { return m_pList.GetCount(); }

    CList<CBTClient*> m_pList;
};

extern CBTClients BTClients;
