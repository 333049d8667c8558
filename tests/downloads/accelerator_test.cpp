// Plain HTTP downloads end to end, as the Transfers thread runs them: probed,
// fetched in ranged parts into their data file, paused and resumed, saved and
// loaded, retried and finished, against nginx and a scripted server on loopback.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "downloads/DATransfer.h"
#include "downloads/DATransfers.h"
#include "downloads/TeskURL.h"
#include "net/Transfers.h"
#include "platform/net/wininet.h"
#include "platform/net/winsock.h"
#include "tests/downloads/download_fixture.h"
#include "tests/support/loopback_url.h"
#include "tests/support/nginx.h"
#include "tests/support/scripted_http.h"
#include "tests/support/temp_folder.h"

using namespace downloadtest;
using testsupport::LoopbackUrl;

namespace {

constexpr size_t kFileSize = 40960; // ten blocks of the stream

// The bytes of every served file: byte i is i % 251, so a block written at the
// wrong place shows.
Bytes Pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i % 251);
    return bytes;
}

struct Servers {
    testsupport::TempFolder dir{"brisvane-accel"};
    std::unique_ptr<testsupport::Nginx> nginx;
    testsupport::ScriptedHttpServer script;

    Servers() {
        const Bytes file = Pattern(kFileSize);
        testsupport::WriteHostFile(dir.path() / "www" / "file.bin", std::string(file.begin(), file.end()));
        nginx = std::make_unique<testsupport::Nginx>(dir.path() / "www");
    }
};

Servers& TheServers() {
    static Servers servers;
    return servers;
}

std::u16string NginxUrl(const std::string& path) { return LoopbackUrl(TheServers().nginx->port(), path); }
std::u16string ScriptUrl(const std::string& path) { return LoopbackUrl(TheServers().script.port(), path); }

// What the scripted server was asked for the key (see scripted_http.py).
std::string FileLog(const std::string& key) {
    HINTERNET session = InternetOpen(u"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    const std::u16string url = ScriptUrl("/file-log/" + key);
    HINTERNET request = InternetOpenUrl(session, url.c_str(), nullptr, 0, 0, 0);
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (request && InternetReadFile(request, buffer, sizeof(buffer), &read) && read)
        text.append(buffer, read);
    InternetCloseHandle(request);
    InternetCloseHandle(session);
    return text;
}

class AcceleratorTest : public DownloadTest {
protected:
    AcceleratorTest() {
        WSADATA data;
        EXPECT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
        TheServers();
        SetOption(Options.General.bDebug, 1);
        SetOption(Options.General.Transinterval, 20);
        SetOption(Options.Downloads.MaxRetries, 3);
        EXPECT_TRUE(Network.Connect());
    }
    ~AcceleratorTest() override {
        Transfers.StopThread();
        DATransfers.Shutdown();
        WSACleanup();
    }

    // Adds the link as the user does; the Transfers thread takes it from there.
    static CDownload* Add(const std::u16string& url) {
        CTeskURL link(url.c_str());
        return Downloads.AddFromLink(&link);
    }

    // Waits, asking with the transfers lock held, until the condition holds;
    // false after a generous deadline.
    static bool WaitFor(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        for (;;) {
            {
                CSingleLock lock(&Transfers.m_pSection, TRUE);
                if (condition())
                    return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static bool WaitForCompletion(CDownload* download) {
        return WaitFor([&] { return download->IsCompleted(); });
    }
    static bool WaitForNoTransfer() {
        return WaitFor([] { return DATransfers.GetRunningCount() == 0; });
    }
    // Pauses the download once it has received at least bytes, and waits for
    // its body transfer to end; what it received then.
    static QWORD PauseAfter(CDownload* download, QWORD bytes) {
        EXPECT_TRUE(WaitFor([&] { return download->m_nReceived >= bytes; }));
        {
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            download->Pause();
        }
        EXPECT_TRUE(WaitForNoTransfer());
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return download->m_nReceived;
    }
    static void Resume(CDownload* download) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        download->Resume();
        Transfers.StartThread();
    }
    // The data file as it stands.
    static Bytes DataOf(CDownload* download) {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        return ReadAll(download->m_sLocalName);
    }
    static Bytes Prefix(size_t size) { return Pattern(size); }
};

} // namespace

TEST_F(AcceleratorTest, AFileArrivesWholeInRangedPartsAcrossPauses) {
    CDownload* download = Add(NginxUrl("/file.bin"));
    ASSERT_NE(download, nullptr);

    // Each pause leaves exactly the bytes received on storage, and each resume
    // continues from there.
    for (QWORD at : {8192u, 24576u}) {
        const QWORD received = PauseAfter(download, at);
        EXPECT_LT(received, kFileSize);
        EXPECT_EQ(DataOf(download), Prefix(received));
        Resume(download);
    }
    ASSERT_TRUE(WaitForCompletion(download));
    EXPECT_EQ(download->m_sLocalName, u"\\Done\\file.bin");
    EXPECT_EQ(DataOf(download), Pattern(kFileSize));
    EXPECT_EQ(download->m_nReceived, kFileSize);
    EXPECT_TRUE(Logged(u"Start Header Request: " + NginxUrl("/file.bin")));
    EXPECT_TRUE(Logged(u"Pausing download of " + NginxUrl("/file.bin") + u"."));
    EXPECT_TRUE(Logged(u"Completed download of file.bin."));
    EXPECT_FALSE(Logged(u"Resume not supported"));
    EXPECT_FALSE(Logged(u"Error downloading"));
}

TEST_F(AcceleratorTest, APausedDownloadSavedAndLoadedAgainResumesWhereItStopped) {
    CDownload* download = Add(NginxUrl("/file.bin"));
    ASSERT_NE(download, nullptr);
    const QWORD received = PauseAfter(download, 8192);
    Transfers.StopThread();
    CString state;
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        ASSERT_TRUE(download->SaveState());
        state = download->m_sLocalName + u".vd";
        // The program ends: the download goes, its files stay.
        Downloads.m_pList.RemoveAt(Downloads.m_pList.Find(download));
        delete download;
    }

    ClearLog();
    std::unique_ptr<CDownload> loaded = CDownload::LoadState(state);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_nReceived, received);
    EXPECT_EQ(loaded->m_nSize, kFileSize);
    EXPECT_EQ(loaded->m_sEffectiveURL, NginxUrl("/file.bin"));
    download = loaded.release();
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        Downloads.m_pList.AddTail(download);
    }
    Resume(download);
    ASSERT_TRUE(WaitForCompletion(download));
    EXPECT_EQ(DataOf(download), Pattern(kFileSize));
    // What the state file knew spared the probe.
    EXPECT_FALSE(Logged(u"Start Header Request"));
    EXPECT_FALSE(Logged(u"Resume not supported"));
}

TEST_F(AcceleratorTest, AServerWithoutRangesStartsTheFileOverAndNeverWritesItAtTheOffset) {
    const std::u16string url = ScriptUrl("/file/whole?size=20480&mode=whole");
    CDownload* download = Add(url);
    ASSERT_NE(download, nullptr);
    const QWORD received = PauseAfter(download, 8192);
    ASSERT_GT(received, 0u);

    // The next transfer asks for the rest and gets the whole file: none of it
    // is written at the offset, and the server is known not to resume.
    Transfers.StopThread();
    {
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        download->Resume();
        ASSERT_TRUE(download->PrepareTransfer());
        ASSERT_TRUE(CDATransfer::Start(download));
    }
    ASSERT_TRUE(WaitForNoTransfer());
    EXPECT_EQ(DataOf(download), Prefix(received));
    EXPECT_EQ(download->m_nReceived, received);
    EXPECT_FALSE(download->m_bResume);
    EXPECT_FALSE(Logged(u"Error downloading"));

    // So the file starts over, as one stream from its first byte.
    Transfers.StartThread();
    ASSERT_TRUE(WaitForCompletion(download));
    EXPECT_EQ(DataOf(download), Pattern(20480));
    EXPECT_TRUE(Logged(u"Resume not supported. Single thread download for "));
    const std::string asked = FileLog("whole");
    EXPECT_EQ(asked.rfind("probe;bytes=0-;bytes=" + std::to_string(received) + "-;bytes=0-", 0), 0u) << asked;
}

TEST_F(AcceleratorTest, BadAnswersAreRetriedAndNothingLandsOutOfPlace) {
    struct Case {
        const char* key;
        const char* query;
        bool completes;
        const char* asked; // what the server was asked, after the probe
    };
    const Case cases[] = {
        {"misplaced", "size=20480&mode=misplaced", true, "bytes=0-;bytes=0-"},
        {"short", "size=20480&mode=short", true, "bytes=0-;bytes=10240-"},
        {"long", "size=20480&mode=long", true, "bytes=0-"},
        {"twice", "size=20480&fail=2", true, "bytes=0-;bytes=0-;bytes=0-"},
        {"down", "size=20480&fail=10", false, "bytes=0-;bytes=0-;bytes=0-;bytes=0-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ClearLog();
        const std::u16string url = ScriptUrl(std::string("/file/") + c.key + "?" + c.query);
        CDownload* download = Add(url);
        ASSERT_NE(download, nullptr);
        if (c.completes) {
            ASSERT_TRUE(WaitForCompletion(download));
            EXPECT_EQ(DataOf(download), Pattern(20480));
        } else {
            // The fourth failure in a row with three retries pauses it.
            ASSERT_TRUE(WaitFor([&] { return download->IsPaused(); }));
            EXPECT_TRUE(WaitForNoTransfer());
            EXPECT_FALSE(download->IsCompleted());
            EXPECT_EQ(download->m_nReceived, 0u);
        }
        EXPECT_EQ(FileLog(c.key), std::string("probe;") + c.asked);
        EXPECT_EQ(Logged(u"Error downloading " + url + u", check your connection."),
                  std::string(c.asked) != "bytes=0-");
        CSingleLock lock(&Transfers.m_pSection, TRUE);
        download->Remove();
    }
}

TEST_F(AcceleratorTest, CredentialsGoOnlyToTheHostTheyWereGivenFor) {
    struct Case {
        const char* key;
        bool redirected; // to "localhost", another host than the link's
        const char* asked;
    };
    const Case cases[] = {
        {"own", false, "probe+auth;bytes=0-+auth"},
        {"other", true, "probe;bytes=0-"},
    };
    const std::string file = "?size=4096";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string target = std::string("/file/") + c.key;
        const std::u16string url =
            c.redirected
                ? ScriptUrl("/redirect/to?http://localhost:" + std::to_string(TheServers().script.port()) +
                            target + "%3Fsize%3D4096")
                : ScriptUrl(target + file);
        CDownload* download = nullptr;
        {
            // Given before the first step can probe the link.
            CSingleLock lock(&Transfers.m_pSection, TRUE);
            download = Add(url);
            ASSERT_NE(download, nullptr);
            download->m_sUserName = u"user";
            download->m_sPassword = u"secret";
        }
        ASSERT_TRUE(WaitForCompletion(download));
        EXPECT_EQ(DataOf(download), Pattern(4096));
        EXPECT_EQ(FileLog(c.key), c.asked);
        if (c.redirected) {
            // The body came from the final URL, from its first byte.
            EXPECT_EQ(download->m_sEffectiveURL,
                      CString(platform::Utf8ToUtf16(
                          "http://localhost:" + std::to_string(TheServers().script.port()) + target + file)));
        }
    }
}

TEST_F(AcceleratorTest, AFullDiskPausesTheDownloadWithWhatWasStored) {
    constexpr rlim_t kLimit = 12000; // within the fourth block
    CDownload* download = Add(NginxUrl("/file.bin"));
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !download->m_sLocalName.IsEmpty() && download->m_pTransferFile; }));

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = kLimit;
    ClearLog();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool paused = WaitFor([&] { return download->IsPaused(); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(paused);
    ASSERT_TRUE(WaitForNoTransfer());

    // Nothing counts that was not stored; the row shows the file error.
    EXPECT_TRUE(download->m_bFileError);
    const Bytes stored = DataOf(download);
    EXPECT_LE(stored.size(), kLimit);
    ASSERT_LE(download->m_nReceived, stored.size());
    EXPECT_GT(download->m_nReceived, 0u);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(download->m_nReceived)),
              Prefix(download->m_nReceived));
    EXPECT_TRUE(Logged(u"Unable to write to local file \"" + download->m_sLocalName.str() +
                       u"\" for download, pausing."));

    // With room again, it goes on from there.
    Resume(download);
    ASSERT_TRUE(WaitForCompletion(download));
    EXPECT_EQ(DataOf(download), Pattern(kFileSize));
}
