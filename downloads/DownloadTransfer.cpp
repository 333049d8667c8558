#include "downloads/DownloadTransfer.h"

#include <algorithm>
#include <cstdlib>

#include "app/Options.h"
#include "bittorrent/DownloadTransferBT.h"
#include "downloads/Download.h"
#include "downloads/DownloadSource.h"
#include "platform/core/random.h"
#include "ui/Skin.h"

namespace {

// The sort key of a source by its transfer's state; kUnsorted sends it to the tail.
constexpr DWORD kUnsorted = 13;
constexpr DWORD kOrder[] = {kUnsorted, 12, 10, 4, 0, 4, 1, 2, 3, 12, 8, 6, 9};
constexpr DWORD kStateCount = sizeof(kOrder) / sizeof(kOrder[0]);
// A BitTorrent peer online with no request running, by our interest and its choke.
constexpr DWORD kInterestedChoked = 7;
constexpr DWORD kInterestedUnchoked = 10;
constexpr DWORD kUninterested = 11;
constexpr DWORD kMaxQueueKey = 10000;

// The string-table texts of the states, by state.
constexpr UINT kStateText[] = {1176, 1167, 1168, 1169, 1170, 1169, 1176, 1171, 1172, 1173, 1174, 1175, 1176};
constexpr UINT kUnknownText = 1176;

} // namespace

CDownloadTransfer::CDownloadTransfer(CDownloadSource* source, DWORD protocol)
    : m_nProtocol(protocol), m_pDownload(source->m_pDownload), m_pSource(source) {
    m_pDownload->AddTransfer(this);
}

CDownloadTransfer::~CDownloadTransfer() = default;

void CDownloadTransfer::Close(CloseReason reason) {
    SetState(dtsNull);
    CTransfer::Close();
    if (CDownloadSource* source = m_pSource) {
        m_pSource = nullptr;
        source->m_pTransfer = nullptr;
        if (reason == closeRemoval)
            source->Remove(FALSE, TRUE);
        else
            source->OnFailure(reason == closeKeep);
    }
    m_pDownload->RemoveTransfer(this);
    delete this;
}

DWORD CDownloadTransfer::MeasureRate() {
    UpdateMeters();
    return m_mInput.m_nMeasure;
}

DWORD CDownloadTransfer::SortKey(DWORD state) const {
    DWORD key = state < kStateCount ? kOrder[state] : kUnsorted;
    if (key == kUnsorted)
        return key;
    if (state == dtsTorrent && m_nProtocol == CDownloadSource::kProtocolBT) {
        const auto* bt = static_cast<const CDownloadTransferBT*>(this);
        key = !bt->m_bInterested ? kUninterested : bt->m_bChoked ? kInterestedChoked : kInterestedUnchoked;
    }
    key <<= 8;
    if (m_nProtocol != CDownloadSource::kProtocolHTTP)
        key += m_nProtocol & 0xFF;
    key <<= 16;
    if (state == dtsQueued)
        key += std::min(m_nQueuePos, kMaxQueueKey);
    return key;
}

void CDownloadTransfer::SetState(DWORD state) {
    if (m_pDownload && m_pSource && !m_pDownload->IsPaused()) {
        if (Options.Downloads.bSS) {
            const DWORD key = SortKey(state);
            if (key == kUnsorted) {
                m_pDownload->MoveSource(m_pSource, FALSE);
                m_pSource->m_nSortOrder = CDownloadSource::kUnsortedOrder;
            } else {
                m_pSource->m_nSortOrder = key;
                m_pDownload->SortSource(m_pSource);
            }
        } else if (state == dtsDownloading && m_nState != dtsDownloading) {
            m_pDownload->MoveSource(m_pSource, TRUE);
        } else if (state != dtsDownloading && m_nState == dtsDownloading) {
            m_pDownload->MoveSource(m_pSource, FALSE);
        }
    }
    m_nState = state;
}

void CDownloadTransfer::ChunkRange(QWORD& offset, QWORD& length, QWORD chunk, BOOL pieceAligned) const {
    if (m_pSource && m_pSource->m_bWholeRange)
        return;
    const QWORD most = Options.Downloads.SZC;
    if (chunk >= most || chunk > 0xFFFFFFFFull)
        chunk = most;
    if (pieceAligned) {
        if (const QWORD piece = m_pDownload->GetVerifyPieceSize(m_pDownload->m_nVerifyKind))
            chunk = std::max(chunk, piece + piece / 2);
        if (Options.Downloads.SCT && m_nDownloaded == 0)
            chunk = Options.Downloads.SCT;
    }
    if (chunk == 0 || length <= chunk)
        return;
    if (m_pDownload->HasData() && offset != 0) {
        // Transfers that join a download under way spread over the range
        // instead of all asking for its first bytes.
        const QWORD count = (length + chunk - 1) / chunk;
        const QWORD start = (static_cast<QWORD>(rand()) % count) * chunk;
        offset += start;
        length = std::min(chunk, length - start);
        return;
    }
    length = chunk;
}

CString CDownloadTransfer::GetStateText(BOOL longText) const {
    CString text;
    Skin.LoadString(text, m_nState < kStateCount ? kStateText[m_nState] : kUnknownText);
    if (m_nState != dtsQueued)
        return text;
    CString queue;
    if (!longText) {
        if (m_nQueueLen)
            queue.Format(u"Q %i of %i", m_nQueuePos, m_nQueueLen);
        else
            queue.Format(u"Q #%i", m_nQueuePos);
    } else if (!m_sQueueName.IsEmpty()) {
        queue.Format(u"%s: %s: %i of %i", text, m_sQueueName, m_nQueuePos, m_nQueueLen);
    } else if (m_nQueueLen) {
        queue.Format(u"%s: %i of %i", text, m_nQueuePos, m_nQueueLen);
    } else {
        queue.Format(u"%s: #%i", text, m_nQueuePos);
    }
    return queue;
}
