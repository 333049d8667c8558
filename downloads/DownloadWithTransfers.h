// The third layer of a download: the connections that fetch its data, one per
// source. Download connections add themselves to this list when they are made
// and leave it when they close. New connections start at a controlled pace, to
// the sources in the order of the source list.
#pragma once

#include "downloads/DownloadWithSources.h"

class CDownloadTransfer;

class CDownloadWithTransfers : public CDownloadWithSources {
public:
    // The classes of transfers GetTransferCount counts; any other value
    // counts the transfers in exactly that state.
    enum : int {
        countAll = -1,
        countActive = -2,         // not queued (a peer connection: not choked)
        countPastConnecting = -3, // past connecting
        countBusy = -4,           // requesting, downloading or an idle peer connection
    };
    // The least time between two connection starts of one download.
    static constexpr DWORD kStartInterval = 100;
    // How long the network must have taken incoming connections before a
    // source that can only connect to us is given up.
    static constexpr DWORD kPushUptime = 15;

    ~CDownloadWithTransfers() override;

    // The transfers of a class, only those to the address when one is given.
    DWORD GetTransferCount(int stateClass = countAll, const IN_ADDR* address = nullptr) const;
    // The sum of the downloading transfers' rates, in bytes per second.
    DWORD GetMeasuredRate() const;
    // Closes every transfer; their sources keep their standing.
    void CloseTransfers();
    // The transfer's constructor and its close.
    void AddTransfer(CDownloadTransfer* transfer);
    void RemoveTransfer(CDownloadTransfer* transfer);
    void RemoveBandwidthLimit() {}
    // Starts at most one more connection, while the pace and the limits allow
    // it; now 0 reads the tick count. TRUE when one was started.
    BOOL StartNewTransfer(DWORD now = 0);
    // Starts a connection to the first source in list order that has no
    // transfer, no wait and may be connected to; failing that, to the first
    // whose wait has ended. A source that can only connect to us is dropped
    // once its wait ends, or once we have long been reachable. TRUE when a
    // connection was started.
    BOOL StartNewConnection(DWORD now);
    // Connects every source that has no transfer, is due, can be connected to
    // and that CanInitiate allows, while the download list allows more
    // transfers and a torrent stays within "Torrent.DLCLIMIT" transfers.
    // Returns how many connections were started.
    DWORD StartDueConnections(DWORD now);

    CDownloadTransfer* m_pTransferFirst = nullptr;
    CDownloadTransfer* m_pTransferLast = nullptr;
    DWORD m_nTransferCount = 0;
    DWORD m_tTransferStart = 0;

private:
    static BOOL StartSource(CDownloadSource* source);
};
