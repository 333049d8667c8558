/*
 * Keeps the list of peer connections and stands as the target for BitTorrent handshakes from its
 * construction to its destruction. An accepted connection goes to a new client; closing works
 * through each client's own Close, which shortens the list as it runs.
 */
#include "bittorrent/BTClients.h"

#include "bittorrent/BTClient.h"
#include "downloads/Download.h"
#include "net/Transfers.h"

CBTClients::CBTClients() { CHandshakes::SetTarget(CHandshakes::kindBitTorrent, this); }

CBTClients::~CBTClients() {
    // Unset first: a connection handed over after Clear would stay on the list of a destroyed
    // registry.
    CHandshakes::SetTarget(CHandshakes::kindBitTorrent, nullptr);
    Clear();
}

BOOL CBTClients::OnAccept(CConnection* connection) {
    CSingleLock lock(&Transfers.m_pSection);
    if (!lock.Lock(kAcceptWait))
        return FALSE;
    auto* client = new CBTClient();
    client->AttachTo(connection);
    return TRUE;
}

void CBTClients::Clear() {
    // Each close takes the connection off the list.
    while (!m_pList.IsEmpty())
        m_pList.GetHead()->Close();
}

void CBTClients::CloseDownload(const CDownloadWithTorrent* download) {
    for (POSITION pos = m_pList.GetHeadPosition(); pos;) {
        CBTClient* client = m_pList.GetNext(pos);
        if (client->m_pDownload == download) {
            client->Close();
            // The close may have closed others too: start over.
            pos = m_pList.GetHeadPosition();
        }
    }
}

void CBTClients::Add(CBTClient* client) {
    if (!m_pList.Find(client))
        m_pList.AddTail(client);
}

void CBTClients::Remove(CBTClient* client) {
    if (POSITION pos = m_pList.Find(client))
        m_pList.RemoveAt(pos);
}
