// The choking round of a torrent: which interested peers may download from us.
#include <algorithm>
#include <vector>

#include "app/Options.h"
#include "bittorrent/BTClient.h"
#include "bittorrent/DownloadTransferBT.h"
#include "downloads/DownloadSource.h"
#include "downloads/DownloadWithTorrent.h"
#include "net/UploadTransferBT.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

namespace {

// The least time between two rounds.
constexpr DWORD kRoundInterval = 2000;
// Draw weights of an interested upload that was never optimistic and of one
// that was.
constexpr DWORD kFreshWeight = 3;
constexpr DWORD kUsedWeight = 1;

bool Contains(const std::vector<CBTClient*>& set, const CBTClient* client) {
    return std::find(set.begin(), set.end(), client) != set.end();
}

} // namespace

void CDownloadWithTorrent::RunChoking(DWORD now) {
    if (!now)
        now = GetTickCount();
    // A last round ahead of now is from before the tick count wrapped.
    if (m_bChokeRun && now >= m_tLastChoke && now - m_tLastChoke < kRoundInterval)
        return;
    m_bChokeRun = TRUE;
    m_tLastChoke = now;

    std::vector<CBTClient*> unchoke;
    const DWORD slots = Options.Torrent.ULC;

    // The optimistic slot: the peer drawn keeps it for "Torrent.RPR" ms and
    // stays unchoked all that time, so that a peer that has not sent us
    // anything yet gets the chance to show its speed.
    BOOL draw = TRUE;
    DWORD total = 0;
    for (CUploadTransferBT* upload : m_pUploads) {
        if (upload->m_nOptimistic == CUploadTransferBT::optimisticNow) {
            if (now - upload->m_tOptimistic < Options.Torrent.RPR) {
                draw = FALSE;
                if (upload->m_bInterested && upload->m_pClient && unchoke.size() < slots)
                    unchoke.push_back(upload->m_pClient);
            } else {
                upload->m_nOptimistic = CUploadTransferBT::optimisticWas;
            }
        }
        if (upload->m_bInterested)
            total += upload->m_nOptimistic == CUploadTransferBT::optimisticNever ? kFreshWeight : kUsedWeight;
    }
    if (draw && total > 0 && slots > 0) {
        platform::DeviceRandom random(now);
        DWORD pick = static_cast<DWORD>(random.Next()) % total;
        for (CUploadTransferBT* upload : m_pUploads) {
            if (!upload->m_bInterested)
                continue;
            const DWORD weight =
                upload->m_nOptimistic == CUploadTransferBT::optimisticNever ? kFreshWeight : kUsedWeight;
            if (pick >= weight) {
                pick -= weight;
                continue;
            }
            upload->m_nOptimistic = CUploadTransferBT::optimisticNow;
            upload->m_tOptimistic = now;
            if (upload->m_pClient)
                unchoke.push_back(upload->m_pClient);
            break;
        }
    }

    // The fastest uploads.
    while (unchoke.size() < slots) {
        CUploadTransferBT* best = nullptr;
        for (CUploadTransferBT* upload : m_pUploads)
            if (upload->m_bInterested && upload->m_pClient && !Contains(unchoke, upload->m_pClient) &&
                (!best || upload->GetAverageSpeed() >= best->GetAverageSpeed()))
                best = upload;
        if (!best)
            break;
        unchoke.push_back(best->m_pClient);
    }

    // The peers that send to us fastest, among those that want our pieces.
    while (unchoke.size() < slots) {
        CDownloadTransferBT* best = nullptr;
        for (CDownloadTransfer* transfer = m_pTransferFirst; transfer; transfer = transfer->m_pDlNext) {
            if (transfer->m_nProtocol != CDownloadSource::kProtocolBT ||
                transfer->m_nState != CDownloadTransfer::dtsDownloading)
                continue;
            auto* bt = static_cast<CDownloadTransferBT*>(transfer);
            CBTClient* client = bt->m_pClient;
            if (!client || Contains(unchoke, client) || !client->m_pUploadTransfer ||
                !client->m_pUploadTransfer->m_bInterested)
                continue;
            if (!best || bt->GetRate() >= best->GetRate())
                best = bt;
        }
        if (!best)
            break;
        unchoke.push_back(best->m_pClient);
    }

    for (CUploadTransferBT* upload : m_pUploads)
        upload->SetChoke(upload->m_bInterested && !Contains(unchoke, upload->m_pClient));
}
