#include "tests/support/nginx.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace testsupport {

Nginx::Nginx(const std::filesystem::path& www, const std::string& locations,
             const std::vector<TlsServer>& tlsServers) {
    std::string dir = m_dir.path().string();
    for (size_t i = 0; i <= tlsServers.size(); ++i)
        m_ports.push_back(FreeLoopbackPort());

    std::ofstream conf(m_dir.path() / "nginx.conf");
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log;\n";
    if (geteuid() == 0)
        conf << "user root;\n"; // the files below belong to the test's user
    conf << "events { worker_connections 512; }\nhttp {\n  access_log off;\n  sendfile on;\n"
         << "  default_type application/octet-stream;\n";
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf << "  " << temp << "_temp_path " << dir << "/" << temp << ";\n";
    conf << "  server {\n    listen 127.0.0.1:" << port() << ";\n    root " << www.string() << ";\n"
         << locations << "\n  }\n";
    for (size_t i = 0; i < tlsServers.size(); ++i)
        conf << "  server {\n    listen 127.0.0.1:" << tlsPort(i) << " ssl;\n    root " << www.string()
             << ";\n"
             << "    ssl_certificate " << tlsServers[i].certificate.string() << ";\n"
             << "    ssl_certificate_key " << tlsServers[i].key.string() << ";\n  }\n";
    conf << "}\n";
    conf.close();

    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{"nginx", "-p", dir, "-e", dir + "/error.log", "-c", dir + "/nginx.conf"});
    for (unsigned short p : m_ports)
        if (!WaitForLoopbackPort(p))
            throw std::runtime_error("nginx did not start; see " + dir + "/error.log");
}

} // namespace testsupport
