// A real web server for tests and benchmarks: nginx on loopback ports, with a
// configuration generated in a temporary folder, stopped with the object.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

class Nginx {
public:
    struct TlsServer {
        std::filesystem::path certificate, key;
    };

    // Serves `www` over http on port(), with `locations` (nginx directives)
    // added to that server, and over https on tlsPort(i) for each TLS server.
    explicit Nginx(const std::filesystem::path& www, const std::string& locations = {},
                   const std::vector<TlsServer>& tlsServers = {});
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    unsigned short port() const { return m_ports.at(0); }
    unsigned short tlsPort(size_t i) const { return m_ports.at(i + 1); }

private:
    TempFolder m_dir{"brisvane-nginx"};
    std::vector<unsigned short> m_ports;
    std::unique_ptr<ChildProcess> m_process;
};

} // namespace testsupport
