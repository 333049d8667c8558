#include "tests/platform/net/http_partners.h"

#include <memory>
#include <stdexcept>

#include "tests/support/nginx.h"
#include "tests/support/run_tool.h"
#include "tests/support/scripted_http.h"
#include "tests/support/temp_folder.h"

namespace testnet {
namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuote;
using testsupport::WriteHostFile;

void Openssl(const std::string& arguments) {
    if (testsupport::RunTool("openssl " + arguments + " 2>/dev/null").exitCode != 0)
        throw std::runtime_error("openssl " + arguments);
}

// A test authority, a server certificate it signed and a self-signed one, all
// for 127.0.0.1.
void MakeCertificates(const fs::path& dir) {
    auto q = [&](const char* name) { return ShellQuote((dir / name).string()); };
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 ";
    Openssl("req -x509 " + key + "-keyout " + q("ca.key") + " -out " + q("ca.crt") +
            " -subj /CN=Brisvane-Test-Authority -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign");
    Openssl("req " + key + "-keyout " + q("vouched.key") + " -out " + q("vouched.csr") +
            " -subj /CN=127.0.0.1");
    WriteHostFile(dir / "vouched.ext",
                  "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
    Openssl("x509 -req -days 2 -in " + q("vouched.csr") + " -CA " + q("ca.crt") + " -CAkey " + q("ca.key") +
            " -CAcreateserial -out " + q("vouched.crt") + " -extfile " + q("vouched.ext"));
    Openssl("req -x509 " + key + "-keyout " + q("self.key") + " -out " + q("self.crt") +
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");
}

struct Running {
    testsupport::TempFolder folder{"brisvane-http"};
    std::unique_ptr<testsupport::Nginx> nginx;
    testsupport::ScriptedHttpServer script;
    HttpPartners partners;

    Running() {
        const fs::path& dir = folder.path();
        fs::path www = dir / "www";
        WriteHostFile(www / "hello.txt", "hello, world\n");
        std::string big(1 << 20, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i % 251);
        WriteHostFile(www / "big.bin", big);
        WriteHostFile(www / "private" / "secret.txt", "the secret\n");
        WriteHostFile(dir / "htpasswd", "user:{PLAIN}secret\n");
        MakeCertificates(dir);
        std::string locations = "    location /private/ { auth_basic \"test\"; auth_basic_user_file " +
                                (dir / "htpasswd").string() +
                                "; }\n    location = /old { return 302 /hello.txt; }\n";
        nginx = std::make_unique<testsupport::Nginx>(
            www, locations,
            std::vector<testsupport::Nginx::TlsServer>{{dir / "self.crt", dir / "self.key"},
                                                       {dir / "vouched.crt", dir / "vouched.key"}});
        partners = {nginx->port(), nginx->tlsPort(0), nginx->tlsPort(1), script.port(), dir / "ca.crt", big};
    }
};

} // namespace

const HttpPartners& Partners() {
    static Running running;
    return running.partners;
}

} // namespace testnet
