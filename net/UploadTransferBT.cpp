/*
 * Keeps the peer's interest and our choke as flags, and stays on the download's upload list from
 * constructor to destructor. Close deletes the object, so it must live on the heap and not be
 * touched afterwards.
 */
#include "net/UploadTransferBT.h"

#include "app/BrisvaneApp.h"
#include "bittorrent/BTClient.h"
#include "bittorrent/BTPacket.h"
#include "downloads/Download.h"

CUploadTransferBT::CUploadTransferBT(CBTClient* client, CDownload* download)
    : m_pClient(client), m_pDownload(download) {
    m_pDownload->AddUpload(this);
}

CUploadTransferBT::~CUploadTransferBT() { m_pDownload->RemoveUpload(this); }

BOOL CUploadTransferBT::OnInterested(CBTPacket*) {
    m_bInterested = TRUE;
    return TRUE;
}

BOOL CUploadTransferBT::OnNotInterested(CBTPacket*) {
    m_bInterested = FALSE;
    return TRUE;
}

BOOL CUploadTransferBT::OnRequest(CBTPacket*) { return TRUE; }

BOOL CUploadTransferBT::OnCancel(CBTPacket*) { return TRUE; }

void CUploadTransferBT::SetChoke(BOOL choke) {
    // The peer starts choked, so a first SetChoke(TRUE) sends nothing.
    if (m_bChoked == choke)
        return;
    m_bChoked = choke;
    if (!m_pClient)
        return;
    m_pClient->Send(CBTPacket::New(choke ? CBTPacket::BT_CHOKE : CBTPacket::BT_UNCHOKE));
    theApp.Message(MSG_DEBUG, u"%s upload to %s", choke ? u"Choking" : u"Unchoking", m_pClient->m_sAddress);
}

DWORD CUploadTransferBT::GetAverageSpeed() const {
    if (!m_pClient)
        return 0;
    // m_nMeasure holds the last measurement, so the meters are brought up to date before it is
    // read.
    m_pClient->UpdateMeters();
    return m_pClient->m_mOutput.m_nMeasure;
}

void CUploadTransferBT::Close() {
    if (CBTClient* client = m_pClient) {
        // Both links are cut before the client closes, so its Close finds no upload to come back
        // to.
        m_pClient = nullptr;
        client->m_pUploadTransfer = nullptr;
        client->Close();
    }
    delete this;
}
