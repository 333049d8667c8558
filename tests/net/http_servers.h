// The web servers of the HTTP client tests, started once for the whole run:
// nginx with a few files (gzip and deflate bodies among them) and the scripted
// server of the platform's tests for the faults nginx does not make.
#pragma once

#include <string>

namespace testnet {

struct HttpServers {
    unsigned short nginx;
    unsigned short script;
    std::string big; // the content of /big.bin on nginx
};

const HttpServers& Servers();

// A tracker answer: /plain.txt as it stands, /gzip and /deflate compressed.
inline const char* const kPayload = "d8:completei5e10:incompletei2ee";

} // namespace testnet
