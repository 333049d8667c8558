/*
 * Prepares a temporary web root, starts nginx on it beside the scripted server, and hands out both
 * ports and the large body through Servers(). Everything hangs on one static object built at the
 * first call, so later calls get the same servers.
 */
#include "tests/net/http_servers.h"

#include <memory>
#include <stdexcept>

#include "tests/support/nginx.h"
#include "tests/support/run_tool.h"
#include "tests/support/scripted_http.h"
#include "tests/support/temp_folder.h"

namespace testnet {
namespace {

using testsupport::WriteHostFile;

// Members are destroyed in reverse order, so the folder outlives the nginx that serves from it.
struct Running {
    testsupport::TempFolder dir{"brisvane-httpc"};
    std::unique_ptr<testsupport::Nginx> nginx;
    testsupport::ScriptedHttpServer script;
    HttpServers servers;

    Running() {
        std::filesystem::path www = dir.path() / "www";
        WriteHostFile(www / "plain.txt", kPayload);
        // 3 << 20 is 3145728 bytes. The pattern repeats every 253 bytes (byte 36 is 252, byte 37
        // is 259 % 253 = 6), so a block lost or shifted by a power of two shows up in a
        // comparison.
        std::string big(3 << 20, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7 % 253);
        WriteHostFile(www / "big.bin", big);
        std::string python = "python3 -c 'import gzip,zlib,sys; d=sys.argv[1].encode(); "
                             "open(sys.argv[2],\"wb\").write(gzip.compress(d)); "
                             "open(sys.argv[3],\"wb\").write(zlib.compress(d))' " +
                             testsupport::ShellQuote(kPayload) + " " +
                             testsupport::ShellQuote((www / "gzip").string()) + " " +
                             testsupport::ShellQuote((www / "deflate").string());
        if (testsupport::RunTool(python).exitCode != 0)
            throw std::runtime_error("cannot compress the payload");
        WriteHostFile(www / "broken", "not gzip at all");
        // The files are already compressed on disk; these locations just add the header that names
        // the coding, once in capitals. /broken claims gzip for plain text.
        const std::string locations =
            "    location = /gzip { default_type text/plain; add_header Content-Encoding GZIP; }\n"
            "    location = /deflate { default_type text/plain; add_header Content-Encoding deflate; }\n"
            "    location = /broken { default_type text/plain; add_header Content-Encoding gzip; }\n"
            "    location = /twice { add_header X-Twice one; add_header x-twice two; return 200 ok; }\n";
        nginx = std::make_unique<testsupport::Nginx>(www, locations);
        servers = {nginx->port(), script.port(), big};
    }
};

} // namespace

const HttpServers& Servers() {
    static Running running;
    return running.servers;
}

} // namespace testnet
