// Fetching feeds from a real web server: a reload queues the site, the fetch
// pump of the Transfers thread starts its request thread, the completion
// checks the file and puts it in place of the news file, failures are retried
// up to their limit, and the running requests end at exit.
#include <sys/resource.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/BrisvaneApp.h"
#include "app/MainFrame.h"
#include "net/Network.h"
#include "platform/core/thread.h"
#include "platform/core/time.h"
#include "platform/display/test_driver.h"
#include "platform/gui/window.h"
#include "res/resource.h"
#include "rss/RSSManager.h"
#include "rss/RSSRequest.h"
#include "rss/RSSSite.h"
#include "tests/rss/feed_device.h"
#include "tests/support/loopback_url.h"
#include "tests/support/nginx.h"
#include "tests/support/scripted_http.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::LoopbackUrl;

// The servers, started once for the whole run: nginx with the feed files, and
// the scripted server for a request that is never answered.
struct FeedServers {
    testsupport::TempFolder dir{"brisvane-feeds"};
    std::unique_ptr<testsupport::Nginx> nginx;
    testsupport::ScriptedHttpServer script;

    FeedServers() {
        const std::filesystem::path www = dir.path() / "www";
        testsupport::WriteHostFile(www / "feed.xml", Fixture("rss20.xml"));
        testsupport::WriteHostFile(www / "channels.opml",
                                   "<?xml version=\"1.0\"?><opml version=\"1.0\"><body/></opml>");
        testsupport::WriteHostFile(www / "notfeed.txt", "Hello, this is no feed.");
        testsupport::WriteHostFile(www / "exact.bin", std::string(81920, 'x'));
        testsupport::WriteHostFile(www / "over.bin", std::string(81921, 'x'));
        // A feed that takes a few seconds to arrive.
        std::string slow = Fixture("rss20.xml");
        slow.insert(slow.find("<channel>"), std::string(150000, ' '));
        testsupport::WriteHostFile(www / "slow.xml", slow);
        testsupport::WriteHostFile(www / "large.xml", slow);
        nginx = std::make_unique<testsupport::Nginx>(www, "    location = /error { return 500; }\n"
                                                          "    location = /slow.xml { limit_rate 40k; }\n");
    }
};

const FeedServers& Servers() {
    static FeedServers servers;
    return servers;
}

CString FeedUrl(const std::string& path) { return CString(LoopbackUrl(Servers().nginx->port(), path)); }

bool Exists(const CString& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

size_t CountLogged(const std::string& line) {
    const std::string log = testsupport::LogTextUtf8();
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++count;
    return count;
}

class FeedFetch : public FeedDevice {
protected:
    FeedFetch() {
        Options.RSS.dwRM = 5;
        Options.RSS.dwQueueMax = 50;
        Options.Downloads.MaxRetries = 3;
        Options.General.Transinterval = 10;
        Options.General.bDebug = TRUE;
        testsupport::ClearLog();
    }
    ~FeedFetch() override {
        RSSManager.StopRequests();
        Transfers.StopThread();
        Network.Disconnect();
    }

    // Under the manager's lock, as the fetch threads change a site.
    template <typename T> static T Locked(const std::function<T()>& read) {
        CSingleLock lock(&RSSManager.m_pSection, TRUE);
        return read();
    }
    // Messages posted to this thread's windows are handled meanwhile.
    static bool WaitFor(const std::function<bool()>& condition) {
        const DWORD start = GetTickCount();
        while (!Locked<bool>(condition)) {
            if (GetTickCount() - start > 60000)
                return false;
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            Sleep(10);
        }
        return true;
    }
    // The site's fetch has ended: neither queued nor fetching, on no list.
    static bool IsSettled(CRSSSite* site) {
        return WaitFor([site] {
            return site->m_nStatus != CRSSSite::statusQueued && site->m_nStatus != CRSSSite::statusFetching &&
                   !RSSManager.m_pPending.Find(site) && !RSSManager.m_pDownloading.Find(site);
        });
    }
    static bool IsFetching(CRSSSite* site) {
        return WaitFor([site] {
            return site->m_nStatus == CRSSSite::statusFetching && RSSManager.m_pRequests.GetCount() == 1;
        });
    }

    static CRSSSite* AddFeed(LPCTSTR name, const CString& url) {
        CRSSSite* site = AddSite(Root(), name);
        site->m_sFeedURL = url;
        WriteDeviceFile(site->m_sNewsFile, "old news");
        return site;
    }
};

TEST_F(FeedFetch, FetchedFeedIsParsedAndTakesThePlaceOfTheNewsFile) {
    // A feed URL without a scheme is fetched over http, and keeps the scheme.
    const CString url = FeedUrl("/feed.xml");
    CRSSSite* site = AddFeed(u"Harbour", url.Mid(7));
    site->Reload();
    ASSERT_TRUE(IsSettled(site));

    EXPECT_EQ(site->m_nStatus, CRSSSite::statusFetched);
    EXPECT_EQ(site->m_sFeedURL, url);
    EXPECT_FALSE(site->m_sLastDownload.IsEmpty());
    EXPECT_FALSE(Exists(site->m_sNewsFile)); // the download replaces it when the site is opened
    EXPECT_EQ(ReadDeviceFile(site->m_sDownloadFile), Fixture("rss20.xml"));
    EXPECT_EQ(CountLogged("Start RSS Request: " + platform::ToUtf8(url)), 1u);

    ASSERT_TRUE(site->Open(TRUE));
    EXPECT_EQ(site->m_sTitle, CString(u"Harbour Notes"));
    EXPECT_EQ(site->m_pItems.GetCount(), 3);
    EXPECT_EQ(ReadDeviceFile(site->m_sNewsFile), Fixture("rss20.xml"));
    site->Open(FALSE);
}

TEST_F(FeedFetch, FailuresAreRetriedUpToTheLimit) {
    // A server error, and a port where nothing listens.
    CRSSSite* error = AddFeed(u"Broken server", FeedUrl("/error"));
    CRSSSite* refused = AddFeed(u"Nobody home", CString(LoopbackUrl(1, "/feed.xml")));
    // A site without a feed URL fails at once, without a log line or a retry.
    CRSSSite* empty = AddFeed(u"No address", CString());
    for (CRSSSite* site : {error, refused, empty})
        site->Reload();
    for (CRSSSite* site : {error, refused, empty}) {
        ASSERT_TRUE(IsSettled(site)) << platform::ToUtf8(site->m_sName);
        EXPECT_EQ(site->m_nStatus, CRSSSite::statusFailed);
        EXPECT_EQ(ReadDeviceFile(site->m_sNewsFile), "old news");
    }
    for (const char* name : {"Broken server", "Nobody home"}) {
        EXPECT_EQ(CountLogged(std::string("Attempting to download xml file from [") + name + "] has failed."),
                  3u);
        EXPECT_EQ(CountLogged(std::string("Download retries for [") + name +
                              "] exceed 3 times limit. Download stop."),
                  1u);
    }
    EXPECT_EQ(error->m_nRetries, 3u);
    EXPECT_EQ(empty->m_nRetries, 0u);
    EXPECT_EQ(CountLogged("[No address]"), 0u);

    // A new reload starts a fresh round of tries.
    error->Reload();
    ASSERT_TRUE(IsSettled(error));
    EXPECT_EQ(CountLogged("Attempting to download xml file from [Broken server] has failed."), 6u);
}

TEST_F(FeedFetch, OnlyFeedDocumentsReplaceTheNewsFile) {
    struct Case {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {"/feed.xml", true},     {"/channels.opml", true}, // any known root
        {"/notfeed.txt", false}, {"/exact.bin", false},    // up to 80 KB must parse
        {"/over.bin", true},                               // longer is taken unparsed
    };
    std::vector<CRSSSite*> sites;
    for (const Case& test : cases) {
        sites.push_back(AddFeed(CString(platform::Utf8ToUtf16(test.path)), FeedUrl(test.path)));
        sites.back()->Reload();
    }
    for (size_t i = 0; i < sites.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        ASSERT_TRUE(IsSettled(sites[i]));
        EXPECT_EQ(sites[i]->m_nStatus, CRSSSite::statusFetched); // a rejected body is still fetched
        EXPECT_EQ(Exists(sites[i]->m_sNewsFile), !cases[i].accepted);
        EXPECT_TRUE(Exists(sites[i]->m_sDownloadFile));
    }
    EXPECT_EQ(CountLogged("has failed"), 0u);
}

TEST_F(FeedFetch, DownloadNotStoredWholeNeverReplacesTheNewsFile) {
    CRSSSite* site = AddFeed(u"Large", FeedUrl("/large.xml"));
    // The storage takes 100,000 bytes of a file, less than the feed's length;
    // what was stored would pass unparsed as a long file.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit full = saved;
    full.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    site->Reload();
    const bool settled = IsSettled(site);
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(settled);
    EXPECT_FALSE(Exists(site->m_sDownloadFile));
    EXPECT_EQ(ReadDeviceFile(site->m_sNewsFile), "old news");
}

TEST_F(FeedFetch, ReloadQueuesUpToTheLimitAndTheLastQueuedComesFirst) {
    Options.RSS.dwRM = 0; // nothing is fetched: the queue is looked at
    std::vector<CRSSSite*> sites;
    for (int i = 0; i < 60; ++i) {
        sites.push_back(AddSite(Root(), CString(platform::Utf8ToUtf16("Site " + std::to_string(i)))));
        sites.back()->m_bChecked = TRUE;
    }
    sites[3]->m_bChecked = FALSE; // only the checked sites of the current group take part

    RSSManager.ReloadSelected();
    EXPECT_TRUE(Network.IsEnabled());
    ASSERT_EQ(RSSManager.GetPendingCount(), 51);
    EXPECT_EQ(RSSManager.m_pPending.GetHead(), sites[51]);
    EXPECT_EQ(sites[3]->m_nStatus, CRSSSite::statusIdle);
    EXPECT_EQ(sites[52]->m_nStatus, CRSSSite::statusIdle);
    EXPECT_EQ(CountLogged("Queue items have exceeded 50 items limit."), 1u);
}

TEST_F(FeedFetch, DueReloadsAreQueuedWhileOtherFetchesArePending) {
    platform::display::TestDriver driver;
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    theApp.m_hMainWnd = frame->m_hWnd;

    CRSSSite* due = AddFeed(u"Due", FeedUrl("/feed.xml"));
    due->m_nInterval = 1; // a minute, which has passed
    due->m_tLastCheck = GetTickCount() - 120000;
    CRSSSite* manual = AddFeed(u"Manual", FeedUrl("/feed.xml"));
    manual->m_tLastCheck = due->m_tLastCheck;
    CRSSSite* reloaded = AddFeed(u"Reloaded", FeedUrl("/feed.xml"));
    reloaded->Reload();
    EXPECT_TRUE(IsSettled(reloaded));
    EXPECT_TRUE(WaitFor([due] { return due->m_nStatus == CRSSSite::statusFetched; }));
    EXPECT_TRUE(IsSettled(due));
    EXPECT_EQ(manual->m_nStatus, CRSSSite::statusIdle); // a manual site is never due

    // The log lines posted meanwhile are taken before the window goes.
    theApp.m_hMainWnd = nullptr;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    frame->DestroyWindow();
}

TEST_F(FeedFetch, CancelledFetchKeepsTheNewsFile) {
    CRSSSite* site = AddFeed(u"Slow", FeedUrl("/slow.xml"));
    site->Reload();
    ASSERT_TRUE(IsFetching(site));
    site->Cancel();
    EXPECT_EQ(site->m_nStatus, CRSSSite::statusIdle);
    // The request runs to its end, and the site then leaves the fetching list.
    ASSERT_TRUE(
        WaitFor([] { return RSSManager.m_pRequests.IsEmpty() && RSSManager.m_pDownloading.IsEmpty(); }));
    EXPECT_EQ(site->m_nStatus, CRSSSite::statusIdle);
    EXPECT_FALSE(site->m_bCancel);
    EXPECT_EQ(ReadDeviceFile(site->m_sNewsFile), "old news");
}

// Reloaded while its cancelled request still runs, a site waits for that
// request instead of starting a second one on the same download file.
TEST_F(FeedFetch, AReloadAfterACancelWaitsForTheRunningRequest) {
    CRSSSite* site = AddFeed(u"Slow", FeedUrl("/slow.xml"));
    site->Reload();
    ASSERT_TRUE(IsFetching(site));
    site->Cancel();
    site->Reload();
    for (int i = 0; i < 40 && Locked<bool>([] { return !RSSManager.m_pRequests.IsEmpty(); }); ++i) {
        EXPECT_LE(RSSManager.GetRequestCount(), 1);
        EXPECT_LE(Locked<INT_PTR>([] { return RSSManager.m_pDownloading.GetCount(); }), 1);
        Sleep(50);
    }
    ASSERT_TRUE(WaitFor([] {
        return RSSManager.m_pRequests.IsEmpty() && RSSManager.m_pDownloading.IsEmpty() &&
               RSSManager.GetPendingCount() == 0;
    }));
    EXPECT_EQ(site->m_nStatus, CRSSSite::statusFetched);
}

TEST_F(FeedFetch, StopRequestsEndsARequestTheServerNeverAnswers) {
    CRSSSite* site = AddFeed(u"Silent", CString(LoopbackUrl(Servers().script.port(), "/stall-headers")));
    site->Reload();
    ASSERT_TRUE(IsFetching(site));
    const HANDLE thread = Locked<HANDLE>([] { return RSSManager.m_pRequests.GetHead()->m_hThread; });

    RSSManager.StopRequests();
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(thread, &code) && code == STILL_ACTIVE); // it has ended
    EXPECT_EQ(RSSManager.GetRequestCount(), 0);
    EXPECT_EQ(site->m_nStatus, CRSSSite::statusIdle); // reported as stopped, not as failed
    EXPECT_FALSE(RSSManager.m_pDownloading.Find(site));
    EXPECT_EQ(CountLogged("Terminating"), 0u); // asked to end, it did so at once
    EXPECT_EQ(CountLogged("has failed"), 0u);

    // Once shut-down has begun, nothing more is queued.
    site->Reload();
    EXPECT_EQ(RSSManager.GetPendingCount(), 0);
    EXPECT_EQ(site->m_nStatus, CRSSSite::statusIdle);
}

} // namespace
