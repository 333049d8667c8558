// Shared by the tracker tests: torrent downloads ready to announce, announces
// started as the torrent layer starts them, and the wait for them to end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bittorrent/BTTrackerRequest.h"
#include "downloads/SourceLink.h"
#include "net/Network.h"
#include "net/Transfers.h"
#include "platform/core/time.h"
#include "platform/core/utf8.h"
#include "tests/downloads/download_fixture.h"

namespace trackertest {

using namespace downloadtest;

// What the user sees of a download's sources: "a.b.c.d:port" each, in list
// order, with "+id" after a source that knows its peer's id.
inline std::string SourcesOf(const CDownload* download) {
    std::string text;
    for (const CDownloadSource* s = download->m_pSourceFirst; s; s = s->m_pNext) {
        IN_ADDR address = {};
        address.s_addr = s->m_pAddress;
        text += platform::ToUtf8(DottedAddress(address)) + ":" + std::to_string(s->m_nPort);
        if (s->m_bGUID)
            text += "+id";
        text += " ";
    }
    return text;
}

// Sets the network object's own address and port, as the listener does, and
// puts the earlier ones back.
class OwnAddress {
public:
    explicit OwnAddress(const SOCKADDR_IN& own) : m_saved(Network.GetOwnAddress()) {
        Network.SetOwnAddress(own);
    }
    ~OwnAddress() { Network.SetOwnAddress(m_saved); }
    OwnAddress(const OwnAddress&) = delete;
    OwnAddress& operator=(const OwnAddress&) = delete;

private:
    SOCKADDR_IN m_saved;
};

class TrackerTest : public DownloadTest {
protected:
    TrackerTest() {
        WSADATA data;
        EXPECT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
        SetOption(Options.General.bDebug, 1);
    }
    ~TrackerTest() override {
        EXPECT_TRUE(WaitForRequests());
        WSACleanup();
    }

    // A torrent download announcing to the tracker URL, with a peer id of
    // the letters "-vB0100-" and twelve bytes 0x01 to 0x0C.
    CDownload* AddAnnouncing(const CString& trackerURL) {
        CDownload* download = AddTorrent();
        download->m_pTorrent.m_sTrackerURL = trackerURL;
        std::memcpy(download->m_pPeerID, "-vB0100-", 8);
        for (int i = 8; i < 20; ++i)
            download->m_pPeerID[i] = static_cast<BYTE>(i - 7);
        download->m_bAnnouncing = TRUE;
        return download;
    }

    // Starts an announce as the torrent layer does, with the transfers lock held.
    template <typename Call> static void Announce(Call announce) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        announce();
    }
    static void AnnounceStarted(CDownload* download, WORD numWant = 50) {
        Announce([&] { CBTTrackerRequest::AnnounceStarted(download, numWant); });
    }

    // Waits until no announce runs; FALSE after a generous deadline.
    static bool WaitForRequests() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (CBTTrackerRequest::GetRequestCount() > 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // How far ahead the next announce lies, in milliseconds.
    static DWORD MsToNextAnnounce(const CDownload* download) {
        return download->m_tNextAnnounce - GetTickCount();
    }
    // The next announce lies ms ahead, less the time a loaded machine may
    // have taken since it was set.
    static void ExpectNextAnnounceIn(const CDownload* download, DWORD ms) {
        const DWORD left = MsToNextAnnounce(download);
        EXPECT_LE(left, ms);
        EXPECT_GT(left + 5000, ms);
    }
};

} // namespace trackertest
