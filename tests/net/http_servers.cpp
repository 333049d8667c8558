/*
 * Starts the two web servers the HTTP client tests talk to and tells the tests their ports. The
 * first call of Servers() builds a temporary folder of files, runs nginx on it, launches a Python
 * script as a second server and keeps the result for the rest of the run. The files must exist
 * before a test asks for them, and both servers stop before their folder is deleted.
 */
#include "tests/net/http_servers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/core/utf8.h"
#include "tests/support/child_process.h"
#include "tests/support/nginx.h"
#include "tests/support/run_tool.h"

namespace testnet {
namespace {

namespace fs = std::filesystem;

struct Running {
    fs::path dir;
    std::unique_ptr<testsupport::Nginx> nginx;
    std::unique_ptr<testsupport::ChildProcess> script;
    HttpServers servers;

    Running() {
        std::string pattern = (fs::temp_directory_path() / "brisvane-httpc-XXXXXX").string();
        // mkdtemp() replaces the XXXXXX in place, so pattern holds the real folder name
        // afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create the servers' folder");
        dir = pattern;
        fs::path www = dir / "www";
        fs::create_directories(www);
        std::ofstream(www / "plain.txt", std::ios::binary) << kPayload;
        std::string big(3 << 20, '\0');
        // Values run from 0 to 252 with a period of 253, which no power-of-two block size divides:
        // byte 37 is 259 % 253 = 6.
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7 % 253);
        std::ofstream(www / "big.bin", std::ios::binary) << big;
        // HTTP's "deflate" means the zlib format, hence zlib.compress() and not a raw deflate
        // stream.
        std::string python = "python3 -c 'import gzip,zlib,sys; d=sys.argv[1].encode(); "
                             "open(sys.argv[2],\"wb\").write(gzip.compress(d)); "
                             "open(sys.argv[3],\"wb\").write(zlib.compress(d))' " +
                             testsupport::ShellQuote(kPayload) + " " +
                             testsupport::ShellQuote((www / "gzip").string()) + " " +
                             testsupport::ShellQuote((www / "deflate").string());
        if (testsupport::RunTool(python).exitCode != 0)
            throw std::runtime_error("cannot compress the payload");
        std::ofstream(www / "broken", std::ios::binary) << "not gzip at all";
        const std::string locations =
            "    location = /gzip { default_type text/plain; add_header Content-Encoding GZIP; }\n"
            "    location = /deflate { default_type text/plain; add_header Content-Encoding deflate; }\n"
            "    location = /broken { default_type text/plain; add_header Content-Encoding gzip; }\n"
            "    location = /twice { add_header X-Twice one; add_header x-twice two; return 200 ok; }\n";
        nginx = std::make_unique<testsupport::Nginx>(www, locations);
        script = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
            "python3", BRISVANE_TEST_DIR "/../platform/net/fixtures/scripted_http.py"});
        // The script prints its port as its first line; atoi() turns anything that is not a number
        // into 0, which the check below rejects.
        int port = std::atoi(script->ReadLine().c_str());
        if (port <= 0)
            throw std::runtime_error("the scripted server did not start");
        servers = {nginx->port(), static_cast<unsigned short>(port), big};
    }
    ~Running() {
        script.reset();
        nginx.reset();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

} // namespace

const HttpServers& Servers() {
    // Built once, even if threads race for it, and destroyed at normal exit, so the returned
    // reference stays good throughout the tests.
    static Running running;
    return running.servers;
}

std::u16string HttpUrl(unsigned short port, const std::string& path) {
    return platform::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port) + path);
}

} // namespace testnet
