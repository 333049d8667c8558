/*
 * Starts the script as a child process and reads its port from the first line it prints.
 */
#include "tests/support/scripted_http.h"

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

ScriptedHttpServer::ScriptedHttpServer()
    : m_process(std::vector<std::string>{"python3", BRISVANE_SUPPORT_DIR "/scripted_http.py"}) {
    int port = std::atoi(m_process.ReadLine().c_str());
    // atoi yields 0 for a line without a number, so that throws too.
    if (port <= 0)
        throw std::runtime_error("the scripted server did not start");
    m_port = static_cast<unsigned short>(port);
}

} // namespace testsupport
