// The HTTP partners of the tests, started once for the whole run: nginx with a
// few files, Basic authentication, a redirect and two https servers (one with
// a self-signed certificate, one with a certificate of a test authority), and
// the scripted server for the faults nginx does not make.
#pragma once

#include <filesystem>
#include <string>

namespace testnet {

struct HttpPartners {
    unsigned short nginx;            // http
    unsigned short selfSigned;       // https, a certificate nobody vouches for
    unsigned short vouched;          // https, a certificate of the test authority
    unsigned short script;           // the scripted server
    std::filesystem::path authority; // the test authority's certificate
    std::string bigFile;             // the content of /big.bin on nginx
};

const HttpPartners& Partners();

} // namespace testnet
