// A 1 GiB download from a local nginx through InternetReadFile in 64 KiB reads,
// beside the curl program fetching the same file in the same run. Throughput is
// bytes_per_second of real time; cpu_seconds is the CPU of the reading process
// (ours, every thread) or of the curl process.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/utf8.h"
#include "platform/net/wininet.h"
#include "tests/support/nginx.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

constexpr std::int64_t kSize = 1ll << 30;

// The server and its file, made once for the run.
struct Site {
    testsupport::TempFolder folder{"brisvane-bench"};
    std::unique_ptr<testsupport::Nginx> nginx;
    std::string url;

    Site() {
        const std::filesystem::path& dir = folder.path();
        std::filesystem::create_directories(dir / "www");
        // Sparse: the server reads zeros from the page cache, so the disk does
        // not set the pace.
        std::ofstream(dir / "www" / "big.bin").close();
        std::filesystem::resize_file(dir / "www" / "big.bin", kSize);
        nginx = std::make_unique<testsupport::Nginx>(dir / "www");
        url = "http://127.0.0.1:" + std::to_string(nginx->port()) + "/big.bin";
    }
};

Site& TheSite() {
    static Site site;
    return site;
}

double CpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_InternetReadFile(benchmark::State& state) {
    std::u16string url = platform::Utf8ToUtf16(TheSite().url);
    HINTERNET session = InternetOpen(u"bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    std::vector<char> buffer(64 * 1024);
    double cpu = 0;
    for (auto _ : state) {
        rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        HINTERNET request =
            InternetOpenUrl(session, url.c_str(), nullptr, 0, INTERNET_FLAG_KEEP_CONNECTION, 0);
        std::int64_t total = 0;
        DWORD n = 0;
        while (request && InternetReadFile(request, buffer.data(), static_cast<DWORD>(buffer.size()), &n) &&
               n)
            total += n;
        InternetCloseHandle(request);
        getrusage(RUSAGE_SELF, &after);
        cpu += CpuSeconds(after) - CpuSeconds(before);
        if (total != kSize)
            state.SkipWithError("the download was cut short");
    }
    InternetCloseHandle(session);
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["cpu_seconds"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}

void BM_CurlProgram(benchmark::State& state) {
    const std::string url = TheSite().url;
    double cpu = 0;
    for (auto _ : state) {
        std::vector<char*> argv = {const_cast<char*>("curl"),      const_cast<char*>("-s"),
                                   const_cast<char*>("-o"),        const_cast<char*>("/dev/null"),
                                   const_cast<char*>(url.c_str()), nullptr};
        pid_t pid;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl cannot be started");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        cpu += CpuSeconds(usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["cpu_seconds"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_InternetReadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
