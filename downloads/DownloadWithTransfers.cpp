/*
 * Keeps a download's transfers in a doubly linked list with a count, and decides when and to which
 * source the next connection goes. StartNewTransfer checks pace and limits, then has
 * StartNewConnection pick one source; StartDueConnections instead goes through the whole source
 * list. Both end in StartSource. A source's m_pTransfer marks it as taken, and its m_tAttempt
 * holds the tick its wait ends, with 0 for no wait. The limits also depend on the shared Downloads
 * object, whose allowances are updated after each start.
 */
#include "downloads/DownloadWithTransfers.h"

#include "app/Options.h"
#include "bittorrent/DownloadTransferBT.h"
#include "downloads/DownloadSource.h"
#include "downloads/Downloads.h"
#include "net/Network.h"
#include "platform/core/time.h"

namespace {

// The named classes are negative, so a value that matches none of them is compared with the state
// itself.
BOOL IsInClass(const CDownloadTransfer* transfer, int stateClass) {
    const DWORD state = transfer->m_nState;
    switch (stateClass) {
    case CDownloadWithTransfers::countAll:
        return TRUE;
    case CDownloadWithTransfers::countActive:
        // A peer connection in this state is judged by its choke flag; all other transfers count
        // as active unless queued.
        if (state == CDownloadTransfer::dtsTorrent && transfer->m_nProtocol == CDownloadSource::kProtocolBT)
            return !static_cast<const CDownloadTransferBT*>(transfer)->m_bChoked;
        return state != CDownloadTransfer::dtsQueued;
    case CDownloadWithTransfers::countPastConnecting:
        // This relies on the order of the state values: states that belong after connecting must
        // be numbered above it.
        return state > CDownloadTransfer::dtsConnecting;
    case CDownloadWithTransfers::countBusy:
        return state == CDownloadTransfer::dtsRequesting || state == CDownloadTransfer::dtsDownloading ||
               state == CDownloadTransfer::dtsTorrent;
    default:
        return static_cast<int>(state) == stateClass;
    }
}

// A wait that has been set and has ended by now.
BOOL HasWaitEnded(const CDownloadSource* source, DWORD now) {
    // The signed difference survives the wrap of the tick count: a wait ending at 0xFFFFFFFB and a
    // now of 5 give 10, so it has ended. This holds while the two are less than about 24.8 days
    // apart.
    return source->m_tAttempt != 0 && static_cast<LONG>(now - source->m_tAttempt) >= 0;
}

} // namespace

// Closes the transfers before the source layer below is destroyed, as they refer to its sources.
CDownloadWithTransfers::~CDownloadWithTransfers() { CloseTransfers(); }

DWORD CDownloadWithTransfers::GetTransferCount(int stateClass, const IN_ADDR* address) const {
    // The plain total comes from the kept count; any class or address needs the walk through the
    // list.
    if (stateClass == countAll && !address)
        return m_nTransferCount;
    DWORD count = 0;
    for (const CDownloadTransfer* transfer = m_pTransferFirst; transfer; transfer = transfer->m_pDlNext)
        if ((!address || transfer->m_pHost.sin_addr.s_addr == address->s_addr) &&
            IsInClass(transfer, stateClass))
            ++count;
    return count;
}

DWORD CDownloadWithTransfers::GetMeasuredRate() const {
    DWORD rate = 0;
    for (CDownloadTransfer* transfer = m_pTransferFirst; transfer; transfer = transfer->m_pDlNext)
        if (transfer->m_nState == CDownloadTransfer::dtsDownloading)
            rate += transfer->GetRate();
    return rate;
}

void CDownloadWithTransfers::CloseTransfers() {
    // Each close takes the transfer off the list.
    while (m_pTransferFirst)
        m_pTransferFirst->Close(CDownloadTransfer::closeKeep);
}

// Appends at the end. The transfer must not be on the list already, since its links are
// overwritten without a check.
void CDownloadWithTransfers::AddTransfer(CDownloadTransfer* transfer) {
    transfer->m_pDlPrev = m_pTransferLast;
    transfer->m_pDlNext = nullptr;
    if (m_pTransferLast)
        m_pTransferLast->m_pDlNext = transfer;
    else
        m_pTransferFirst = transfer;
    m_pTransferLast = transfer;
    ++m_nTransferCount;
}

// Each conditional picks the neighbour's link or, at an end of the list, the list's own pointer,
// so removing the sole transfer leaves both ends null. The transfer must be on the list: one with
// null links that is not would empty the list.
void CDownloadWithTransfers::RemoveTransfer(CDownloadTransfer* transfer) {
    (transfer->m_pDlPrev ? transfer->m_pDlPrev->m_pDlNext : m_pTransferFirst) = transfer->m_pDlNext;
    (transfer->m_pDlNext ? transfer->m_pDlNext->m_pDlPrev : m_pTransferLast) = transfer->m_pDlPrev;
    transfer->m_pDlPrev = transfer->m_pDlNext = nullptr;
    --m_nTransferCount;
}

BOOL CDownloadWithTransfers::StartNewTransfer(DWORD now) {
    if (!now)
        now = GetTickCount();
    if (now - m_tTransferStart < kStartInterval)
        return FALSE;
    // Set before the remaining checks, so an attempt they refuse also uses up the 100 ms interval.
    m_tTransferStart = now;
    // This pace is shared by all downloads through m_tLastConnect; a CT of 0 turns it off.
    if (Options.Downloads.CT && now - Downloads.m_tLastConnect <= Options.Downloads.CT)
        return FALSE;
    if (m_bTorrent && GetTransferCount(countBusy) > Options.Torrent.DLCLIMIT)
        return FALSE;
    // The first connections come from the download's step.
    if (!m_nTransferCount || !Downloads.m_bAllowMoreTransfers)
        return FALSE;
    if (!StartNewConnection(now))
        return FALSE;
    Downloads.UpdateAllowances(TRUE);
    return TRUE;
}

// One walk ranks the sources: one without a wait is started on the spot, while the first with an
// ended wait and the first push-only one are merely remembered until the walk finds nothing
// better.
BOOL CDownloadWithTransfers::StartNewConnection(DWORD now) {
    const BOOL connected = Network.IsEnabled();
    CDownloadSource* retry = nullptr;
    CDownloadSource* push = nullptr;
    for (CDownloadSource *source = m_pSourceFirst, *next; source; source = next) {
        // Taken before the source is handled, because Remove below may take it off the list.
        next = source->m_pNext;
        // A source this program cannot connect to is passed over, so that it
        // never holds up the ones behind it.
        if (source->m_pTransfer || !source->CanHaveTransfer())
            continue;
        if (source->m_bPushOnly) {
            if (HasWaitEnded(source, now)) {
                // With ND set, the source stays listed even though its wait has ended.
                if (!Options.Downloads.ND)
                    source->Remove(TRUE, TRUE);
            } else if (!source->m_tAttempt && !push && source->CanInitiate(connected, FALSE)) {
                push = source;
            }
        } else if (HasWaitEnded(source, now)) {
            if (!retry && source->CanInitiate(connected, FALSE))
                retry = source;
        } else if (!source->m_tAttempt && source->CanInitiate(connected, FALSE)) {
            // The walk ends here even when the start fails; the next source gets its turn in a
            // later call.
            return StartSource(source);
        }
    }
    if (retry)
        return StartSource(retry);
    // At most one waiting-free push-only source is dropped per call, and only when no other source
    // was tried. The result stays FALSE, as nothing was started.
    if (push && Network.GetIncomingUptime() >= kPushUptime && !Options.Downloads.ND)
        push->Remove(TRUE, TRUE);
    return FALSE;
}

DWORD CDownloadWithTransfers::StartDueConnections(DWORD now) {
    const BOOL connected = Network.IsEnabled();
    DWORD started = 0;
    for (CDownloadSource *source = m_pSourceFirst, *next; source; source = next) {
        next = source->m_pNext;
        // Checked again for each source, since every start can change both values. With a limit of
        // 40 and 39 transfers, one more is started and the loop then stops.
        if (!Downloads.m_bAllowMoreTransfers ||
            (m_bTorrent && GetTransferCount() >= Options.Torrent.DLCLIMIT))
            break;
        // A source waiting after a failure, or one that only connects to us,
        // is left for later.
        if (source->m_pTransfer || !source->CanHaveTransfer() || source->m_bPushOnly ||
            (source->m_tAttempt && !HasWaitEnded(source, now)) || !source->CanInitiate(connected, FALSE))
            continue;
        if (StartSource(source)) {
            ++started;
            // Updated inside the loop so that the check at its top goes by the connections just
            // started.
            Downloads.UpdateAllowances(TRUE);
        }
    }
    return started;
}

BOOL CDownloadWithTransfers::StartSource(CDownloadSource* source) {
    CDownloadTransfer* transfer = source->CreateTransfer();
    // A source that yields no transfer counts as a failed start, just like a connection that could
    // not be begun.
    return transfer && transfer->StartConnection();
}
