// The scripted HTTP server (scripted_http.py beside this file), for the faults
// a real web server does not make: on a free loopback port, ended with the
// object.
#pragma once

#include "tests/support/child_process.h"

namespace testsupport {

class ScriptedHttpServer {
public:
    ScriptedHttpServer();

    unsigned short port() const { return m_port; }

private:
    ChildProcess m_process;
    unsigned short m_port = 0;
};

} // namespace testsupport
