#include "tests/platform/net/http_partners.h"

#include <cstdlib>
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
using testsupport::ShellQuote;

void Write(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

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
    Write(dir / "vouched.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
    Openssl("x509 -req -days 2 -in " + q("vouched.csr") + " -CA " + q("ca.crt") + " -CAkey " + q("ca.key") +
            " -CAcreateserial -out " + q("vouched.crt") + " -extfile " + q("vouched.ext"));
    Openssl("req -x509 " + key + "-keyout " + q("self.key") + " -out " + q("self.crt") +
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");
}

struct Running {
    fs::path dir;
    std::unique_ptr<testsupport::Nginx> nginx;
    std::unique_ptr<testsupport::ChildProcess> script;
    HttpPartners partners;

    Running() {
        std::string pattern = (fs::temp_directory_path() / "brisvane-http-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create the partners' folder");
        dir = pattern;
        fs::path www = dir / "www";
        Write(www / "hello.txt", "hello, world\n");
        std::string big(1 << 20, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i % 251);
        Write(www / "big.bin", big);
        Write(www / "private" / "secret.txt", "the secret\n");
        Write(dir / "htpasswd", "user:{PLAIN}secret\n");
        MakeCertificates(dir);
        std::string locations = "    location /private/ { auth_basic \"test\"; auth_basic_user_file " +
                                (dir / "htpasswd").string() +
                                "; }\n    location = /old { return 302 /hello.txt; }\n";
        nginx = std::make_unique<testsupport::Nginx>(
            www, locations,
            std::vector<testsupport::Nginx::TlsServer>{{dir / "self.crt", dir / "self.key"},
                                                       {dir / "vouched.crt", dir / "vouched.key"}});
        script = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{"python3", BRISVANE_TEST_DIR "/fixtures/scripted_http.py"});
        int scriptPort = std::atoi(script->ReadLine().c_str());
        if (scriptPort <= 0)
            throw std::runtime_error("the scripted server did not start");
        partners = {nginx->port(),     nginx->tlsPort(0),
                    nginx->tlsPort(1), static_cast<unsigned short>(scriptPort),
                    dir / "ca.crt",    big};
    }
    ~Running() {
        script.reset();
        nginx.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

} // namespace

const HttpPartners& Partners() {
    static Running running;
    return running.partners;
}

std::u16string Url(unsigned short port, const std::string& path, const char* scheme) {
    return platform::Utf8ToUtf16(std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path);
}

} // namespace testnet
